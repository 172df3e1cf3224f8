/*
 * Drives the real authentication context, its worker and its password dialog against a PAM service
 * made for the tests. The suite writes the service and password files once; each test then makes a
 * context, calls evaluatePolicy, finds the prompt among the application's windows and works it
 * with key and mouse events. The outcome lands in a Reply, which also counts the calls, since one
 * request must be answered exactly once. Password checks finish later and are waited for, while
 * cancelling and invalidating must answer before they return.
 */
#include "platform/authentication/PamAuthenticationContext.h"
#include "platform/authentication/PasswordDialog.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace vanto {
namespace {

// Types text key by key; QTest::keyClicks only knows ASCII.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The space and the non-ASCII letters make the test fail if the password is trimmed or encoded
// differently on its way from the field to PAM.
const QString password = QStringLiteral("s3cret pässwörd");

// A PAM service of our name in a private folder, backed by pam_wrapper's matrix module with a
// password file for the current account: no real account or PAM configuration is consulted.
class PamAuthenticationTest : public ::testing::Test {
protected:
    // Runs once before the tests of this suite, which share the folder and only read from it.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("PAM_WRAPPER")) << "run under pam_wrapper";
        services = new QTemporaryDir;
        ASSERT_TRUE(services->isValid());
        const QString passdb = services->filePath(QStringLiteral("passdb"));
        const passwd *account = getpwuid(getuid());
        ASSERT_NE(account, nullptr);
        QFile db(passdb);
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        // One line of name, password and service: for an account alice it reads "alice:s3cret
        // pässwörd:com.nimbra.vanto". The last part has to match the name of the service file
        // below.
        db.write(QByteArray(account->pw_name) + ':' + password.toUtf8() + ":com.nimbra.vanto\n");
        db.close();
        const QString module = qEnvironmentVariable("VANTO_PAM_MATRIX_MODULE");
        // The file name is the service name: chooseService looks for it in this folder.
        QFile service(services->filePath(QStringLiteral("com.nimbra.vanto")));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        // Writes one "auth" and one "account" line with the same module and password file, so that
        // both checking the password and checking the account stay within the test's own files.
        for (const char *type : {"auth", "account"})
            service.write(QStringLiteral("%1 required %2 passdb=%3\n").arg(type, module, passdb).toUtf8());
        service.close();
        // Set once both files are closed and before a test makes a context, so that PAM finds
        // complete files in this folder.
        qputenv("PAM_WRAPPER_SERVICE_DIR", services->path().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the folder with the password file.
        delete services;
        services = nullptr;
    }

    // What the callback was given, and how often it ran: a second reply would overwrite the values
    // but still show in the count.
    struct Reply {
        int calls = 0;
        bool success = false;
        std::optional<AuthenticationError> error;
        bool onMainThread = false;
    };
    AuthenticationContext::Reply record(Reply &reply)
    {
        // Holds a reference, so the Reply has to outlive every call of this callback.
        return [&reply](bool success, std::optional<AuthenticationError> error) {
            ++reply.calls;
            reply.success = success;
            reply.error = std::move(error);
            reply.onMainThread = QThread::currentThread() == qApp->thread();
        };
    }

    // The prompt as the user sees it: the one visible password dialog.
    static PasswordDialog *visiblePrompt()
    {
        // The list includes hidden windows, so a dialog that was closed but not yet deleted is
        // passed over. Null means that no prompt is showing.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<PasswordDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    static void typeAndConfirm(PasswordDialog *dialog, const QString &text)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        auto *field = dialog->findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        typeText(field, text);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    std::shared_ptr<PamAuthenticationContext> makeContext()
    {
        // Shared ownership lets a running prompt keep the context alive after the test has dropped
        // its own pointer.
        return std::make_shared<PamAuthenticationContext>(services->path());
    }

    static QTemporaryDir *services;
};

QTemporaryDir *PamAuthenticationTest::services = nullptr;

TEST_F(PamAuthenticationTest, ServiceFallsBackToOtherWithoutItsOwnFile)
{
    // A folder without our service file gives "other", PAM's name for its fallback service.
    QTemporaryDir empty;
    EXPECT_EQ(PamAuthenticationContext::chooseService(empty.path()), QStringLiteral("other"));
    EXPECT_EQ(PamAuthenticationContext::chooseService(services->path()), QStringLiteral("com.nimbra.vanto"));
    EXPECT_EQ(PamAuthenticationContext::currentUserName(), QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
}

TEST_F(PamAuthenticationTest, RightPasswordUnlocks)
{
    auto context = makeContext();
    std::optional<AuthenticationError> unavailable;
    ASSERT_TRUE(context->canEvaluatePolicy(&unavailable));
    Reply reply;
    context->setLocalizedCancelTitle(QStringLiteral("Cancel"));
    context->evaluatePolicy(QStringLiteral("Authenticate to reveal hidden clipboard content"), record(reply));
    // No wait is needed: evaluatePolicy shows the prompt before it returns.
    PasswordDialog *dialog = visiblePrompt();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->reason(), QStringLiteral("Authenticate to reveal hidden clipboard content"));
    // The caller may let go of the context: the running prompt keeps it alive until it replies.
    std::weak_ptr<PamAuthenticationContext> weak = context;
    context.reset();

    typeAndConfirm(dialog, password);
    ASSERT_TRUE(test::waitUntil([&] { return reply.calls > 0; }));
    EXPECT_TRUE(reply.success);
    EXPECT_EQ(reply.error, std::nullopt);
    EXPECT_TRUE(reply.onMainThread);
    EXPECT_EQ(visiblePrompt(), nullptr);
    // Serves events for a while in the hope that nothing comes: the condition turning true would
    // mean a second reply.
    EXPECT_FALSE(test::waitUntil([&] { return reply.calls > 1; }, 300));
    // Waited for, because the last reference may be let go a little after the reply.
    EXPECT_TRUE(test::waitUntil([&] { return weak.expired(); }));
}

// As the system's prompts do: a wrong password is said and asked again, up to three tries, in a
// dialog that names the account; the third wrong one fails, and is no cancellation.
TEST_F(PamAuthenticationTest, AWrongPasswordIsAskedAgainUpToThreeTries)
{
    auto context = makeContext();
    Reply reply;
    context->evaluatePolicy(QStringLiteral("reason"), record(reply));
    PasswordDialog *dialog = visiblePrompt();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->userText().contains(QString::fromLocal8Bit(getpwuid(getuid())->pw_name)));
    EXPECT_TRUE(dialog->refusalText().isEmpty());

    // The first is the start of the right password and the second is the right one with a space
    // added, so a check that compares only a part, or trims, would let them in.
    const QString wrong[] = {QStringLiteral("s3cret"), password + QLatin1Char(' '), QStringLiteral("x")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        typeAndConfirm(dialog, wrong[i]);
        // Confirming must already have switched the dialog to checking, or this wait would end at
        // once. The limit is long because PAM may hold back its answer after a failure.
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isChecking(); }, 15000));
        EXPECT_FALSE(dialog->refusalText().isEmpty());
        EXPECT_EQ(reply.calls, 0);
        // The same dialog has to serve the next try, as the loop goes on using its pointer.
        EXPECT_EQ(visiblePrompt(), dialog);
    }
    // The third try stands outside the loop because it ends the prompt: from here on the dialog
    // pointer is not used again.
    typeAndConfirm(dialog, wrong[2]);
    ASSERT_TRUE(test::waitUntil([&] { return reply.calls > 0; }, 15000));
    EXPECT_FALSE(reply.success);
    ASSERT_TRUE(reply.error.has_value());
    EXPECT_EQ(reply.error->code, AuthenticationError::authenticationFailed);
    EXPECT_FALSE(reply.error->isCancellation());
    EXPECT_EQ(visiblePrompt(), nullptr);
    EXPECT_FALSE(test::waitUntil([&] { return reply.calls > 1; }, 300));
}

TEST_F(PamAuthenticationTest, AfterAWrongPasswordTheRightOneUnlocksAndCancelStaysACancel)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        auto context = makeContext();
        Reply reply;
        context->evaluatePolicy(QStringLiteral("reason"), record(reply));
        PasswordDialog *dialog = visiblePrompt();
        ASSERT_NE(dialog, nullptr);
        typeAndConfirm(dialog, QStringLiteral("wrong"));
        // The refusal text shows that the check is over and the field takes input again; typing
        // earlier would meet a disabled field.
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->refusalText().isEmpty(); }, 15000));
        if (cancel) {
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        } else {
            typeAndConfirm(dialog, password);
        }
        ASSERT_TRUE(test::waitUntil([&] { return reply.calls > 0; }, 15000));
        EXPECT_EQ(reply.calls, 1);
        EXPECT_EQ(reply.success, !cancel);
        // An error comes with the cancel and none with the success, so the code is read only in
        // the cancel round.
        EXPECT_EQ(reply.error.has_value(), cancel);
        if (cancel) {
            EXPECT_EQ(reply.error->code, AuthenticationError::userCancel);
            EXPECT_TRUE(reply.error->isCancellation());
        }
        EXPECT_EQ(visiblePrompt(), nullptr);
    }
}

// The prompt opens over the window that asked (the panel), tied to it as a dialog is.
TEST_F(PamAuthenticationTest, ThePromptOpensOverTheWindowThatAsked)
{
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.show();
    panel.activateWindow();
    // evaluatePolicy is not told which window asks, so the panel must really be active before the
    // call for the prompt to be tied to it.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &panel; }));
    auto context = makeContext();
    Reply reply;
    context->evaluatePolicy(QStringLiteral("reason"), record(reply));
    PasswordDialog *dialog = visiblePrompt();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), panel.windowHandle());
    // Only the native window is tied: the panel going first leaves the prompt to its owner.
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    // Ends the prompt while the panel still exists, and the reply comes before the call returns.
    context->invalidate();
    EXPECT_EQ(reply.calls, 1);
}

TEST_F(PamAuthenticationTest, CancelIsTheUsersAndInvalidateTheApplicationsCancellation)
{
    auto context = makeContext();
    Reply cancelled;
    context->evaluatePolicy(QStringLiteral("reason"), record(cancelled));
    PasswordDialog *dialog = visiblePrompt();
    ASSERT_NE(dialog, nullptr);
    // Text already in the field must not turn the cancel into a try.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("half"));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // Checked without waiting: the click on Cancel must deliver the reply itself.
    ASSERT_EQ(cancelled.calls, 1);
    EXPECT_FALSE(cancelled.success);
    EXPECT_EQ(cancelled.error->code, AuthenticationError::userCancel);
    EXPECT_TRUE(cancelled.error->isCancellation());

    // The same context may prompt again until it is invalidated.
    Reply dismissed;
    context->evaluatePolicy(QStringLiteral("reason"), record(dismissed));
    ASSERT_NE(visiblePrompt(), nullptr);
    context->invalidate();
    ASSERT_EQ(dismissed.calls, 1);
    EXPECT_EQ(dismissed.error->code, AuthenticationError::appCancel);
    EXPECT_TRUE(dismissed.error->isCancellation());
    EXPECT_EQ(visiblePrompt(), nullptr);

    // Once invalidated, the context refuses for good: it says so when asked, and a further request
    // is still answered, at once and with a failure, without a prompt.
    std::optional<AuthenticationError> error;
    EXPECT_FALSE(context->canEvaluatePolicy(&error));
    Reply afterwards;
    context->evaluatePolicy(QStringLiteral("reason"), record(afterwards));
    ASSERT_EQ(afterwards.calls, 1);
    EXPECT_FALSE(afterwards.success);
    EXPECT_EQ(visiblePrompt(), nullptr);
    // Three requests with one reply each make 3, so any higher sum is a repeated reply.
    EXPECT_FALSE(test::waitUntil([&] { return cancelled.calls + dismissed.calls + afterwards.calls > 3; }, 300));
}

TEST_F(PamAuthenticationTest, InvalidatingWhileThePasswordIsCheckedDropsTheLateResult)
{
    auto context = makeContext();
    Reply reply;
    context->evaluatePolicy(QStringLiteral("reason"), record(reply));
    PasswordDialog *dialog = visiblePrompt();
    ASSERT_NE(dialog, nullptr);
    typeAndConfirm(dialog, password);
    context->invalidate(); // before the worker's answer is handled
    // invalidate has to answer by itself, without waiting for the check that is still running.
    ASSERT_EQ(reply.calls, 1);
    EXPECT_EQ(reply.error->code, AuthenticationError::appCancel);
    // The check's late answer must not reach the caller a second time.
    EXPECT_FALSE(test::waitUntil([&] { return reply.calls > 1; }, 1000));
    // The password was right, so a late result that got through would have set this to true.
    EXPECT_FALSE(reply.success);
}

} // namespace
} // namespace vanto
