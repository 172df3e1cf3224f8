/*
 * Tests the password dialog alone, with the test in the role of its owner. The dialog only signals
 * that a password was submitted or the prompt cancelled; the owner then takes the password,
 * switches the dialog to checking and ends with finish or passwordRefused. The tests walk through
 * that order with real key and mouse events and check at each step what is enabled, what is
 * visible and that no password stays in the field.
 */
#include "platform/authentication/PasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// Types text key by key; QTest::keyClicks only knows ASCII.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The dialog owns these widgets, so the pointers hold only while it lives.
struct DialogParts {
    QLineEdit *field;
    QPushButton *ok;
    QPushButton *cancel;
};

DialogParts partsOf(PasswordDialog &dialog)
{
    // Finds the widgets by type, which relies on the dialog having one line edit and one button
    // box.
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    return {dialog.findChild<QLineEdit *>(), buttons->button(QDialogButtonBox::Ok),
            buttons->button(QDialogButtonBox::Cancel)};
}

TEST(PasswordDialog, OkHandsOverThePasswordOnceAndKeepsTheDialogUp)
{
    // The tags in the reason must appear as typed, hence the check for plain text below.
    PasswordDialog dialog(QStringLiteral("Authenticate to reveal <b>hidden</b> content"), QStringLiteral("alice"));
    dialog.setCancelTitle(QStringLiteral("Abbrechen"));
    dialog.show();
    DialogParts parts = partsOf(dialog);
    ASSERT_NE(parts.field, nullptr);
    EXPECT_EQ(parts.field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(parts.cancel->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog.findChild<QLabel *>()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(parts.ok->isEnabled()); // nothing typed yet

    QSignalSpy submitted(&dialog, &PasswordDialog::passwordSubmitted);
    QSignalSpy cancelled(&dialog, &PasswordDialog::cancelled);
    typeText(parts.field, QStringLiteral("pä ss"));
    EXPECT_TRUE(parts.ok->isEnabled());
    QTest::mouseClick(parts.ok, Qt::LeftButton);
    EXPECT_EQ(submitted.count(), 1);
    // Submitting does not close the dialog; its owner does that with finish once the check is
    // over.
    EXPECT_TRUE(dialog.isVisible());

    // The bytes are UTF-8: these five characters give six bytes, as "ä" takes two.
    EXPECT_EQ(dialog.takePassword(), QStringLiteral("pä ss").toUtf8());
    EXPECT_TRUE(parts.field->text().isEmpty());
    // An undo step left behind could bring the taken password back into the field.
    EXPECT_FALSE(parts.field->isUndoAvailable());

    dialog.setChecking(true);
    EXPECT_FALSE(parts.field->isEnabled());
    EXPECT_FALSE(parts.ok->isEnabled());
    // Cancel stays usable, so that the user can leave during a slow check.
    EXPECT_TRUE(parts.cancel->isEnabled());
    // Sent to the dialog because the field is disabled and would not take the key.
    QTest::keyClick(&dialog, Qt::Key_Return); // no second submission while checking
    EXPECT_EQ(submitted.count(), 1);

    dialog.finish();
    EXPECT_FALSE(dialog.isVisible());
    // Closing through finish is not a cancel and must not be signalled as one.
    EXPECT_EQ(cancelled.count(), 0);
}

TEST(PasswordDialog, CancelButtonAndEscapeCancelAndEmptyTheField)
{
    for (bool useEscape : {false, true}) {
        PasswordDialog dialog(QStringLiteral("reason"), QStringLiteral("alice"));
        dialog.show();
        DialogParts parts = partsOf(dialog);
        QSignalSpy cancelled(&dialog, &PasswordDialog::cancelled);
        QTest::keyClicks(parts.field, QStringLiteral("typed"));
        if (useEscape)
            QTest::keyClick(parts.field, Qt::Key_Escape);
        else
            QTest::mouseClick(parts.cancel, Qt::LeftButton);
        // Exactly one signal: closing the dialog must not add a second to that of the key or
        // button.
        EXPECT_EQ(cancelled.count(), 1) << useEscape;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(parts.field->text().isEmpty());
    }
}

// After a wrong password the dialog says so, names whose password it asks, and takes the next
// try; a cancel after it is still a cancel.
TEST(PasswordDialog, AWrongPasswordIsSaidAndAskedAgain)
{
    PasswordDialog dialog(QStringLiteral("reason"), QStringLiteral("alice"));
    dialog.show();
    DialogParts parts = partsOf(dialog);
    EXPECT_TRUE(dialog.userText().contains(QStringLiteral("alice")));
    EXPECT_TRUE(dialog.refusalText().isEmpty());
    QSignalSpy submitted(&dialog, &PasswordDialog::passwordSubmitted);
    QSignalSpy cancelled(&dialog, &PasswordDialog::cancelled);

    typeText(parts.field, QStringLiteral("wrong"));
    QTest::keyClick(parts.field, Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    // Kept until the end of the test, where it must still read "wrong": clearing the field and
    // taking the next password may not change bytes already handed over.
    QByteArray typed = dialog.takePassword();
    dialog.setChecking(true);
    dialog.passwordRefused();

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.refusalText().contains(QStringLiteral("wrong")));
    EXPECT_TRUE(parts.field->isEnabled());
    EXPECT_TRUE(parts.field->text().isEmpty());
    // Disabling the field during the check takes its focus away, so it has to be given back for
    // the user to type on.
    EXPECT_EQ(dialog.focusWidget(), parts.field);
    // The field is empty again, so there is nothing to submit.
    EXPECT_FALSE(parts.ok->isEnabled());
    EXPECT_EQ(cancelled.count(), 0);

    // The next try is typed and sent as the first was; the message goes while it is checked.
    typeText(parts.field, QStringLiteral("right"));
    QTest::keyClick(parts.field, Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(dialog.takePassword(), QByteArray("right"));
    dialog.setChecking(true);
    // Cleared when the check starts, so that an old refusal is not read as the answer to the new
    // try.
    EXPECT_TRUE(dialog.refusalText().isEmpty());
    dialog.passwordRefused();

    QTest::keyClick(parts.field, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(typed, QByteArray("wrong"));
}

} // namespace
} // namespace vanto
