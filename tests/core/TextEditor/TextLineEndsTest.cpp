// Qt's own rule for where a block starts, read from QTextDocument itself, against the one
// definition the display segments, the code text mirror and the line index share.

#include "core/Preview/TextLineEnds.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace vanto {
namespace {

QStringList blocksOf(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    return blocks;
}

// The blocks a text makes by TextLineEnds::startsBlock, a CR LF being one end.
QStringList blocksByRule(const QString &text)
{
    QStringList blocks{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (TextLineEnds::startsBlock(c))
            blocks.append(QString());
        else
            blocks.last().append(c);
    }
    return blocks;
}

TEST(TextLineEndsTest, QTextDocumentStartsABlockAtLfCrAndU2029ButNotAtU2028)
{
    struct Case {
        const char *name;
        QString text;
        QStringList blocks;
    };
    const QString separator(QChar::LineSeparator);
    const std::vector<Case> cases{
        {"LF", QStringLiteral("a\nb"), {"a", "b"}},
        {"CR", QStringLiteral("a\rb"), {"a", "b"}},
        {"CR LF is one end", QStringLiteral("a\r\nb"), {"a", "b"}},
        {"LF CR is two", QStringLiteral("a\n\rb"), {"a", "", "b"}},
        {"U+2029", QStringLiteral("a\u2029b"), {"a", "b"}},
        {"U+2028 stays in its block", QStringLiteral("a\u2028b\u2028"), {QStringLiteral("a\u2028b\u2028")}},
        {"the frame marks", QStringLiteral("a\uFDD0b\uFDD1c"), {"a", "b", "c"}},
        {"NEL, VT and FF stay", QStringLiteral("a\u0085b\vc\fd"), {QStringLiteral("a\u0085b\vc\fd")}},
        {"a final LF ends an empty block", QStringLiteral("a\n"), {"a", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setPlainText(c.text);
        EXPECT_EQ(blocksOf(document), c.blocks);
        // Typed or pasted through a cursor, the same.
        QTextDocument typed;
        QTextCursor(&typed).insertText(c.text);
        EXPECT_EQ(blocksOf(typed), c.blocks);
        EXPECT_EQ(blocksByRule(c.text), c.blocks);
    }
}

// Every UTF-16 code unit, each between two letters, in one document.
TEST(TextLineEndsTest, StartsBlockAgreesWithQTextDocumentOnEveryCodeUnit)
{
    QString text;
    text.reserve(3 * 0x10000);
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        text.append(u'x');
        text.append(QChar(char16_t(unit)));
        text.append(u'y');
    }
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setPlainText(text);
    const QStringList expected = blocksByRule(text);
    ASSERT_EQ(document.blockCount(), expected.size());
    EXPECT_EQ(blocksOf(document), expected);
}

// A line separator breaks the block's layout into lines, and ends a line the editor numbers.
TEST(TextLineEndsTest, ALineSeparatorBreaksTheLayoutNotTheBlock)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("one\u2028two\u2028three"));
    document.setTextWidth(10000);
    ASSERT_EQ(document.blockCount(), 1);
    const QTextBlock block = document.begin();
    document.documentLayout()->blockBoundingRect(block);
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_EQ(block.layout()->lineCount(), 3);
    EXPECT_FALSE(TextLineEnds::startsBlock(QChar::LineSeparator));
    EXPECT_TRUE(TextLineEnds::endsLine(QChar::LineSeparator));
    for (const char16_t c : {u'\n', u'\r', char16_t(0x2029)}) {
        EXPECT_TRUE(TextLineEnds::startsBlock(c)) << int(c);
        EXPECT_TRUE(TextLineEnds::endsLine(c)) << int(c);
    }
}

} // namespace
} // namespace vanto
