/*
 * Checks that a key sequence is written as menu text, and that a label gains it in brackets or
 * stays as it is when the sequence is empty.
 */
#include "core/Views/ShortcutHint.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(ShortcutHintTest, WritesKeysAsQtMenusShowThemHere)
{
    struct Case {
        QKeySequence keys;
        QString expected;
    };
    // Ctrl with minus is expected with the sign U+2212, which does not compare equal to the ASCII
    // hyphen.
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("Ctrl+C")},
        {QKeySequence(Qt::ALT | Qt::Key_P), QStringLiteral("Alt+P")},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QStringLiteral("Ctrl+Shift+Z")},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), QString::fromUtf8("Ctrl+\u2212")},
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QStringLiteral("Ctrl++")},
        {QKeySequence(Qt::CTRL | Qt::Key_0), QStringLiteral("Ctrl+0")},
        {QKeySequence(Qt::Key_Escape), QStringLiteral("Esc")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ShortcutHint::keys(c.keys), c.expected);
        EXPECT_EQ(ShortcutHint::withHint(QStringLiteral("Copy"), c.keys), QStringLiteral("Copy (") + c.expected + u')');
    }
}

TEST(ShortcutHintTest, AnEmptySequenceAddsNothing)
{
    EXPECT_EQ(ShortcutHint::withHint(QStringLiteral("Save"), QKeySequence()), QStringLiteral("Save"));
}
