/*
 * Drives a shown code text surface with synthetic key, mouse, wheel and input method events, and
 * checks caret, anchor, scroll position, signals and painted pixels. The text lives in a mirror
 * owned by the fixture: a test fills the mirror, hands the surface a pointer to it, sends events
 * and reads the state back at once, since the events are delivered synchronously. The surface does
 * not change the text itself; it asks through a signal, so the caret stays put after typing unless
 * a test alters the mirror and reports it. Offsets count UTF-16 units, and a very long line is
 * shown as several rows without any character being added to the text.
 */
#include "core/TextEditor/CodeTextSurface.h"

#include "core/TextEditor/CodeTextMirror.h"
#include "tests/support/GraphemeBorderTexts.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <optional>

namespace vanto {
namespace {

using namespace Qt::Literals::StringLiterals;

// One key press as a table entry. The text is what the key would type; movement keys leave it
// empty, so a case such as {Qt::Key_Right} needs only the key.
struct SurfaceKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

// Holds one mirror and one surface at a time. Tests that loop over cases call show() again, which
// replaces the surface, so no caret, scroll position or cached layout carries over between those
// cases.
class CodeTextSurfaceTest : public ::testing::Test {
protected:
    // Fills the mirror first and only then builds a fresh surface on it. The final assertion ends
    // only this helper when it fails, not the test that called it.
    void show(const QString &text, bool wraps = false, QSize size = {400, 300})
    {
        mirror.reset(text);
        surface = std::make_unique<CodeTextSurface>();
        // A fixed-width font gives columns equal widths, which the cases rely on when a vertical
        // move is expected to land on the same column of another row.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
        surface->setTextFont(font);
        surface->setWrapsLongLines(wraps);
        surface->setMirror(&mirror);
        surface->resize(size);
        surface->show();
        // Waits until the window is really shown, so that the viewport has its final size before a
        // test reads rectangles, page steps or pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
    }

    // The key goes to the surface itself, while mouse events go to its viewport. sendEvent returns
    // after the event is handled, so callers can check the result on the next line.
    void press(const SurfaceKey &k)
    {
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QApplication::sendEvent(surface.get(), &event);
    }

    // `button` is the one that caused the event and `buttons` the ones held afterwards: a left
    // press passes Left and Left, a drag NoButton and Left, a release Left and NoButton.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *viewport = surface->viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(viewport, &event);
    }

    // A point just inside the character that starts at the offset. Two pixels right of the caret's
    // edge stays in the character's left half, so a click there resolves to this offset and not to
    // the next one.
    QPoint centreOf(qsizetype offset) const
    {
        const QRect r = surface->caretRect(offset);
        return {r.left() + 2, r.center().y()};
    }

    // Public through QWidget: what an input method asks.
    QVariant query(Qt::InputMethodQuery q) const { return static_cast<QWidget *>(surface.get())->inputMethodQuery(q); }

    // Declared before the surface, so it is destroyed after it; the surface keeps a pointer to
    // this mirror.
    CodeTextMirror mirror;
    std::unique_ptr<CodeTextSurface> surface;
};

QString repeated(QStringView piece, qsizetype count)
{
    QString s;
    // Reserved in one go because some tests build texts of many millions of units from short
    // pieces.
    s.reserve(piece.size() * count);
    for (qsizetype i = 0; i < count; ++i)
        s.append(piece);
    return s;
}

// The colour closest to `wanted` in a rectangle of the painted viewport.
int colourDistance(const QImage &image, QRect area, const QColor &wanted)
{
    // Distances are summed over three channels, so the largest possible is 3 * 255 = 765, black
    // against white. A result of 1000 therefore means that no pixel was looked at.
    int best = 1000;
    // Keeps the loops on the image, as a rectangle built from caret positions may reach past its
    // edge.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = std::min(best, std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green())
                                      + std::abs(c.blue() - wanted.blue()));
        }
    return best;
}

// One character that takes two UTF-16 units, so a step over it moves an offset by 2.
const QString surrogatePair = QString::fromUtf8("\U0001F600");

// Each case sets a selection, sends its keys and compares anchor and caret. A plain move brings
// the anchor along with the caret; a move with Shift leaves it where it was.
TEST_F(CodeTextSurfaceTest, KeysMoveTheCaretOverWhatTheTextHolds)
{
    // 5000 units are cut only once: the remaining 3000 stay together as the second row, and the
    // line feed at 5000 puts "b" at 5001.
    const QString segmented = repeated(u"a", 5000) + u"\nb"_s; // rows at 0, 2000 and 5001
    struct Case {
        const char *name;
        QString text;
        qsizetype anchor;
        qsizetype caret;
        QList<SurfaceKey> keys;
        qsizetype expectedAnchor;
        qsizetype expectedCaret;
    };
    // In "down twice" the lines start at 0, 7 and 10. Column 5 does not exist on the middle line,
    // which ends at 9, yet the second Down lands on 10 + 5 = 15, so the wanted column outlives the
    // short line. In the last case the three steps are 0 to 2, 4 and 6, since the pairs and the CR
    // LF take two units each.
    const QList<Case> cases = {
        {"right over a surrogate pair", u"a"_s + surrogatePair + u"b"_s, 1, 1, {{Qt::Key_Right}}, 3, 3},
        {"left over a combining mark", QString::fromUtf8("e\u0301x"), 2, 2, {{Qt::Key_Left}}, 0, 0},
        {"right over CR LF in one step", u"a\r\nb"_s, 1, 1, {{Qt::Key_Right}}, 3, 3},
        {"left over CR LF in one step", u"a\r\nb"_s, 3, 3, {{Qt::Key_Left}}, 1, 1},
        {"right over a lone CR", u"a\rb"_s, 1, 1, {{Qt::Key_Right}}, 2, 2},
        {"right over a line separator", QString::fromUtf8("a\u2028b"), 1, 1, {{Qt::Key_Right}}, 2, 2},
        {"down twice keeps the column past a short line", u"abcdef\nab\nabcdef"_s, 5, 5,
         {{Qt::Key_Down}, {Qt::Key_Down}}, 15, 15},
        {"up from the first line goes to the start", u"abc\ndef"_s, 2, 2, {{Qt::Key_Up}}, 0, 0},
        {"down from the last line goes to the end", u"abc\ndef"_s, 5, 5, {{Qt::Key_Down}}, 7, 7},
        {"ctrl end then ctrl home", u"ab\ncd"_s, 0, 0, {{Qt::Key_End, Qt::ControlModifier}}, 5, 5},
        {"ctrl home", u"ab\ncd"_s, 4, 4, {{Qt::Key_Home, Qt::ControlModifier}}, 0, 0},
        {"shift right selects", u"hello world"_s, 0, 0,
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, 0, 2},
        {"shift ctrl end selects to the end", u"ab\ncd"_s, 1, 1, {{Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier}}, 1, 5},
        {"left collapses a selection to its start", u"hello"_s, 1, 4, {{Qt::Key_Left}}, 1, 1},
        {"ctrl right skips a word", u"foo bar baz"_s, 0, 0, {{Qt::Key_Right, Qt::ControlModifier}}, 4, 4},
        {"ctrl left skips a word", u"foo bar baz"_s, 9, 9, {{Qt::Key_Left, Qt::ControlModifier}}, 8, 8},
        {"home and end on a line", u"ab\ncdef\ng"_s, 5, 5, {{Qt::Key_End}}, 7, 7},
        {"right onto a display break", segmented, 1999, 1999, {{Qt::Key_Right}}, 2000, 2000},
        {"right past a display break", segmented, 1999, 1999, {{Qt::Key_Right}, {Qt::Key_Right}}, 2001, 2001},
        {"left back over a display break", segmented, 2001, 2001, {{Qt::Key_Left}, {Qt::Key_Left}}, 1999, 1999},
        {"home goes to the segment's start", segmented, 2500, 2500, {{Qt::Key_Home}}, 2000, 2000},
        {"end goes to the segment's end", segmented, 2500, 2500, {{Qt::Key_End}}, 5000, 5000},
        {"right from a segment's end goes to the next line", segmented, 5000, 5000, {{Qt::Key_Right}}, 5001, 5001},
        {"down moves one segment keeping x", segmented, 10, 10, {{Qt::Key_Down}}, 2010, 2010},
        {"down then up comes back", segmented, 10, 10, {{Qt::Key_Down}, {Qt::Key_Up}}, 10, 10},
        {"surrogate pair and CR LF in a row", surrogatePair + u"\r\n"_s + surrogatePair, 0, 0,
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}}, 6, 6},
    };
    // Checks the row layout on a separate mirror before the cases rely on it. If the cutting rule
    // changed, this would fail first instead of a dozen caret offsets.
    CodeTextMirror shape;
    shape.reset(segmented);
    ASSERT_EQ(shape.displayBreaks(), QList<qsizetype>{2000});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        surface->setSelection(c.anchor, c.caret);
        // Created after setSelection, so only signals caused by the keys are counted.
        QSignalSpy changed(surface.get(), &CodeTextSurface::selectionChanged);
        for (const SurfaceKey &k : c.keys)
            press(k);
        EXPECT_EQ(surface->anchor(), c.expectedAnchor);
        EXPECT_EQ(surface->caret(), c.expectedCaret);
        // At least one and not an exact number, because some cases press several keys.
        EXPECT_GE(changed.count(), 1);
        EXPECT_FALSE(surface->caretRect(surface->caret()).isEmpty());
    }
}

// Offset 2000 is both the end of the first row and the start of the second. The offset alone can't
// tell which row the caret stands on, so the surface has to remember how it got there.
TEST_F(CodeTextSurfaceTest, EndOfASegmentShowsOnItsOwnRow)
{
    show(repeated(u"a", 5000));
    ASSERT_EQ(mirror.displayBreaks(), QList<qsizetype>{2000});
    press({Qt::Key_End});
    ASSERT_EQ(surface->caret(), 2000);
    const QRect end = surface->caretRect(2000);
    const QRect start = surface->caretRect(0);
    // The same top as offset 0 shows that the caret is drawn at the end of the first row, not at
    // the start of the row below.
    EXPECT_EQ(end.top(), start.top());
    EXPECT_GT(end.left(), start.left());
    // Down from there keeps the row end's x on the next segment.
    press({Qt::Key_Down});
    // Column 2000 of the second row, which starts at 2000. That row holds 3000 units, so the
    // column exists there.
    EXPECT_EQ(surface->caret(), 4000);
    EXPECT_GT(surface->caretRect(4000).top(), start.top());
}

// The first line is 400 units that wrap inside a single row, so vertical moves here go between the
// wrapped lines of one row and not between rows.
TEST_F(CodeTextSurfaceTest, UpAndDownOverWrappedLinesKeepTheCaretsX)
{
    show(repeated(u"abcdefghi ", 40) + u"\nend"_s, true, {300, 300});
    surface->setSelection(3, 3);
    const QRect before = surface->caretRect(3);
    press({Qt::Key_Down});
    const qsizetype below = surface->caret();
    const QRect after = surface->caretRect(below);
    EXPECT_GT(below, 3);
    EXPECT_LT(below, 400); // still in the first line, one wrapped line down
    EXPECT_EQ(after.left(), before.left());
    // QRect::bottom() is the last pixel row inside the rectangle, so the wrapped line below starts
    // one pixel further, with no gap.
    EXPECT_EQ(after.top(), before.bottom() + 1);
    press({Qt::Key_Up});
    EXPECT_EQ(surface->caret(), 3);

    // A click past a wrapped line's end puts the caret at that end (before or after its trailing
    // space), on that line.
    const QPoint pastEnd(surface->viewport()->width() - 2, before.center().y());
    mouse(QEvent::MouseButtonPress, pastEnd, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pastEnd, Qt::LeftButton, Qt::NoButton);
    // `below` is 3 plus the length of the first wrapped line. If that line held 30 units, `below`
    // would be 33, and the click may give 29, before the trailing space, or 30, after it.
    EXPECT_GE(surface->caret(), below - 4);
    EXPECT_LE(surface->caret(), below - 3);
    // The offset after the trailing space also starts the next wrapped line, so the top has to be
    // checked as well: the caret must show on the line that was clicked.
    EXPECT_EQ(surface->caretRect(surface->caret()).top(), before.top());
    press({Qt::Key_Down});
    // Down goes exactly one wrapped line from the clicked one. Had the caret counted as standing
    // on the next line, it would land one line too low.
    EXPECT_EQ(surface->caretRect(surface->caret()).top(), after.top());
}

// One letter with 4000 combining marks would be a single character to step over. The mirror cuts
// it into rows, and each cut must be a place where Right stops.
TEST_F(CodeTextSurfaceTest, RightStepsThroughAFloodOfMarksByItsCuts)
{
    show(u"a"_s + QString(4000, QChar(0x0301)) + u"\nb"_s);
    const QList<qsizetype> breaks = mirror.displayBreaks();
    ASSERT_GE(breaks.size(), 10); // cut at runs of 256 units
    QList<qsizetype> expected = breaks;
    // After the cuts come the end of the first line at 4001, the start of "b" at 4002 and the end
    // of the text at 4003.
    expected << 4001 << 4002 << 4003;
    QList<qsizetype> carets;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        press({Qt::Key_Right});
        carets.append(surface->caret());
    }
    EXPECT_EQ(carets, expected);
    press({Qt::Key_End, Qt::ControlModifier});
    press({Qt::Key_Up});
    // From the end of the text Up must land in the first line, somewhere among the marks; which
    // cut it picks is left open.
    EXPECT_LT(surface->caret(), 4002);
    EXPECT_FALSE(surface->caretRect(surface->caret()).isEmpty());
}

// Walks each chosen text from start to end with Right and back with Left, and expects the same
// stops both ways. Different stops would leave a place that one key can reach and the other can't.
TEST_F(CodeTextSurfaceTest, LeftAndRightStopAtTheSamePlacesOverEveryKindOfCharacter)
{
    // One surface serves all the texts, as showing a new window for each would be slow.
    show(QString());
    const QList<QString> texts = test::graphemeBorderTexts();
    // Every seventh short text and every long mix: enough for each border, fast in the sanitizer build.
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const QString &text = texts[t];
        if (text.size() < 20 && t % 7 != 0)
            continue;
        SCOPED_TRACE(t);
        mirror.reset(text);
        // Set again after the reset so that the surface takes up the new text. The caret is
        // already at 0 from the previous walk to the left, which is where the next list begins.
        surface->setMirror(&mirror);
        QList<qsizetype> right{0};
        // A step must move by at least one unit, so a text of n units needs at most n steps. The
        // bound on the list's size ends the loop when a key gets stuck, and the assertion below
        // then reports it.
        while (right.last() < text.size() && right.size() <= text.size()) {
            press({Qt::Key_Right});
            right.append(surface->caret());
        }
        ASSERT_EQ(right.last(), text.size());
        QList<qsizetype> left{text.size()};
        while (left.last() > 0 && left.size() <= text.size() + 1) {
            press({Qt::Key_Left});
            left.append(surface->caret());
        }
        // The walk to the left is collected from the end down to 0, so it is turned round before
        // the comparison.
        std::reverse(left.begin(), left.end());
        EXPECT_EQ(left, right);
        // Both directions could agree on a wrong stop, so the stops are also checked against the
        // two pairs that must stay whole. The range test comes first because text[at] and text[at
        // - 1] need an offset strictly inside the text.
        for (const qsizetype at : right) {
            const bool inPair = at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
            const bool inCrLf = at > 0 && at < text.size() && text[at] == u'\n' && text[at - 1] == u'\r';
            EXPECT_FALSE(inPair || inCrLf) << at;
        }
    }
}

// Nothing wraps and no line is long enough to be cut, so a row is a line and the scroll bar's
// value is the index of the top line. The cases share one surface, and each starts where the one
// before left it.
TEST_F(CodeTextSurfaceTest, ScrollingCountsRows)
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += u"line "_s + QString::number(i) + u'\n';
    show(text);
    QScrollBar *bar = surface->verticalScrollBar();
    const int page = bar->pageStep();
    const QList<qsizetype> &starts = mirror.lines().starts;
    EXPECT_GT(page, 5);
    EXPECT_EQ(surface->visibleRange().location, 0);

    struct Case {
        const char *name;
        std::function<void()> act;
        int expectedTop;
        std::optional<qsizetype> expectedCaretLine;
    };
    const QList<Case> cases = {
        {"page down", [&] { press({Qt::Key_PageDown}); }, page, page},
        {"page up", [&] { press({Qt::Key_PageUp}); }, 0, 0},
        {"wheel", [&] {
             QWheelEvent wheel(QPointF(50, 50), surface->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                               QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(surface->viewport(), &wheel);
         }, QApplication::wheelScrollLines(), std::nullopt},
        {"least scroll down to a line", [&] { surface->ensureVisible(starts[100] + 2); }, 100 - page + 1, std::nullopt},
        {"least scroll up to a line", [&] { surface->ensureVisible(starts[50]); }, 50, std::nullopt},
        {"a line in view does not scroll", [&] { surface->ensureVisible(starts[52]); }, 50, std::nullopt},
        {"caret moves scroll", [&] { press({Qt::Key_End, Qt::ControlModifier}); }, bar->maximum(), 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case, so that the check below sees only this case's signals.
        QSignalSpy viewChanged(surface.get(), &CodeTextSurface::viewChanged);
        const int before = bar->value();
        c.act();
        EXPECT_EQ(bar->value(), c.expectedTop);
        EXPECT_EQ(surface->visibleRange().location, starts[bar->value()]);
        // The signal must come exactly when the top row changes; the line already in view is the
        // case where it must stay silent.
        EXPECT_EQ(viewChanged.isEmpty(), before == c.expectedTop);
        if (c.expectedCaretLine) {
            const auto line = std::upper_bound(starts.cbegin(), starts.cend(), surface->caret()) - starts.cbegin() - 1;
            EXPECT_EQ(line, *c.expectedCaretLine);
            EXPECT_FALSE(surface->caretRect(surface->caret()).isEmpty());
        }
    }
    // The last line feed opens an empty line, which makes 1001 rows. The largest value fills the
    // view with the last page and does not scroll past it.
    EXPECT_EQ(bar->maximum(), 1001 - page);
}

// Without wrapping, a row of 300 units is wider than the view, so the caret has to be followed
// sideways as well.
TEST_F(CodeTextSurfaceTest, LongRowsScrollSidewaysToTheCaret)
{
    show(repeated(u"abcdefghij", 30) + u"\nshort"_s);
    QScrollBar *bar = surface->horizontalScrollBar();
    // At least the row's length in average character widths.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Has to match the font that show() sets, or the width computed below would not be that of the
    // painted row.
    font.setPointSize(10);
    EXPECT_GE(bar->maximum() + surface->viewport()->width(), 300 * QFontMetricsF(font).averageCharWidth());
    const QRect viewport = surface->viewport()->rect();
    press({Qt::Key_End});
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(viewport.contains(surface->caretRect(300)));
    // Being inside the viewport is not enough: the line number gutter covers its left edge, and
    // the caret must not end up under it.
    EXPECT_GE(surface->caretRect(300).left(), surface->gutterWidth());
    press({Qt::Key_Home});
    EXPECT_EQ(bar->value(), 0);
    surface->setWrapsLongLines(true);
    // Wrapped lines fit the width, so no sideways range is left, and offset 300 shows further down
    // instead.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(viewport.contains(surface->caretRect(300)));
}

// The first line is 4000 units in one row, far taller than a view of 120 pixels. The scroll bar
// counts rows, so its value stays 0 while the view moves within that row to show the caret.
TEST_F(CodeTextSurfaceTest, WrappedRowTallerThanTheViewShowsTheCaretsLine)
{
    show(repeated(u"abcdefghi ", 400) + u"\nend"_s, true, {300, 120});
    // If the line were cut into several rows, the scroll bar would move and the checks below would
    // test something else.
    ASSERT_TRUE(mirror.displayBreaks().isEmpty());
    surface->setSelection(3990, 3990);
    const QRect caret = surface->caretRect(3990);
    EXPECT_FALSE(caret.isEmpty());
    EXPECT_TRUE(surface->viewport()->rect().contains(caret));
    EXPECT_EQ(surface->verticalScrollBar()->value(), 0);
    // The first line's start is scrolled off, so its number is not shown.
    for (const CodeLineNumberLabel &label : surface->lineNumberLabels())
        EXPECT_EQ(label.number, 2);
    press({Qt::Key_Down});
    // The first line ends at 4000 and "end" starts at 4001, so one Down from the last wrapped line
    // reaches the second line.
    EXPECT_GE(surface->caret(), 4001);
    EXPECT_TRUE(surface->viewport()->rect().contains(surface->caretRect(surface->caret())));
    EXPECT_EQ(surface->verticalScrollBar()->value(), 0);
    press({Qt::Key_Down});
    // There is no line below, so Down goes to the end of the text: 4001 + 3.
    EXPECT_EQ(surface->caret(), 4004);
}

// A change to the text is only announced, as a range and its replacement. Whoever owns the text
// applies it, so after the key the mirror, anchor and caret must all be as before.
TEST_F(CodeTextSurfaceTest, EditsAreAskedForNeverMade)
{
    const QString segmented = repeated(u"a", 5000);
    struct Case {
        const char *name;
        QString text;
        qsizetype anchor;
        qsizetype caret;
        SurfaceKey key;
        bool readOnly;
        // An empty optional means that the key must not ask for anything.
        std::optional<std::pair<TextRange, QString>> expected;
    };
    // A range is a start and a length whichever way the selection was made: anchor 3 with caret 1
    // gives {1, 2}. Deleting takes whole characters, so Backspace after CR LF at offset 3 asks for
    // {1, 2}. A display break is no character, so Backspace at 2000 takes the unit at 1999.
    const QList<Case> cases = {
        {"typing at the caret", u"abc"_s, 1, 1, {Qt::Key_X, Qt::NoModifier, u"x"_s}, false, {{{1, 0}, u"x"_s}}},
        {"typing over a selection", u"abc"_s, 3, 1, {Qt::Key_X, Qt::NoModifier, u"x"_s}, false, {{{1, 2}, u"x"_s}}},
        {"typing with shift", u"abc"_s, 0, 0, {Qt::Key_X, Qt::ShiftModifier, u"X"_s}, false, {{{0, 0}, u"X"_s}}},
        {"ctrl with a letter types nothing", u"abc"_s, 0, 0, {Qt::Key_A, Qt::ControlModifier, u"a"_s}, false, {}},
        {"backspace at the start", u"abc"_s, 0, 0, {Qt::Key_Backspace}, false, {}},
        {"delete at the end", u"abc"_s, 3, 3, {Qt::Key_Delete}, false, {}},
        {"backspace over CR LF", u"a\r\nb"_s, 3, 3, {Qt::Key_Backspace}, false, {{{1, 2}, {}}}},
        {"delete before CR LF", u"a\r\nb"_s, 1, 1, {Qt::Key_Delete}, false, {{{1, 2}, {}}}},
        {"backspace over a surrogate pair", u"a"_s + surrogatePair, 3, 3, {Qt::Key_Backspace}, false, {{{1, 2}, {}}}},
        {"backspace over a cluster", QString::fromUtf8("xe\u0301"), 3, 3, {Qt::Key_Backspace}, false, {{{1, 2}, {}}}},
        {"backspace with a selection", u"abcdef"_s, 1, 4, {Qt::Key_Backspace}, false, {{{1, 3}, {}}}},
        {"delete with a selection", u"abcdef"_s, 4, 1, {Qt::Key_Delete}, false, {{{1, 3}, {}}}},
        {"ctrl backspace to the word's start", u"foo bar"_s, 7, 7, {Qt::Key_Backspace, Qt::ControlModifier}, false,
         {{{4, 3}, {}}}},
        {"ctrl delete to the next word", u"foo bar"_s, 0, 0, {Qt::Key_Delete, Qt::ControlModifier}, false,
         {{{0, 4}, {}}}},
        {"backspace across a display break", segmented, 2000, 2000, {Qt::Key_Backspace}, false, {{{1999, 1}, {}}}},
        {"read-only types nothing", u"abc"_s, 1, 1, {Qt::Key_X, Qt::NoModifier, u"x"_s}, true, {}},
        {"read-only deletes nothing", u"abc"_s, 1, 2, {Qt::Key_Delete}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        surface->setReadOnly(c.readOnly);
        surface->setSelection(c.anchor, c.caret);
        QSignalSpy asked(surface.get(), &CodeTextSurface::editRequested);
        press(c.key);
        // An assertion that ends the test, because the lines below read the first recorded signal
        // and need it to exist.
        ASSERT_EQ(asked.count(), c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(asked[0][0].value<TextRange>(), c.expected->first);
            EXPECT_EQ(asked[0][1].toString(), c.expected->second);
        }
        EXPECT_EQ(mirror.text(), c.text);
        EXPECT_EQ(surface->anchor(), c.anchor);
        EXPECT_EQ(surface->caret(), c.caret);
    }
}

TEST_F(CodeTextSurfaceTest, InputMethodTextIsAskedForAndSeesOnlyTheCaretsRow)
{
    show(u"first\r\nsecond line\nthird"_s);
    // The second line starts at 7, after "first" and its CR LF, so 9 and 13 lie at columns 2 and 6
    // of it.
    surface->setSelection(9, 13);
    QSignalSpy asked(surface.get(), &CodeTextSurface::editRequested);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\u00e9"));
    QApplication::sendEvent(surface.get(), &commit);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].value<TextRange>(), (TextRange{9, 4}));
    EXPECT_EQ(asked[0][1].toString(), QString::fromUtf8("\u00e9"));

    // The mirror was not changed by the commit, so the row still reads as before. The input method
    // gets this row alone, with positions counted from its start: 13 - 7 = 6 and 9 - 7 = 2.
    EXPECT_EQ(query(Qt::ImSurroundingText).toString(), u"second line"_s);
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 6);
    EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 2);
    EXPECT_TRUE(query(Qt::ImEnabled).toBool());
    // The caret rectangle is in viewport coordinates while the query answers in those of the
    // widget, hence the shift by the viewport's position.
    EXPECT_EQ(query(Qt::ImCursorRectangle).toRect(),
              surface->caretRect(13).translated(surface->viewport()->pos()));
    // Text being composed shows at the caret and is asked for only once committed.
    surface->setTextColors(Qt::black, Qt::white, Qt::gray);
    surface->setSelection(5, 5);
    // A blank strip right of the first line's end. It starts three pixels in, so that the caret
    // itself is not taken for text.
    const QRect after = surface->caretRect(5).adjusted(3, 1, 30, -1);
    // 765 is the full distance from black to white: nothing at all is painted in the strip yet.
    EXPECT_EQ(colourDistance(surface->viewport()->grab().toImage(), after, Qt::black), 3 * 255);
    QInputMethodEvent composing(u"xyz"_s, {});
    QApplication::sendEvent(surface.get(), &composing);
    // Smoothed letter strokes may not reach pure black, so a clearly darker pixel is enough.
    EXPECT_LT(colourDistance(surface->viewport()->grab().toImage(), after, Qt::black), 500);
    QInputMethodEvent done;
    done.setCommitString(u"xyz"_s);
    QApplication::sendEvent(surface.get(), &done);
    // The commit ends the composing, and the text it asks for has not been applied to the mirror,
    // so the strip is blank again.
    EXPECT_EQ(colourDistance(surface->viewport()->grab().toImage(), after, Qt::black), 3 * 255);
    ASSERT_EQ(asked.count(), 2);
    // An empty range: the composed letters were never part of the text, so there is nothing for
    // the commit to replace.
    EXPECT_EQ(asked[1][0].value<TextRange>(), (TextRange{5, 0}));

    surface->setReadOnly(true);
    EXPECT_FALSE(query(Qt::ImEnabled).toBool());
    // Read-only turns input methods off through the answer to the query alone. The attribute stays
    // set, and the surface keeps its focus policy and text cursor, since the text can still be
    // selected.
    EXPECT_TRUE(surface->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(surface->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(surface->viewport()->cursor().shape(), Qt::IBeamCursor);
}

// An offset is first brought into 0 to the text's length and then moved back to the start of a
// pair it would split: in "a", pair, "b" the pair covers 1 and 2, so 2 becomes 1.
TEST_F(CodeTextSurfaceTest, SelectionIsKeptOffTheMiddleOfAPairOrACharacter)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype asked;
        qsizetype expected;
    };
    const QList<Case> cases = {
        {"inside a surrogate pair", u"a"_s + surrogatePair + u"b"_s, 2, 1},
        {"inside CR LF", u"a\r\nb"_s, 2, 1},
        {"past the end", u"abc"_s, 99, 3},
        {"before the start", u"abc"_s, -5, 0},
        {"empty text", QString(), 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        surface->setSelection(c.asked, c.asked);
        EXPECT_EQ(surface->caret(), c.expected);
        EXPECT_EQ(surface->anchor(), c.expected);
    }
}

// Numbers belong to lines, not rows: rows that continue a cut or wrapped line get none. The view
// is 2000 pixels high so that every line is in view and the full list of numbers can be compared.
TEST_F(CodeTextSurfaceTest, LineNumbersStandBesideEachLinesFirstRow)
{
    struct Case {
        const char *name;
        QString text;
        bool wraps;
        QList<qsizetype> numbers;
        // A lower bound on the rows the first line takes, since the exact number of wrapped lines
        // depends on the font.
        int rowsOfFirstLine;
    };
    const QList<Case> cases = {
        {"empty text", QString(), false, {1}, 1},
        {"trailing line break", u"a\n"_s, false, {1, 2}, 1},
        {"every kind of line end", QString::fromUtf8("a\r\nb\rc\u2028d\u2029e\nf"), false, {1, 2, 3, 4, 5, 6}, 1},
        {"continuation rows", repeated(u"a", 5000) + u"\nb"_s, false, {1, 2}, 2},
        {"wrapped rows", repeated(u"word ", 200) + u"\nb"_s, true, {1, 2}, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text, c.wraps, {400, 2000});
        const QList<CodeLineNumberLabel> labels = surface->lineNumberLabels();
        QList<qsizetype> numbers;
        for (const CodeLineNumberLabel &label : labels)
            numbers.append(label.number);
        EXPECT_EQ(numbers, c.numbers);
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.first().y, 1);
        // Each label is level with its line's first row.
        const QList<qsizetype> &starts = mirror.lines().starts;
        for (const CodeLineNumberLabel &label : labels)
            EXPECT_EQ(label.y, surface->caretRect(starts[label.number - 1]).top() + 1);
        if (labels.size() > 1) {
            // The second number must lie below all rows of the first line, which shows that
            // continuation rows take up space without a label.
            EXPECT_GE(labels[1].y - labels[0].y, c.rowsOfFirstLine * surface->caretRect(0).height());
        }
    }
    surface->setShowsLineNumbers(false);
    EXPECT_TRUE(surface->lineNumberLabels().isEmpty());
    EXPECT_EQ(surface->gutterWidth(), 0);
}

// Guards the cost of jumping about in a huge text: the work must depend on the size of the view
// and not on the length of the text.
TEST_F(CodeTextSurfaceTest, OnlyTheRowsShownAreLaidOut)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype longestRow;
    };
    // longestRow is the most units one row may hold: 12 for "line of text", and 4000 for a row cut
    // out of a very long line.
    const QList<Case> cases = {
        {"a million short lines", repeated(u"line of text\n", 1000000), 12},
        {"one line of 20 MB", repeated(u"abcdefghij", 2000000) + u"\nlast"_s, 4000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        // The counter is static and keeps growing, so the test works with a difference, taken
        // after show() to leave the first layout out.
        const qint64 before = CodeTextSurface::laidOutUnits();
        press({Qt::Key_End, Qt::ControlModifier});
        EXPECT_EQ(surface->caret(), c.text.size());
        QScrollBar *bar = surface->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        press({Qt::Key_PageUp});
        bar->setValue(bar->maximum());
        // Paints the surface, so that the rows at the last scroll position are laid out before the
        // counter is read.
        surface->grab();
        const qint64 laidOut = CodeTextSurface::laidOutUnits() - before;
        const int rowHeight = std::max(1, QFontMetrics(surface->font()).lineSpacing());
        // Two more than the whole rows that fit, for rows cut off at the top and bottom. If 15
        // rows fit, this is 17, and the short lines may cost 8 * 17 * 12 = 1632 units out of 13
        // million.
        const qsizetype screen = surface->viewport()->height() / rowHeight + 2;
        EXPECT_GT(laidOut, 0);
        // A few screens of rows, however long the text: the places shown, the walks up from the
        // caret to place it, and the end again once the jumps have dropped it.
        EXPECT_LE(laidOut, 8 * screen * c.longestRow);
        // What the jumps left behind is gone: at most the screen and the one above it stay.
        EXPECT_LE(surface->cachedLayoutCount(), 2 * screen);
        const QList<CodeLineNumberLabel> labels = surface->lineNumberLabels();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.last().number, mirror.lines().starts.size());
        EXPECT_EQ(surface->visibleRange().end(), c.text.size());
    }
}

// The gestures run in sequence on one surface. The words used are "beta" at 6 to 10 and the second
// line at 18 to 34, after a CR LF at 16.
TEST_F(CodeTextSurfaceTest, MouseGesturesPlaceTheCaretAndSelect)
{
    show(u"alpha beta gamma\r\nsecond line here\nthird"_s);
    QSignalSpy changed(surface.get(), &CodeTextSurface::selectionChanged);
    QSignalSpy middle(surface.get(), &CodeTextSurface::middleClicked);

    mouse(QEvent::MouseButtonPress, centreOf(8), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centreOf(8), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(surface->offsetAt(centreOf(8)), 8);
    EXPECT_EQ(surface->selectedRange(), (TextRange{8, 0}));
    // The press places the caret and the release must not report the same selection a second time.
    EXPECT_EQ(changed.count(), 1);

    mouse(QEvent::MouseButtonPress, centreOf(2), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, centreOf(21), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centreOf(21), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(surface->anchor(), 2);
    EXPECT_EQ(surface->caret(), 21);

    mouse(QEvent::MouseButtonPress, centreOf(4), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, centreOf(4), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    // Shift keeps the anchor at 2 from the drag before, so the selection shrinks from 2 to 21 down
    // to 2 to 4.
    EXPECT_EQ(surface->selectedRange(), (TextRange{2, 2}));

    // Events sent this way are not turned into double clicks by their timing, so the double click
    // is sent as its own type. The third press is a plain one that the surface itself has to
    // recognise.
    mouse(QEvent::MouseButtonDblClick, centreOf(8), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(surface->selectedRange(), (TextRange{6, 4}));
    mouse(QEvent::MouseButtonRelease, centreOf(8), Qt::LeftButton, Qt::NoButton);
    // A third press soon after selects the whole line.
    mouse(QEvent::MouseButtonPress, centreOf(8), Qt::LeftButton, Qt::LeftButton);
    // The line's 16 units without its CR LF.
    EXPECT_EQ(surface->selectedRange(), (TextRange{0, 16}));
    mouse(QEvent::MouseButtonRelease, centreOf(8), Qt::LeftButton, Qt::NoButton);
    // Another double click in the other line must start the count afresh, so that the press after
    // it selects that line, 18 to 34.
    mouse(QEvent::MouseButtonDblClick, centreOf(20), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centreOf(20), Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, centreOf(20), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centreOf(20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(surface->selectedRange(), (TextRange{18, 16}));

    const TextRange before = surface->selectedRange();
    const int changes = int(changed.count());
    mouse(QEvent::MouseButtonPress, centreOf(19), Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, centreOf(19), Qt::MiddleButton, Qt::NoButton);
    ASSERT_EQ(middle.count(), 1);
    // A middle click reports the offset under the pointer but leaves the selection alone.
    EXPECT_EQ(middle[0][0].value<qsizetype>(), 19);
    EXPECT_EQ(surface->selectedRange(), before);
    EXPECT_EQ(changed.count(), changes);

    QSignalSpy menu(surface.get(), &CodeTextSurface::contextMenuRequested);
    const QPoint at = centreOf(3);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, surface->viewport()->mapToGlobal(at));
    QApplication::sendEvent(surface->viewport(), &context);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toPoint(), surface->viewport()->mapToGlobal(at));
    EXPECT_EQ(surface->selectedRange(), before);
}

// The pointer moves just once, to a place below the view. Any scrolling after that has to go on by
// itself while the wait runs the event loop.
TEST_F(CodeTextSurfaceTest, DraggingBelowTheViewScrollsAndSelects)
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += u"line "_s + QString::number(i) + u'\n';
    show(text);
    mouse(QEvent::MouseButtonPress, centreOf(0), Qt::LeftButton, Qt::LeftButton);
    const QPoint below(20, surface->viewport()->height() + 10);
    mouse(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    // Several rows, so that a single scroll made in answer to the move event can't pass.
    EXPECT_TRUE(test::waitUntil([&] { return surface->verticalScrollBar()->value() >= 3; }));
    mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    const int stopped = surface->verticalScrollBar()->value();
    EXPECT_EQ(surface->anchor(), 0);
    // The caret has to follow the scrolling; if it stayed where the drag began, it would lie above
    // the view.
    EXPECT_GE(surface->caret(), surface->visibleRange().location);
    EXPECT_FALSE(surface->caretRect(surface->caret()).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(surface->verticalScrollBar()->value(), stopped);
}

// Only matches that touch the visible text are kept for painting, and the list must be right again
// after each jump of the scroll bar.
TEST_F(CodeTextSurfaceTest, FindMatchesInViewFollowScrolling)
{
    QString text;
    QList<TextRange> matches;
    for (int i = 0; i < 1000; ++i) {
        matches.append({text.size(), 4});
        text += u"line "_s + QString::number(i) + u'\n';
    }
    show(text);
    surface->setFindMatches(matches);
    const QList<qsizetype> &starts = mirror.lines().starts;
    for (const int first : {0, 500, 990}) {
        SCOPED_TRACE(first);
        surface->verticalScrollBar()->setValue(first);
        // Read back because the scroll bar limits the value: 990 may lie beyond its maximum, which
        // is 1001 less a page.
        const int top = surface->verticalScrollBar()->value();
        const TextRange visible = surface->visibleRange();
        EXPECT_EQ(visible.location, starts[top]);
        QList<TextRange> expected;
        for (const TextRange &m : matches)
            if (m.location < visible.end() && m.end() > visible.location)
                expected.append(m);
        EXPECT_EQ(surface->visibleFindMatches(), expected);
        // Keeps the comparison above from passing on two empty lists.
        EXPECT_GT(expected.size(), 5);
        EXPECT_EQ(surface->visibleFindMatches().first().location, starts[top]);
    }
}

TEST_F(CodeTextSurfaceTest, ColoursSelectionAndMatchesArePaintedWhereTheyLie)
{
    // A string, a keyword, plain text and a number, then a second line.
    const QString text = u"\"str\" class text 12\nsecond"_s;
    show(text);
    surface->setTextColors(Qt::black, Qt::white, Qt::gray);
    // Looks up the expected colour with the same `false` that setColours gets below, so that
    // expected and painted colours come from one set.
    const auto colour = [](CodeTokenRole role) {
        const auto rgb = *codeTokenRoleColor(role, false);
        return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
    };
    const QColor keyword = colour(CodeTokenRole::Keyword);
    const QColor string = colour(CodeTokenRole::String);
    const QColor number = colour(CodeTokenRole::Number);
    const CodeColourMap colours = CodeColourMap::build(text, u"python", 1 << 20);
    // One run each for the string, the keyword and the number; the plain word and the spaces have
    // none.
    ASSERT_EQ(colours.runs(0, text.size()).size(), 3);
    surface->setColours(colours, false);
    surface->setSelection(20, 26);
    surface->setFindMatches({{12, 4}});
    const QColor highlight = surface->palette().color(QPalette::Highlight);
    const QColor yellowOnWhite = QColor(255, 255, 178);
    const QImage image = surface->viewport()->grab().toImage();
    // The area between two offsets of the same row, drawn in by a pixel on each side so that
    // neighbouring characters and backgrounds don't count.
    const auto span = [&](qsizetype from, qsizetype to) {
        const QRect a = surface->caretRect(from);
        const QRect b = surface->caretRect(to);
        return QRect(QPoint(a.left() + 1, a.top() + 1), QPoint(b.left() - 1, b.bottom() - 1));
    };
    struct Case {
        const char *name;
        QRect area;
        QColor colour;
        bool present;
    };
    const QList<Case> cases = {
        {"string coloured", span(0, 5), string, true},
        {"keyword coloured", span(6, 11), keyword, true},
        {"keyword not in the string's colour", span(6, 11), string, false},
        {"number coloured", span(17, 19), number, true},
        {"plain text not coloured", span(12, 16), keyword, false},
        {"match painted", span(12, 16), yellowOnWhite, true},
        {"no match elsewhere", span(17, 19), yellowOnWhite, false},
        {"selection painted", span(20, 26), highlight, true},
        {"no selection elsewhere", span(0, 11), highlight, false},
        {"no keyword in the selection", span(20, 26), keyword, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty area would give the distance 1000 and so pass as "not present" without a look
        // at any pixel.
        ASSERT_FALSE(c.area.isEmpty());
        // Up to 24, or 8 for each channel, allows for smoothing and rounding. A colour counts as
        // absent only beyond 60, so a value between the two fails either way.
        if (c.present)
            EXPECT_LE(colourDistance(image, c.area, c.colour), 24);
        else
            EXPECT_GT(colourDistance(image, c.area, c.colour), 60);
    }
}

TEST_F(CodeTextSurfaceTest, InvisiblesShowSpacesAndLineEnds)
{
    show(u"a b\nc"_s);
    surface->setTextColors(Qt::black, Qt::white, Qt::gray);
    // The gap between the carets at 1 and 2, drawn in at the sides to leave out the caret and the
    // edges of "a" and "b".
    const QRect space = surface->caretRect(1).united(surface->caretRect(2)).adjusted(2, 1, -2, -1);
    const QRect lineEnd = surface->caretRect(3).adjusted(2, 1, 6, -1);
    // The last round checks that the marks go away again when switched off.
    for (const bool shows : {false, true, false}) {
        SCOPED_TRACE(shows);
        surface->setShowsInvisibles(shows);
        const QImage image = surface->viewport()->grab().toImage();
        for (const QRect &area : {space, lineEnd}) {
            if (shows)
                EXPECT_LT(colourDistance(image, area, Qt::black), 500);
            else
                EXPECT_EQ(colourDistance(image, area, Qt::black), 3 * 255);
        }
        // The mark after the line is not a place the caret goes.
        EXPECT_EQ(surface->offsetAt(lineEnd.center() + QPoint(20, 0)), 3);
    }
}

// The handler sees a key before the surface does and returns true to keep it. Its second argument
// tells whether this is only the question if the key should override a shortcut.
TEST_F(CodeTextSurfaceTest, TheKeyHandlerComesFirst)
{
    show(u"abc\ndef"_s);
    QList<std::pair<int, bool>> offered;
    surface->setKeyHandler([&](QKeyEvent *event, bool overrideOnly) {
        offered.append({event->key(), overrideOnly});
        return event->key() == Qt::Key_Return || event->key() == Qt::Key_Tab
            || event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_A);
    });
    QSignalSpy asked(surface.get(), &CodeTextSurface::editRequested);
    struct Case {
        const char *name;
        SurfaceKey key;
        bool overrideOnly;
        bool accepted;
        int edits;
        qsizetype caret;
    };
    // The cases share one surface: Right moves the caret to 1, where it stays for the rest. The
    // typed letter leaves it at 0, as nobody applies the edit that was asked for.
    const QList<Case> cases = {
        {"return is the owner's", {Qt::Key_Return, Qt::NoModifier, u"\r"_s}, false, true, 0, 0},
        {"tab is the owner's", {Qt::Key_Tab, Qt::NoModifier, u"\t"_s}, false, true, 0, 0},
        {"a declined letter is typed", {Qt::Key_X, Qt::NoModifier, u"x"_s}, false, true, 1, 0},
        {"a declined move moves", {Qt::Key_Right}, false, true, 0, 1},
        {"ctrl a overrides shortcuts for the owner", {Qt::Key_A, Qt::ControlModifier}, true, true, 0, 1},
        {"a letter overrides shortcuts", {Qt::Key_X, Qt::NoModifier, u"x"_s}, true, true, 0, 1},
        {"an unknown ctrl key is left to shortcuts", {Qt::Key_F, Qt::ControlModifier}, true, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offered.clear();
        asked.clear();
        QKeyEvent event(c.overrideOnly ? QEvent::ShortcutOverride : QEvent::KeyPress, c.key.key, c.key.modifiers, c.key.text);
        // Qt creates events as accepted, so this is cleared first; otherwise the check below could
        // not tell an accepted key from one nobody took.
        event.setAccepted(false);
        QApplication::sendEvent(surface.get(), &event);
        // Qt asks about shortcuts first for a key press it is handed directly.
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.last(), (std::pair<int, bool>{c.key.key, c.overrideOnly}));
        EXPECT_EQ(event.isAccepted(), c.accepted);
        EXPECT_EQ(asked.count(), c.edits);
        EXPECT_EQ(surface->caret(), c.caret);
    }
}

TEST_F(CodeTextSurfaceTest, ChangedRowsAreLaidOutAgain)
{
    show(u"abc\ndef\nghi"_s);
    const int narrow = surface->caretRect(7).left();
    QSignalSpy view(surface.get(), &CodeTextSurface::viewChanged);
    // The mirror is changed first and the surface told afterwards, with the first offset that
    // changed. As the length stays 3, an old layout could not be noticed by length alone.
    mirror.replace(4, 3, u"\t\t\t"_s); // the same length, wider
    surface->textChanged(4);
    EXPECT_GT(surface->caretRect(7).left(), narrow);
    EXPECT_GE(view.count(), 1);
    mirror.replace(3, 1, QString()); // joins two lines
    surface->textChanged(3);
    QList<qsizetype> numbers;
    for (const CodeLineNumberLabel &label : surface->lineNumberLabels())
        numbers.append(label.number);
    // Removing the line feed at 3 joins the first two of three lines, so the numbers must shrink
    // to two.
    EXPECT_EQ(numbers, (QList<qsizetype>{1, 2}));
}

// Builds the surface by hand instead of through show(), which would give it a mirror. Painting,
// keys and clicks must all cope with having no text.
TEST_F(CodeTextSurfaceTest, NoMirrorShowsNothingAndTakesNoInput)
{
    surface = std::make_unique<CodeTextSurface>();
    surface->resize(200, 100);
    surface->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
    QSignalSpy asked(surface.get(), &CodeTextSurface::editRequested);
    press({Qt::Key_X, Qt::NoModifier, u"x"_s});
    press({Qt::Key_Right});
    mouse(QEvent::MouseButtonPress, {50, 10}, Qt::LeftButton, Qt::LeftButton);
    surface->grab();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(surface->caret(), 0);
    // An empty range at 0, the same as a default one.
    EXPECT_EQ(surface->visibleRange(), TextRange{});
    EXPECT_TRUE(surface->lineNumberLabels().isEmpty());
}

} // namespace
} // namespace vanto
