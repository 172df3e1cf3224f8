#include "core/Preview/DisplaySegments.h"

#include "core/Preview/TextLineEnds.h"

#include <gtest/gtest.h>

#include <QString>

namespace vanto {
namespace {

using DisplaySegments::longestCluster;
using DisplaySegments::longestSegment;
using DisplaySegments::segmentLength;

// Every segment of every block (where QTextDocument starts one) is bounded, holds no longer run without a boundary than the
// longest cluster, and every break keeps surrogate pairs whole.
void expectSegmented(const QString &text, const QList<qsizetype> &breaks)
{
    qsizetype segmentStart = 0;
    qsizetype runStart = 0;
    qsizetype next = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atBreak = next < breaks.size() && breaks[next] == i;
        if (atBreak) {
            EXPECT_FALSE(text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) << i;
            EXPECT_GT(i, segmentStart);
            ++next;
        }
        const bool lineEnds = i == text.size() || TextLineEnds::startsBlock(text[i]);
        // A line separator ends a shaped row: runs count between them too.
        const bool separated = i < text.size() && i > 0
            && (text[i] == QChar::LineSeparator || text[i - 1] == QChar::LineSeparator);
        if (atBreak || lineEnds || separated || DisplaySegments::isBoundary(text, i)) {
            ASSERT_LE(i - runStart, longestCluster) << "run without a boundary ending at " << i;
            runStart = lineEnds ? i + 1 : i;
        }
        if (atBreak || lineEnds) {
            EXPECT_LE(i - segmentStart, longestSegment) << "segment ending at " << i;
            segmentStart = atBreak ? i : i + 1;
        }
    }
    EXPECT_EQ(next, breaks.size()) << "breaks out of order or out of the text";
}

TEST(DisplaySegmentsTest, BreaksOnlyLongLinesAndBetweenCharacters)
{
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); // two astral code points
    const QString accent = QString(u'e') + QChar(0x0301) + QChar(0x0302);
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"); // man ZWJ woman
    struct Case {
        const char *name;
        QString text;
        qsizetype expectedBreaks; // -1: only the properties are checked
        qsizetype firstBreak = -1;
    };
    auto repeated = [](const QString &unit, qsizetype length) {
        QString text;
        while (text.size() < length)
            text += unit;
        return text;
    };
    const QString a(segmentLength - 1, u'a');
    const std::vector<Case> cases{
        {"short lines stay whole", repeated(QStringLiteral("word \n"), 3 * longestSegment), 0},
        {"a line at the longest length stays whole", QString(longestSegment, u'x'), 0},
        {"one past it is cut once", QString(longestSegment + 1, u'x'), 1, segmentLength},
        {"a surrogate pair over the cut moves it back", a + flag + QString(longestSegment, u'b'), -1, segmentLength - 1},
        {"marks after the cut move it to their base", a + accent + QString(longestSegment, u'b'), -1,
         segmentLength - 1},
        {"a joiner keeps its neighbours", QString(segmentLength - 2, u'a') + family + QString(longestSegment, u'b'), -1,
         segmentLength - 2},
        {"each line counts from its start", QString(longestSegment, u'x') + u'\n' + QString(longestSegment + 1, u'y'),
         1, longestSegment + 1 + segmentLength},
        {"a CR LF ends a line", QString(longestSegment, u'x') + QStringLiteral("\r\n") + QString(10, u'y'), 0},
        {"2 MB in one line", QString(2'000'000, u'z'), -1},
        {"flags only", repeated(flag, 3 * longestSegment), -1},
        {"400,000 marks on one base", u'o' + QString(400'000, QChar(0x0301)), -1},
        // Shaping a character costs the square of its length: a long one is cut in a short line too.
        {"a short line of one letter under marks", u'o' + QString(3 * longestCluster, QChar(0x0301)), 3, longestCluster},
        {"astral marks are cut between their pairs", u'o' + QString::fromUtf8("\xF0\x9D\x85\xA7").repeated(longestCluster), -1},
        {"ideographs and syllables stay whole", QString::fromUtf8("\xE6\x97\xA5\xEA\xB0\x80").repeated(1500), 0},
        {"a letter with its usual marks stays whole", QStringLiteral("word ") + u'e' + QString(20, QChar(0x0301)), 0},
        {"a chain of joined emoji is cut", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D").repeated(longestCluster), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qsizetype> breaks = DisplaySegments::breaks(c.text, 0, c.text.size());
        expectSegmented(c.text, breaks);
        if (c.expectedBreaks >= 0) {
            EXPECT_EQ(breaks.size(), c.expectedBreaks);
        }
        if (c.firstBreak >= 0) {
            ASSERT_FALSE(breaks.isEmpty());
            EXPECT_EQ(breaks.first(), c.firstBreak);
        }
    }
}

// A line separator stays inside its block in the document: a line of short lines joined by them
// is laid out whole unless it is cut, as plain text of its length is, never beside a separator
// where there is another place.
TEST(DisplaySegmentsTest, LineSeparatorsEndNoSegment)
{
    const QChar separator = QChar::LineSeparator;
    struct Case {
        const char *name;
        QString text;
    };
    const std::vector<Case> cases{
        {"one every 3,000 units, 120,040 in all", (QString(2999, u'w') + separator).repeated(40) + QString(40, u'w')},
        {"between short lines", (QStringLiteral("ab") + separator).repeated(5000)},
        {"a flood of them", u'x' + QString(200'000, separator) + u'y'},
        {"in one of two lines", QString(10, u'a') + u'\n' + (QString(999, u'b') + separator).repeated(9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qsizetype> breaks = DisplaySegments::breaks(c.text, 0, c.text.size());
        expectSegmented(c.text, breaks);
        QString plain = c.text;
        plain.replace(separator, u'z');
        EXPECT_EQ(breaks.size(), DisplaySegments::breaks(plain, 0, plain.size()).size());
        if (!c.text.contains(QString(2, separator))) {
            for (const qsizetype at : breaks)
                EXPECT_TRUE(c.text[at] != separator && c.text[at - 1] != separator) << at;
        }
    }
    // A view that makes them end blocks itself has its lines end there.
    const QString lines = (QString(2999, u'w') + separator).repeated(40);
    EXPECT_TRUE(DisplaySegments::breaks(lines, 0, lines.size(), DisplaySegments::LineEnds::BlocksAndLineSeparators).isEmpty());
}

TEST(DisplaySegmentsTest, BoundaryTable)
{
    const QString text = QString::fromUtf8("ab\xCC\x81\xF0\x9F\x98\x80" "c\xE2\x80\x8D" "d\ne\r\nf");
    // a b U+0301 (pair) c ZWJ d LF e CR LF f
    struct Case {
        qsizetype offset;
        bool boundary;
    };
    const std::vector<Case> cases{
        {0, false}, {1, true},   {2, false}, {3, true},   {4, false}, {5, true}, {6, false},
        {7, false}, {8, false}, {9, false}, {10, false}, {11, false}, {12, false}, {13, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplaySegments::isBoundary(text, c.offset), c.boundary) << c.offset;
}

} // namespace
} // namespace vanto
