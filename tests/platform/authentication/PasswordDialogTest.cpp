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

struct DialogParts {
    QLineEdit *field;
    QPushButton *ok;
    QPushButton *cancel;
};

DialogParts partsOf(PasswordDialog &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    return {dialog.findChild<QLineEdit *>(), buttons->button(QDialogButtonBox::Ok),
            buttons->button(QDialogButtonBox::Cancel)};
}

TEST(PasswordDialog, OkHandsOverThePasswordOnceAndKeepsTheDialogUp)
{
    PasswordDialog dialog(QStringLiteral("Authenticate to reveal <b>hidden</b> content"));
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
    EXPECT_TRUE(dialog.isVisible());

    EXPECT_EQ(dialog.takePassword(), QStringLiteral("pä ss").toUtf8());
    EXPECT_TRUE(parts.field->text().isEmpty());
    EXPECT_FALSE(parts.field->isUndoAvailable());

    dialog.setChecking(true);
    EXPECT_FALSE(parts.field->isEnabled());
    EXPECT_FALSE(parts.ok->isEnabled());
    EXPECT_TRUE(parts.cancel->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Return); // no second submission while checking
    EXPECT_EQ(submitted.count(), 1);

    dialog.finish();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cancelled.count(), 0);
}

TEST(PasswordDialog, CancelButtonAndEscapeCancelAndEmptyTheField)
{
    for (bool useEscape : {false, true}) {
        PasswordDialog dialog(QStringLiteral("reason"));
        dialog.show();
        DialogParts parts = partsOf(dialog);
        QSignalSpy cancelled(&dialog, &PasswordDialog::cancelled);
        QTest::keyClicks(parts.field, QStringLiteral("typed"));
        if (useEscape)
            QTest::keyClick(parts.field, Qt::Key_Escape);
        else
            QTest::mouseClick(parts.cancel, Qt::LeftButton);
        EXPECT_EQ(cancelled.count(), 1) << useEscape;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(parts.field->text().isEmpty());
    }
}

} // namespace
} // namespace vanto
