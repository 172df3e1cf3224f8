// A very long line in the code text view: shown as display segments of bounded length, while the
// session's text, offsets, selection, copy and find stay exact.

#include "core/TextEditor/CodeTextView.h"

#include "tests/core/TextEditor/CodeTextViewHarness.h"

#include "base/SerialQueue.h"
#include "core/Preview/DisplaySegments.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vanto {
namespace {

using namespace std::chrono_literals;
using DisplaySegments::longestSegment;
using DisplaySegments::segmentLength;

class CodeTextSegmentsTest : public test::CodeTextViewHarness {
protected:
    void open(const QString &text)
    {
        session = std::make_unique<TextEditorSession>(text, 250000, 2097152, time);
        view = new CodeTextView(session.get(), time, &host);
        new QVBoxLayout(&host);
        host.layout()->addWidget(view);
        host.resize(400, 300);
        view->setCopyOutput([this](const TextEditorSnapshot &snapshot, std::function<void(bool)> done) {
            copies.append(snapshot.text);
            done(true);
        });
        host.show();
        // A long text is taken in on a worker.
        ASSERT_TRUE(test::waitUntil([this] { return !view->isLoading(); }, 60000));
        settle();
    }

    // The document holds the text of a text without line breaks, cut into blocks no longer than the
    // longest segment.
    void expectSegmentedMirror()
    {
        ASSERT_EQ(view->text(), session->text());
        QString joined;
        qsizetype longest = 0;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            joined += block.text();
            longest = std::max<qsizetype>(longest, block.length() - 1);
        }
        EXPECT_LE(longest, longestSegment);
        EXPECT_EQ(joined, session->text());
    }

    // Puts the document's cursor at a position, as a click would.
    void placeCursor(int position, int anchor = -1)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        QCoreApplication::processEvents();
    }

    int firstBreakPosition() const { return view->document()->begin().next().position(); }

    QStringList copies;
};

// The longest line the document shows (a longer text is shown by the view's surface).
TEST_F(CodeTextSegmentsTest, ALongLineOpensAsBoundedBlocksAndEndReachesItsEnd)
{
    const QString text = QString(CodeTextViewLoader::backgroundUnits, u'x');
    open(text);
    expectSegmentedMirror();
    EXPECT_GE(view->document()->blockCount(), text.size() / longestSegment);
    EXPECT_EQ(view->logicalLines().starts, QList<qsizetype>{0});

    // Without wrapping, End and Home go to the ends of the whole line, Shift keeping the anchor.
    session->setWrapsLongLines(false);
    settle();
    ASSERT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
    key(Qt::Key_End);
    EXPECT_EQ(view->selectedRange(), (TextRange{text.size(), 0}));
    EXPECT_EQ(session->selection(), (TextRange{text.size(), 0}));
    key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view->selectedRange(), (TextRange{0, text.size()}));
    key(Qt::Key_Home);
    EXPECT_EQ(session->selection(), (TextRange{0, 0}));
}

TEST_F(CodeTextSegmentsTest, CopyAndFindAcrossABreakSeeTheWholeText)
{
    QString text = QString(3 * longestSegment, u'x');
    text.replace(segmentLength - 3, 6, QStringLiteral("needle"));
    open(text);
    const int separator = firstBreakPosition() - 1;
    ASSERT_EQ(view->sessionOffset(separator), segmentLength);
    ASSERT_EQ(view->document()->begin().text().right(3), QStringLiteral("nee"));

    // A selection made in the document across the break (by the mouse, say) copies the exact text.
    placeCursor(separator + 5, separator - 5);
    EXPECT_EQ(session->selection(), (TextRange{segmentLength - 5, 9}));
    key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0], text.mid(segmentLength - 5, 9));
    EXPECT_FALSE(copies[0].contains(QChar::ParagraphSeparator));

    session->setShowsFind(true);
    session->setFindText(QStringLiteral("needle"));
    settle();
    ASSERT_EQ(session->matches(), (QList<TextRange>{{segmentLength - 3, 6}}));
    ASSERT_EQ(view->findHighlightCount(), 1);
    QTextCursor highlight(view->document());
    highlight.setPosition(view->findHighlights().first().first);
    highlight.setPosition(view->findHighlights().first().second, QTextCursor::KeepAnchor);
    QString painted = highlight.selectedText();
    painted.remove(QChar::ParagraphSeparator);
    EXPECT_EQ(painted, QStringLiteral("needle"));
}

TEST_F(CodeTextSegmentsTest, DenseFindMatchesArePaintedOverTheirWordsOnly)
{
    open(QStringLiteral("Needle needle ").repeated(300));
    session->setShowsFind(true);
    session->setCaseSensitive(true);
    session->setFindText(QStringLiteral("Needle"));
    settle();
    ASSERT_EQ(session->matches().size(), 300);
    ASSERT_GT(view->findHighlightCount(), 1);
    const QImage shown = view->viewport()->grab().toImage();
    // How much yellower than blue the word at `position` looks, over its cursor rectangles.
    const auto tint = [&](int position) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        const QRect start = view->cursorRect(cursor);
        cursor.setPosition(position + 6);
        const QRect word(start.topLeft(), QPoint(view->cursorRect(cursor).left() - 1, start.bottom()));
        qint64 sum = 0;
        for (int y = word.top(); y <= word.bottom(); ++y)
            for (int x = word.left(); x <= word.right(); ++x) {
                const QColor c = shown.pixelColor(QPoint(x, y) * shown.devicePixelRatio());
                sum += c.red() - c.blue();
            }
        return double(sum) / std::max(1, word.width() * word.height());
    };
    // The first match and the word after it, same letters but one.
    EXPECT_GT(tint(0), tint(7) + 20);
}

TEST_F(CodeTextSegmentsTest, KeysAtABreakEditTheTextOnce)
{
    const QString text = QString(segmentLength, u'a') + QString(segmentLength + 1, u'b');
    open(text);
    const int separator = firstBreakPosition() - 1;
    ASSERT_EQ(view->sessionOffset(separator), segmentLength);
    QString expected = text;
    struct Step {
        const char *name;
        int position;
        Qt::Key key;
        QString typed;
        std::function<void(QString &)> edit;
        qsizetype caret;
    };
    const std::vector<Step> steps{
        {"typing at a segment's end", separator, Qt::Key_Z, QStringLiteral("z"),
         [](QString &t) { t.insert(segmentLength, u'z'); }, segmentLength + 1},
        {"Backspace at the next one's start takes the character before the break", -1, Qt::Key_Backspace, {},
         [](QString &t) { t.remove(segmentLength, 1); }, segmentLength},
        {"Delete at a segment's end takes the character after it", -2, Qt::Key_Delete, {},
         [](QString &t) { t.remove(segmentLength, 1); }, segmentLength},
        {"Right steps over the break and one character", -2, Qt::Key_Right, {}, [](QString &) {}, segmentLength + 1},
        {"Left steps back over both", -3, Qt::Key_Left, {}, [](QString &) {}, segmentLength},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // -1: the start of the block after the first break, -2: the end of the first block, -3: as left.
        const int separatorNow = firstBreakPosition() - 1;
        if (step.position >= 0)
            placeCursor(step.position);
        else if (step.position == -1)
            placeCursor(separatorNow + 1);
        else if (step.position == -2)
            placeCursor(separatorNow);
        key(step.key, Qt::NoModifier, step.typed);
        settle();
        step.edit(expected);
        EXPECT_EQ(session->text(), expected);
        EXPECT_EQ(session->selection(), (TextRange{step.caret, 0}));
        expectSegmentedMirror();
    }
}

// Qt keeps a line separator inside its block: a line of short lines joined by them is cut into
// segments like plain text, and numbered by its separators.
TEST_F(CodeTextSegmentsTest, ALineOfLineSeparatorsOpensAsBoundedBlocks)
{
    const QString text = (QString(2999, u'w') + QChar::LineSeparator).repeated(40) + QString(40, u'w');
    ASSERT_EQ(text.size(), 120'040);
    open(text);
    expectSegmentedMirror();
    EXPECT_EQ(view->logicalLines().starts.size(), 41);
    session->select({60'000, 0});
    settle();
    key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    settle();
    EXPECT_EQ(session->text(), QString(text).insert(60'000, u'x'));
    expectSegmentedMirror();
}

// Whatever leaves the view with a selection (a drag, a move inside it) carries the text of the
// selected offsets, not the document's.
TEST_F(CodeTextSegmentsTest, WhatADragCarriesIsTheSelectedText)
{
    QString line;
    for (int i = 0; line.size() < 5000; ++i)
        line += QStringLiteral("w%1 ").arg(i % 100);
    const QString head = QStringLiteral("one\r\ntwo\u2028three\u00a0four\n");
    const QString text = head + line;
    open(text);
    const qsizetype lineStart = head.size();
    ASSERT_TRUE(view->document()->findBlock(view->documentPosition(lineStart + 2000)).position()
                == view->documentPosition(lineStart + 2000))
        << "no display break at offset 2000 of the line";
    const TextRange ranges[] = {
        {lineStart + 1990, 20}, // across the break
        {0, head.size()},       // CR LF, a line separator, a no-break space
        {0, text.size()},
    };
    for (const TextRange &range : ranges) {
        SCOPED_TRACE(range.location);
        view->setSelectedRange(range);
        ASSERT_EQ(view->selectedRange(), range);
        const std::unique_ptr<QMimeData> data(view->createMimeDataFromSelection());
        EXPECT_EQ(data->text(), text.mid(range.location, range.length));
    }
}

TEST_F(CodeTextSegmentsTest, PastingIntoASegmentCutsItAgain)
{
    open(QString(2 * longestSegment, u'a'));
    session->edit({segmentLength + 7, 0}, QString(3 * longestSegment, u'p'));
    settle();
    expectSegmentedMirror();
    session->undo();
    settle();
    expectSegmentedMirror();
    EXPECT_EQ(session->text(), QString(2 * longestSegment, u'a'));
}

} // namespace
} // namespace vanto
