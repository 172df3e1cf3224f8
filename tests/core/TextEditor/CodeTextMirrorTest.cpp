#include "core/TextEditor/CodeTextMirror.h"

#include "core/Preview/DisplaySegments.h"
#include "core/Preview/TextLineEnds.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <random>

namespace vanto {
namespace {

using DisplaySegments::longestSegment;
using DisplaySegments::segmentLength;

// The document's text built independently: CR LF as one separator, every other block start one,
// and a separator before every display break.
QString expectedDocument(const QString &text, const QList<qsizetype> &breaks)
{
    QString form;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (next < breaks.size() && breaks[next] == i) {
            form.append(QChar::ParagraphSeparator);
            ++next;
        }
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        form.append(TextLineEnds::startsBlock(c) ? QChar(QChar::ParagraphSeparator) : c);
    }
    return form;
}

// The map both ways over every offset and position, and the document's characters.
void expectExactMap(const CodeTextMirror &mirror)
{
    const QString &text = mirror.text();
    const QString document = mirror.documentText();
    const QString expected = expectedDocument(text, mirror.displayBreaks());
    ASSERT_EQ(mirror.documentLength(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(mirror.documentChar(int(i)), expected[i]) << "position " << i;
    for (qsizetype offset = 0; offset <= text.size(); ++offset) {
        const int position = mirror.documentPosition(offset);
        const bool insidePair = offset > 0 && offset < text.size() && text[offset - 1] == u'\r' && text[offset] == u'\n';
        ASSERT_EQ(mirror.offsetOf(position), insidePair ? offset + 1 : offset) << "offset " << offset;
        // The character at an offset is the document's character at its position.
        if (offset < text.size() && !TextLineEnds::startsBlock(text[offset])) {
            ASSERT_EQ(expected[position], text[offset]) << "offset " << offset;
        }
    }
    // Every position maps into the text, and a display break's separator to the offset after it.
    for (const qsizetype at : mirror.displayBreaks()) {
        const int separator = mirror.documentPosition(at) - 1;
        EXPECT_EQ(mirror.offsetOf(separator), at);
        EXPECT_TRUE(mirror.isDisplayBreakBefore(separator + 1));
        EXPECT_FALSE(mirror.isDisplayBreakBefore(separator));
    }
    // The text given to the document is the text with a separator at each break, and Qt makes
    // no block of it longer than the longest segment, nor more blocks than the document has.
    EXPECT_EQ(document.size(), text.size() + mirror.displayBreaks().size());
    EXPECT_EQ(expectedDocument(document, {}), expected);
    QTextDocument shown;
    shown.setUndoRedoEnabled(false);
    shown.setPlainText(document);
    EXPECT_EQ(shown.characterCount() - 1, mirror.documentLength());
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        ASSERT_LE(block.length() - 1, longestSegment) << "block at " << block.position();
}

// No display segment holds a run of more than a few hundred combining marks.
void expectMarkRunsShort(const CodeTextMirror &mirror)
{
    const QString document = mirror.documentText();
    qsizetype run = 0;
    for (const QChar c : document) {
        const QChar::Category category = c.category();
        run = category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ? run + 1 : 0;
        ASSERT_LE(run, 256);
    }
}

TEST(CodeTextMirrorTest, KeepsTheTextItIsGivenWithoutACopy)
{
    // Long enough for display breaks, with CR LF pairs to find.
    const QString text = QStringLiteral("x").repeated(3 * longestSegment) + QStringLiteral("\r\nend\r\n");
    CodeTextMirror mirror;
    mirror.reset(text);
    EXPECT_EQ(mirror.text().constData(), text.constData());
    EXPECT_FALSE(mirror.displayBreaks().isEmpty());
    EXPECT_EQ(mirror.documentLength(), text.size() - 2 + mirror.displayBreaks().size());
}

TEST(CodeTextMirrorTest, OffsetMapOverBreaksPairsAndClusters)
{
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    struct Case {
        const char *name;
        QString text;
    };
    const std::vector<Case> cases{
        {"no breaks", QStringLiteral("one\r\ntwo\rthree\nfour")},
        {"one long line", QString(3 * longestSegment + 17, u'x')},
        {"CR LF on both sides", QStringLiteral("a\r\n") + QString(2 * longestSegment, u'y') + QStringLiteral("\r\nb\r\n")},
        {"a surrogate pair at the cut", QString(segmentLength - 1, u'a') + flag + QString(longestSegment, u'b')},
        {"marks at the cut", QString(segmentLength - 1, u'a') + u'e' + QString(5, QChar(0x0301)) + QString(longestSegment, u'b')},
        {"a line made of marks", u'o' + QString(3 * longestSegment, QChar(0x0301)) + u'\n'},
        // Qt keeps a line separator inside its block: the line is one block unless it is cut.
        {"a line separator every 3,000 units", (QString(2999, u'w') + QChar::LineSeparator).repeated(40) + QString(40, u'w')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CodeTextMirror mirror;
        mirror.reset(c.text);
        const QList<qsizetype> segmentBreaks = DisplaySegments::breaks(c.text, 0, c.text.size());
        if (c.text.contains(QString(300, QChar(0x0301)))) {
            // A flood of marks is cut shorter still.
            EXPECT_TRUE(std::includes(mirror.displayBreaks().cbegin(), mirror.displayBreaks().cend(),
                                      segmentBreaks.cbegin(), segmentBreaks.cend()));
            expectMarkRunsShort(mirror);
        } else {
            EXPECT_EQ(mirror.displayBreaks(), segmentBreaks);
        }
        expectExactMap(mirror);
    }
}

// A flood of combining marks, each run of which costs Qt the square of its length to shape,
// shows in short segments, also where edits grew one.
TEST(CodeTextMirrorTest, FloodsOfMarksShowInShortSegments)
{
    CodeTextMirror mirror;
    QString text = QStringLiteral("ab") + QString(3000, QChar(0x0301)) + QStringLiteral("c\r\n") + QString(50, QChar(0x0300));
    mirror.reset(text);
    expectMarkRunsShort(mirror);
    expectExactMap(mirror);
    struct Edit {
        qsizetype location;
        qsizetype length;
        QString replacement;
    };
    const std::vector<Edit> edits{
        {1000, 0, QString(400, QChar(0x0302))}, // marks typed into the flood
        {text.size() - 10, 0, QString(600, QChar(0x0303))}, // a short run grown into a flood
        {500, 1200, QStringLiteral("x")},                  // most of the flood goes
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.location);
        mirror.replace(edit.location, edit.length, edit.replacement);
        text.replace(edit.location, edit.length, edit.replacement);
        ASSERT_EQ(mirror.text(), text);
        expectMarkRunsShort(mirror);
        expectExactMap(mirror);
    }
}

TEST(CodeTextMirrorTest, EditsKeepTheMapExactAndSegmentsBounded)
{
    CodeTextMirror mirror;
    QString text = QString(3 * longestSegment, u'x') + QStringLiteral("\r\n") + QString(longestSegment, u'y');
    mirror.reset(text);
    ASSERT_FALSE(mirror.displayBreaks().isEmpty());
    const qsizetype firstBreak = mirror.displayBreaks().first();
    struct Edit {
        qsizetype location;
        qsizetype length;
        QString replacement;
    };
    std::vector<Edit> edits{
        {firstBreak, 0, QStringLiteral("typed at a break")},
        {firstBreak - 3, 6, QString()},                                // across a break
        {firstBreak + 1, 0, QString(longestSegment, u'p')},            // a segment grown past the longest
        {3 * longestSegment, 0, QStringLiteral("\n")},                 // a new line inside the long one
        {10, 0, QString::fromUtf8("\xF0\x9F\x98\x80\xCC\x81")},          // a pair and a mark
        {0, 2 * longestSegment, QString()},                            // most of the long line goes
        {0, 0, QString(longestSegment + 10, u'q') + QStringLiteral("\r")},
    };
    std::mt19937 random(7);
    for (int i = 0; i < 8; ++i) {
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, text.size())(random);
        const qsizetype length = std::uniform_int_distribution<qsizetype>(0, std::min<qsizetype>(50, text.size() - at))(random);
        const int kind = i % 4;
        edits.push_back({at, length, kind == 0 ? QString() : kind == 1 ? QStringLiteral("\r\n") : QString(kind * 300, u'r')});
    }
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.location);
        if (edit.location > text.size())
            continue;
        const qsizetype length = std::min(edit.length, text.size() - edit.location);
        mirror.replace(edit.location, length, edit.replacement);
        text.replace(edit.location, length, edit.replacement);
        ASSERT_EQ(mirror.text(), text);
        expectExactMap(mirror);
        if (HasFatalFailure())
            return;
    }
}

// A line of short lines joined by line separators is one block to Qt: an edit that grows one of
// its segments past the separators around it has that segment cut again.
TEST(CodeTextMirrorTest, EditsAmongLineSeparatorsKeepSegmentsBounded)
{
    const QChar separator = QChar::LineSeparator;
    QString text = (QString(2999, u'w') + separator).repeated(10);
    CodeTextMirror mirror;
    mirror.reset(text);
    ASSERT_FALSE(mirror.displayBreaks().isEmpty());
    struct Edit {
        qsizetype location;
        qsizetype length;
        QString replacement;
    };
    const std::vector<Edit> edits{
        {2500, 0, QString(3000, u'p')},             // a segment grown over the separator after it
        {500, 0, separator + QString(2500, u'q')},  // and over the one it brings
        {2990, 20, QString()},                      // across a separator
        {7000, 0, QString(3, separator)},
        {9000, 0, QStringLiteral("\n")},            // a block start among them
        {0, 6000, QString()},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.location);
        mirror.replace(edit.location, edit.length, edit.replacement);
        text.replace(edit.location, edit.length, edit.replacement);
        ASSERT_EQ(mirror.text(), text);
        expectExactMap(mirror);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace vanto
