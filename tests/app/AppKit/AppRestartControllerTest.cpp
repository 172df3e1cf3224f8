/*
 * A restart request is followed through AppRestartController, whose surroundings are plain
 * callbacks that the tests fill in. With history, or with no way to count it, the user is asked
 * first; then the relaunch is prepared, and only after that is the program told to end. A refusal
 * or an error at one of these steps stops the rest and leaves the controller ready for another
 * request. The last tests leave the harness aside to drive the real alert and a termination that
 * does not happen.
 */
#include "app/AppKit/AppRestartController.h"

#include "tests/support/platform/session/FakeRelaunchTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vanto;

namespace {

// Counts each callback the controller makes, so a test can tell how far a request got. The lambdas
// hold this, so a harness has to stay where it was built.
struct RestartHarness {
    AppRestartController controller;
    // Not zero, so the question is asked unless a test empties the history.
    int count = 3;
    // Read without a check when the question comes up, so it must hold a value by then.
    std::optional<bool> answer = true;
    int questions = 0;
    int prepares = 0;
    int terminations = 0;
    int failures = 0;
    // Empty means the preparation succeeds.
    std::optional<RelaunchError> prepareError;

    RestartHarness()
    {
        controller.historyCount = [this] { return count; };
        controller.confirmRestart = [this] {
            ++questions;
            return *answer;
        };
        controller.prepareCurrentRelaunch = [this] {
            ++prepares;
            return prepareError ? Result<void, RelaunchError>::failure(*prepareError)
                                : Result<void, RelaunchError>::success();
        };
        // Returning true tells the controller that the program is ending, which keeps the restart
        // pending.
        controller.terminate = [this] {
            ++terminations;
            return true;
        };
        controller.presentFailure = [this] { ++failures; };
    }
};

// Presses `button` of the next alert once it is up; the text of the button is reported.
void answerNextAlert(std::function<void(QMessageBox *)> answer)
{
    // Has to be called before the alert is opened. The alert blocks its caller, and the zero timer
    // fires from the event loop that runs while it is up. With no message box active, the answer
    // is not run at all.
    QTimer::singleShot(0, [answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box)
            answer(box);
    });
}

QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    // Compares the full button text, so a changed title gives null; callers have to check for that
    // before clicking.
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

} // namespace

// With nothing to lose there is no question, and the request runs straight through preparation and
// termination.
TEST(AppRestartControllerTest, EmptyHistoryRestartsWithoutAsking)
{
    RestartHarness restart;
    restart.count = 0;
    EXPECT_TRUE(restart.controller.requestRestart());
    EXPECT_EQ(restart.questions, 0);
    EXPECT_EQ(restart.prepares, 1);
    EXPECT_EQ(restart.terminations, 1);
    // Stays set after success, because the program is expected to end. That is also what turns
    // away the second request below.
    EXPECT_TRUE(restart.controller.isRestartPending());
    EXPECT_FALSE(restart.controller.isPresenting());

    // Once pending, further requests are ignored.
    EXPECT_FALSE(restart.controller.requestRestart());
    EXPECT_EQ(restart.prepares, 1);
    EXPECT_EQ(restart.terminations, 1);
}

// Cancel comes before the preparation, so there is nothing to undo. The second request asks again,
// which brings the count to 2: an earlier answer is not remembered.
TEST(AppRestartControllerTest, HistoryAsksFirstAndCancelLeavesEverythingAsItWas)
{
    RestartHarness restart;
    restart.answer = false;
    EXPECT_FALSE(restart.controller.requestRestart());
    EXPECT_EQ(restart.questions, 1);
    EXPECT_EQ(restart.prepares, 0);
    EXPECT_FALSE(restart.controller.isRestartPending());
    EXPECT_FALSE(restart.controller.isPresenting());

    restart.answer = true;
    EXPECT_TRUE(restart.controller.requestRestart());
    EXPECT_EQ(restart.questions, 2);
    EXPECT_EQ(restart.terminations, 1);

    // Without a way to count the history the question is asked rather than skipped.
    RestartHarness unknown;
    // An unknown count is treated like a history that could be lost.
    unknown.controller.historyCount = nullptr;
    unknown.controller.requestRestart();
    EXPECT_EQ(unknown.questions, 1);
}

// The preparation comes before the termination for this reason: if no relaunch can be set up, the
// program has to keep running. The failure is reported once and the pending flag is not left
// behind.
TEST(AppRestartControllerTest, FailedPreparationReportsAndKeepsRunning)
{
    RestartHarness restart;
    restart.count = 0;
    restart.prepareError = RelaunchError::executableNotLoadable;
    EXPECT_FALSE(restart.controller.requestRestart());
    EXPECT_EQ(restart.failures, 1);
    EXPECT_EQ(restart.terminations, 0);
    EXPECT_FALSE(restart.controller.isRestartPending());
    // It can be tried again.
    restart.prepareError.reset();
    EXPECT_TRUE(restart.controller.requestRestart());
}

TEST(AppRestartControllerTest, SecondRequestWhileAskingIsIgnored)
{
    RestartHarness restart;
    std::optional<bool> nested;
    // Takes the place of the harness's own question and sends a second request while the first is
    // still being asked. The inner call must return false at once instead of opening another
    // question.
    restart.controller.confirmRestart = [&] {
        nested = restart.controller.requestRestart();
        return false;
    };
    EXPECT_FALSE(restart.controller.requestRestart());
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(*nested);
    // Neither request got past the question: the inner one was dropped, the outer one declined.
    EXPECT_EQ(restart.prepares, 0);
}

// The path and the process number must reach the task unchanged, since the relaunch depends on
// both.
TEST(AppRestartControllerTest, PreparesTheRelaunchOfThisProcess)
{
    FakeRelaunchTask task;
    const auto ok = AppRestartController::prepareRelaunch(task, QStringLiteral("/usr/bin/vanto"), 4321);
    EXPECT_TRUE(ok.hasValue());
    ASSERT_EQ(task.calls.size(), 1u);
    EXPECT_EQ(task.calls[0].executablePath, QStringLiteral("/usr/bin/vanto"));
    EXPECT_EQ(task.calls[0].processIdentifier, 4321);
    EXPECT_EQ(task.calls[0].maximumWaitChecks, 300);

    // The task's error has to come back as it is, so that the caller can tell why the relaunch
    // failed.
    task.failWith = RelaunchError::startFailed;
    const auto failed = AppRestartController::prepareRelaunch(task, QStringLiteral("/usr/bin/vanto"), 4321);
    ASSERT_FALSE(failed.hasValue());
    EXPECT_EQ(failed.error(), RelaunchError::startFailed);

    // The executable is read once and kept.
    AppRestartController::recordLaunchExecutablePath();
    EXPECT_EQ(AppRestartController::launchExecutablePath(), QCoreApplication::applicationFilePath());
}

// Return must not restart, because that clears the history; only a click on the restart button
// gives true. The modal flag is sampled inside each alert and again after the last one.
TEST(AppRestartControllerTest, QuestionCancelsOnReturnAndEscapeAndRaisesTheModalFlag)
{
    AppRestartController controller;
    bool modal = false;
    std::vector<bool> modalWhileAsked;
    controller.isModalPresented = [&] { return modal; };
    controller.setModalPresented = [&](bool value) { modal = value; };

    QString informative;
    // Queued before presentConfirmation(), which does not return until the box has been closed.
    answerNextAlert([&](QMessageBox *box) {
        modalWhileAsked.push_back(modal);
        informative = box->informativeText();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(controller.presentConfirmation());
    EXPECT_EQ(informative,
              QStringLiteral("Restarting will clear your clipboard history. Your settings will be preserved."));

    answerNextAlert([&](QMessageBox *box) {
        modalWhileAsked.push_back(modal);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(controller.presentConfirmation());

    answerNextAlert([&](QMessageBox *box) {
        modalWhileAsked.push_back(modal);
        QAbstractButton *restart = buttonTitled(box, QStringLiteral("Restart App"));
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(restart, nullptr);
        restart->click();
    });
    EXPECT_TRUE(controller.presentConfirmation());
    // Three entries also prove that all three alerts came up; an answer that never ran would leave
    // the list shorter.
    EXPECT_EQ(modalWhileAsked, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(modal) << "the previous value is put back";
}

// Whoever was to end the program did not: the restart is not left pending for good.
TEST(AppRestartControllerTest, ARestartThatDidNotEndTheProgramClearsItsFlag)
{
    AppRestartController restart;
    // An empty history keeps the question out of it, so no confirmRestart is needed here.
    restart.historyCount = [] { return 0; };
    restart.prepareCurrentRelaunch = [] { return Result<void, RelaunchError>::success(); };
    int terminations = 0;
    restart.terminate = [&] {
        ++terminations;
        return false;
    };
    // The result is false although the preparation succeeded, because terminate reported that the
    // program goes on.
    EXPECT_FALSE(restart.requestRestart());
    EXPECT_FALSE(restart.isRestartPending());
    restart.terminate = [&] {
        ++terminations;
        return true;
    };
    EXPECT_TRUE(restart.requestRestart());
    EXPECT_TRUE(restart.isRestartPending());
    // The second request reached terminate again, which it could not have done with the flag still
    // set.
    EXPECT_EQ(terminations, 2);
}
