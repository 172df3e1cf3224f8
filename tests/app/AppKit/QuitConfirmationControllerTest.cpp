/*
 * Drives the quit alert from inside: presentAlert() returns only after the box is dismissed, so
 * each test first arms whenAlertShows() and then presents. The answer runs while the box is up,
 * reads or presses what it needs and must close it, or the call would keep waiting. What it
 * records goes into locals of the test, which are checked after the call. The decision carries two
 * separate values, whether to quit and whether to stop asking.
 */
#include "app/AppKit/QuitConfirmationController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The match is on the whole text, so a changed button wording makes this null.
QAbstractButton *buttonTitled(QMessageBox &box, const QString &title)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Answers the alert once it runs modally; `answer` sees it while it is up.
void whenAlertShows(std::function<void(QMessageBox &)> answer)
{
    // Polls every 10 ms, since the box appears only once the blocking call has begun; the timer
    // then fires in that call's event loop. `answer` is captured by value because this function
    // has returned by then.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the answer, which may process events and could otherwise be called a
        // second time. The timer is deleted later because its own signal is still being handled.
        timer->stop();
        timer->deleteLater();
        answer(*box);
    });
    timer->start();
}

struct AlertCase {
    const char *name;
    bool checkDontAskAgain;
    std::function<void(QMessageBox &)> dismiss;
    QuitConfirmationController::Decision expected;
};

} // namespace

TEST(QuitConfirmationControllerTest, AlertAsksWithCancelFirstAndAsTheDefault)
{
    QuitConfirmationController controller;
    QStringList buttons;
    QString text;
    QString informative;
    QString checkBox;
    // Starts as true, so the check below can pass only if the answer ran and changed it.
    bool checkedAtStart = true;
    QString defaultButton;
    QString escapeButton;
    whenAlertShows([&](QMessageBox &box) {
        for (QAbstractButton *button : box.buttons())
            buttons << button->text();
        text = box.text();
        informative = box.informativeText();
        checkBox = box.checkBox() ? box.checkBox()->text() : QString();
        checkedAtStart = box.checkBox() && box.checkBox()->isChecked();
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        escapeButton = box.escapeButton() ? box.escapeButton()->text() : QString();
        box.reject();
    });
    controller.presentAlert();

    EXPECT_EQ(text, QStringLiteral("Quit Nimbra Vanto?"));
    EXPECT_EQ(informative, QStringLiteral("Clipboard history will be cleared."));
    EXPECT_EQ(checkBox, QStringLiteral("Don't ask again"));
    EXPECT_FALSE(checkedAtStart);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancel")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Quit")));
    EXPECT_EQ(defaultButton, QStringLiteral("Cancel"));
    EXPECT_EQ(escapeButton, QStringLiteral("Cancel"));
}

TEST(QuitConfirmationControllerTest, OnlyTheQuitButtonQuits)
{
    // Return presses the default button, Cancel, so it does not quit. The ticked box is reported
    // either way: Cancel with it ticked gives {false, true}, that is shouldQuit false and
    // dontAskAgain true.
    const std::vector<AlertCase> cases = {
        {"Return", true, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }, {false, true}},
        {"Escape", false, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, {false, false}},
        {"Cancel button", true,
         [](QMessageBox &box) { buttonTitled(box, QStringLiteral("Cancel"))->click(); }, {false, true}},
        {"Quit button", false, [](QMessageBox &box) { buttonTitled(box, QStringLiteral("Quit"))->click(); },
         {true, false}},
        {"Quit button, don't ask again", true,
         [](QMessageBox &box) { buttonTitled(box, QStringLiteral("Quit"))->click(); }, {true, true}},
    };
    for (const AlertCase &c : cases) {
        SCOPED_TRACE(c.name);
        QuitConfirmationController controller;
        whenAlertShows([&c](QMessageBox &box) {
            // Ticked first, because dismissing ends the alert.
            if (c.checkDontAskAgain)
                box.checkBox()->setChecked(true);
            c.dismiss(box);
        });
        const QuitConfirmationController::Decision decision = controller.presentAlert();
        EXPECT_EQ(decision.shouldQuit, c.expected.shouldQuit);
        EXPECT_EQ(decision.dontAskAgain, c.expected.dontAskAgain);
    }
}

TEST(QuitConfirmationControllerTest, RaisesTheModalFlagWhileUpAndPutsTheOldValueBack)
{
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        QuitConfirmationController controller;
        bool modal = before;
        std::vector<bool> writes;
        controller.isModalPresented = [&] { return modal; };
        controller.setModalPresented = [&](bool presented) {
            modal = presented;
            writes.push_back(presented);
        };
        bool modalWhileUp = false;
        whenAlertShows([&](QMessageBox &box) {
            modalWhileUp = modal;
            box.reject();
        });
        controller.presentAlert();
        EXPECT_TRUE(modalWhileUp);
        EXPECT_EQ(modal, before);
        // The old value is written back, not a plain false: starting from true, the writes are
        // true and true, and the flag stays up for whoever raised it.
        EXPECT_EQ(writes, (std::vector<bool>{true, before}));
    }
}

TEST(QuitConfirmationControllerTest, PresentsTheAlertByDefault)
{
    // With neither modal callback set, presentConfirmation() still shows the alert and passes on
    // its answer.
    QuitConfirmationController controller;
    EXPECT_FALSE(controller.isPresenting());
    bool alertShown = false;
    whenAlertShows([&](QMessageBox &box) {
        alertShown = true;
        buttonTitled(box, QStringLiteral("Quit"))->click();
    });
    EXPECT_TRUE(controller.presentConfirmation().shouldQuit);
    EXPECT_TRUE(alertShown);
}
