/*
 * Places the text's rows in the viewport, maps offsets and points to visual lines, and moves the
 * caret and the view. The vertical bar's value is a row, and firstLine adds the visual line within
 * it; placed() starts from the two, and painting positions and hit-testing build on it. A caret is
 * an offset plus the upstream flag, since one offset can show at the end of one visual line or the
 * start of the next; visualOf() settles which. Caret moves end in setCaret(), which scrolls,
 * repaints and announces the change. Text changes are only requested from the owner.
 */
#include "core/TextEditor/CodeTextSurfaceState.h"

#include "core/TextEditor/CodeTextMirror.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace surfacestate {

constexpr qreal textMargin = 4;

} // namespace surfacestate

CodeTextSurface::State::State(CodeTextSurface *surface)
    : q(surface)
{
}

std::shared_ptr<QTextLayout> CodeTextSurface::State::layout(qsizetype row)
{
    // The width is handed over before each request because the viewport or the gutter may have
    // changed since the last one; no value means unwrapped.
    rows.setWrapWidth(wraps ? std::optional<qreal>(textWidth()) : std::nullopt);
    return rows.layout(row);
}

qreal CodeTextSurface::State::textWidth() const
{
    // The floor of 8 keeps the width positive in a narrow viewport: 40 wide with a gutter of 42
    // would give -10.
    return std::max<qreal>(q->viewport()->width() - gutter() - 2 * surfacestate::textMargin, 8);
}

qreal CodeTextSurface::State::gutter() const
{
    if (!lineNumbers)
        return 0;
    const qsizetype lines = rows.mirror() ? rows.mirror()->lines().starts.size() : 1;
    const qsizetype digits = QString::number(lines).size();
    // Room for the digits of the highest line number, at least 42. At 13 points, 1000 lines take
    // 13 * 0.65 * 4 + 18 = 51.8, so 52; 99 lines would take 34.9 and get 42.
    return std::ceil(std::max(42.0, pointSize() * 0.65 * double(digits) + 18));
}

qreal CodeTextSurface::State::pointSize() const
{
    if (rows.font().pointSizeF() > 0)
        return rows.font().pointSizeF();
    // A font sized in pixels reports no point size; a pixel then counts as 0.75 point, so 16
    // pixels give 12.
    return std::max(1, rows.font().pixelSize()) * 0.75;
}

QFont CodeTextSurface::State::gutterFont() const
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(std::max(9.0, pointSize() - 2));
    return f;
}

qreal CodeTextSurface::State::textLeft() const
{
    return gutter() + surfacestate::textMargin - (wraps ? 0 : q->horizontalScrollBar()->value());
}

qsizetype CodeTextSurface::State::firstRow() const
{
    // Clamped because the bar may still hold a row beyond the end after the text has shrunk; with
    // no rows the result is 0.
    return std::clamp<qsizetype>(q->verticalScrollBar()->value(), 0, std::max<qsizetype>(rows.count() - 1, 0));
}

QList<CodeTextSurface::State::Placed> CodeTextSurface::State::placed() const
{
    // layout() sets the wrap width on the rows, so it can't be const, while painting and queries
    // call this from const code.
    auto *self = const_cast<State *>(this);
    QList<Placed> shown;
    const qsizetype count = rows.count();
    if (count == 0)
        return shown;
    const qreal height = q->viewport()->height();
    qsizetype row = firstRow();
    qreal y = 0;
    {
        const auto l = self->layout(row);
        // firstLine can be larger than the row's last line once the row wraps into fewer lines,
        // hence the clamp.
        const int line = std::clamp(firstLine, 0, std::max(l->lineCount() - 1, 0));
        if (line > 0)
            y = -l->lineAt(line).y();
    }
    // The first row is placed even in a viewport of no height, so the list is empty only when
    // there are no rows.
    do {
        Placed p;
        p.row = row;
        p.start = rows.start(row);
        p.length = rows.length(row);
        p.layout = self->layout(row);
        p.top = y;
        p.height = CodeTextRows::height(*p.layout);
        y += p.height;
        shown.append(p);
        ++row;
    } while (row < count && y < height);
    return shown;
}

CodeTextSurface::State::Visual CodeTextSurface::State::visualOf(qsizetype offset, bool up)
{
    Visual v;
    v.row = rows.rowOf(offset);
    v.position = std::min(offset - rows.start(v.row), rows.length(v.row));
    // The offset between two display segments of one line belongs to both rows; upstream picks the
    // end of the earlier one. At the start of a logical line there is no such choice.
    if (up && v.position == 0 && v.row > 0 && !rows.startsLine(v.row)) {
        --v.row;
        v.position = rows.length(v.row);
    }
    const auto l = layout(v.row);
    v.line = 0;
    // Takes the last line that starts at or before the position. With lines covering 0 to 10 and
    // 10 to 20, position 10 gives the second line, or the first when `up` stops the search at its
    // end.
    for (int i = 0; i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        if (v.position < line.textStart())
            break;
        v.line = i;
        if (up && v.position == line.textStart() + line.textLength())
            break;
    }
    return v;
}

// Tells whether this position is also the start of the next visual line, in this row or in a row
// continuing the same logical line. Callers pass the answer to setCaret() as `up`, so the caret
// stays on the line it was put on.
bool CodeTextSurface::State::endsBeforeNext(qsizetype row, int line, qsizetype position)
{
    const auto l = layout(row);
    if (line + 1 < l->lineCount())
        return position == l->lineAt(line + 1).textStart();
    return position == rows.length(row) && row + 1 < rows.count() && !rows.startsLine(row + 1);
}

void CodeTextSurface::State::setCaret(qsizetype offset, bool up, bool extend, bool keepGoal)
{
    const qsizetype oldAnchor = anchor;
    const qsizetype oldCaret = caret;
    const bool oldUp = upstream;
    caret = rows.clampOffset(offset);
    if (!extend)
        anchor = caret;
    upstream = up;
    // Any move but a vertical one forgets the column that vertical moves aim for.
    if (!keepGoal)
        goalX.reset();
    ensureVisible(caret, upstream);
    restartBlink();
    q->viewport()->update();
    updateInputMethod();
    // The flag counts as a change too: the same offset may now show on another visual line.
    if (oldAnchor != anchor || oldCaret != caret || oldUp != upstream)
        emit q->selectionChanged();
}

void CodeTextSurface::State::moveVertically(qsizetype lines, bool extend)
{
    if (rows.count() == 0)
        return;
    Visual v = visualOf(caret, upstream);
    const auto from = layout(v.row);
    // The x of the first vertical move is reused by the following ones, so the caret comes back to
    // its column after crossing a shorter line.
    const qreal x = goalX ? *goalX : from->lineAt(v.line).cursorToX(int(v.position));
    qsizetype row = v.row;
    int line = v.line;
    bool beyond = false;
    for (qsizetype step = 0; step < std::abs(lines); ++step) {
        if (lines > 0) {
            if (line + 1 < layout(row)->lineCount())
                ++line;
            else if (row + 1 < rows.count())
                ++row, line = 0;
            else {
                beyond = true;
                break;
            }
        } else {
            if (line > 0)
                --line;
            else if (row > 0)
                --row, line = layout(row)->lineCount() - 1;
            else {
                beyond = true;
                break;
            }
        }
    }
    // Only a move that could not take a single step jumps to the text's start or end. Ten lines
    // down from three above the last stops on the last line; the next move down goes to the end.
    if (beyond && row == v.row && line == v.line) {
        // Past the first or last line: to the text's start or end.
        setCaret(lines > 0 ? rows.text().size() : 0, false, extend);
        return;
    }
    const auto to = layout(row);
    const QTextLine target = to->lineAt(line);
    const int lineEnd = target.textStart() + target.textLength();
    qsizetype position = std::clamp(target.xToCursor(x), target.textStart(), lineEnd);
    position = std::min(position, rows.length(row));
    setCaret(rows.start(row) + position, endsBeforeNext(row, line, position), extend, true);
    goalX = x;
}

// Works on the visual line, so in a wrapped line the caret stops at the wrap rather than at the
// logical line's edge.
void CodeTextSurface::State::moveToLineEdge(bool end, bool extend)
{
    if (rows.count() == 0)
        return;
    const Visual v = visualOf(caret, upstream);
    const auto l = layout(v.row);
    const QTextLine line = l->lineAt(v.line);
    if (!end) {
        setCaret(rows.start(v.row) + line.textStart(), false, extend);
        return;
    }
    qsizetype position = std::min<qsizetype>(line.textStart() + line.textLength(), rows.length(v.row));
    setCaret(rows.start(v.row) + position, endsBeforeNext(v.row, v.line, position), extend);
}

void CodeTextSurface::State::movePage(int direction, bool extend)
{
    const int page = std::max(1, q->verticalScrollBar()->pageStep());
    keepsFirstLine = false;
    // The view scrolls by rows and the caret then moves by as many visual lines; where the two
    // part, ensureVisible() in setCaret() brings the caret back into view.
    q->verticalScrollBar()->setValue(q->verticalScrollBar()->value() + direction * page);
    moveVertically(qsizetype(direction) * page, extend);
}

void CodeTextSurface::State::setTop(qsizetype row, int line)
{
    keepsFirstLine = true;
    q->verticalScrollBar()->setValue(int(row));
    keepsFirstLine = false;
    // When the row stays the same, setValue() does nothing, so a change of line alone has to be
    // repainted and announced here.
    if (firstLine != line) {
        firstLine = line;
        q->viewport()->update();
        emit q->viewChanged();
    }
}

void CodeTextSurface::State::ensureVisible(qsizetype offset, bool up)
{
    if (rows.count() == 0)
        return;
    const Visual v = visualOf(offset, up);
    const qsizetype first = firstRow();
    const qreal height = q->viewport()->height();
    if (v.row < first || (v.row == first && v.line < firstLine)) {
        setTop(v.row, wraps ? v.line : 0);
    } else {
        // The bottom of the caret's line, walking down from the top: at most a screenful.
        qreal y = 0;
        bool inView = false;
        // Stops once a screenful is passed, so a distant offset doesn't cause every row before it
        // to be laid out; inView then stays false.
        for (qsizetype row = first; row <= v.row && y < height + 1; ++row) {
            const auto l = layout(row);
            const int from = row == first ? std::clamp(firstLine, 0, l->lineCount() - 1) : 0;
            // Lines of the first row above firstLine are out of view, so heights are measured from
            // the first line shown.
            const qreal base = l->lineAt(from).y();
            if (row == v.row) {
                const QTextLine line = l->lineAt(v.line);
                inView = line.y() - base + line.height() + y <= height;
                break;
            }
            y += CodeTextRows::height(*l) - base;
        }
        if (!inView) {
            // The least scroll: the caret's line at the bottom.
            qsizetype row = v.row;
            int line = v.line;
            qreal used = layout(row)->lineAt(line).height();
            // Adds lines above the caret's while they fit, and the last one added becomes the top.
            // With a height of 100 and lines of 20, that is four lines above. A line taller than
            // the viewport becomes the top itself.
            while (true) {
                qsizetype previousRow = row;
                int previousLine = line - 1;
                if (previousLine < 0) {
                    if (row == 0)
                        break;
                    previousRow = row - 1;
                    previousLine = layout(previousRow)->lineCount() - 1;
                }
                const qreal h = layout(previousRow)->lineAt(previousLine).height();
                if (used + h > height)
                    break;
                used += h;
                row = previousRow;
                line = previousLine;
            }
            if (!wraps && line > 0)
                line = 0;
            setTop(row, line);
        }
    }
    if (!wraps) {
        const auto l = layout(v.row);
        const qreal x = l->lineAt(v.line).cursorToX(int(v.position));
        QScrollBar *bar = q->horizontalScrollBar();
        const qreal width = textWidth();
        // The maximum rests on an estimate of the widths. It is worked out again before scrolling,
        // as setValue() would cut the new value off at the old maximum.
        if (x + 1 > bar->maximum() + width)
            updateHorizontalRange();
        if (x < bar->value())
            bar->setValue(int(std::floor(x)));
        else if (x + 2 > bar->value() + width)
            bar->setValue(int(std::ceil(x + 2 - width)));
    }
}

void CodeTextSurface::State::updateHorizontalRange()
{
    QScrollBar *bar = q->horizontalScrollBar();
    if (wraps || !rows.mirror()) {
        bar->setRange(0, 0);
        return;
    }
    const qreal average = QFontMetricsF(rows.font()).averageCharWidth();
    // Rows out of view may have no layout to measure, so the longest row's width is estimated from
    // the average character; the larger figure wins. 200 units of 8 give 1602, a maximum of 1002
    // in a width of 600.
    const qreal content = std::max(rows.widest(), qreal(rows.longestRow()) * average) + 2;
    const qreal width = textWidth();
    bar->setPageStep(int(width));
    bar->setSingleStep(std::max(1, int(average * 2)));
    bar->setRange(0, std::max(0, int(std::ceil(content - width))));
}

void CodeTextSurface::State::updateScrollBars()
{
    QScrollBar *bar = q->verticalScrollBar();
    const qsizetype count = rows.count();
    if (count == 0) {
        bar->setRange(0, 0);
        updateHorizontalRange();
        return;
    }
    // The last screenful of rows fixes how far the first row can go. Unwrapped rows are one
    // line each, so an edit before them need not lay them out again.
    const qreal height = q->viewport()->height();
    qreal used = 0;
    qsizetype top = count;
    const qreal unwrapped = wraps ? 0 : rows.rowHeight();
    while (top > 0) {
        const qreal h = wraps ? CodeTextRows::height(*layout(top - 1)) : unwrapped;
        // The last row is counted even if it is taller than the viewport. With 100 rows of 20 in a
        // height of 110, five fit and the first row can go as far as 95.
        if (used + h > height && top < count)
            break;
        used += h;
        --top;
    }
    bar->setRange(0, int(std::min<qsizetype>(top, count - 1)));
    bar->setSingleStep(1);
    // Comes after setRange(), which may move the bar's value and with it the rows that placed()
    // returns.
    updatePageStep();
    updateHorizontalRange();
}

void CodeTextSurface::State::updatePageStep()
{
    const qreal height = q->viewport()->height();
    int fit = 0;
    for (const Placed &p : placed())
        if (p.top + p.height <= height + 0.5)
            ++fit;
    q->verticalScrollBar()->setPageStep(std::max(1, fit));
}

void CodeTextSurface::State::updateInputMethod()
{
    if (q->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition
                                               | Qt::ImAnchorPosition | Qt::ImCurrentSelection);
}

void CodeTextSurface::State::restartBlink()
{
    // The caret shows at once after a move instead of waiting for the next blink.
    caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a whole on and off cycle, so the timer runs at half of it; with 0 or
    // less the caret doesn't blink.
    if (q->hasFocus() && flash > 0)
        blink.start(flash / 2, q);
    else
        blink.stop();
}

std::optional<QRectF> CodeTextSurface::State::caretIn(const Placed &p)
{
    if (caret < p.start || caret > p.start + p.length)
        return std::nullopt;
    const Visual v = visualOf(caret, upstream);
    // At a segment boundary the caret's offset lies within two placed rows; this keeps it from
    // being drawn in both.
    if (v.row != p.row)
        return std::nullopt;
    const QTextLine line = p.layout->lineAt(v.line);
    const qreal x = textLeft() + line.cursorToX(int(v.position));
    return QRectF(x, p.top + line.y(), 1, line.height());
}

std::pair<qsizetype, bool> CodeTextSurface::State::hit(QPoint point)
{
    const QList<Placed> shown = placed();
    if (shown.isEmpty())
        return {0, false};
    const Placed *p = &shown.first();
    int lineIndex = 0;
    // The first line shown has its top at 0, so this catches points above the viewport, as in a
    // drag, before the search could match a hidden line.
    if (point.y() < p->top + p->layout->lineAt(std::clamp(firstLine, 0, p->layout->lineCount() - 1)).y()) {
        lineIndex = std::clamp(firstLine, 0, p->layout->lineCount() - 1);
    } else {
        bool found = false;
        // Finds the first line whose bottom is below the point. Below the last row nothing
        // matches, and the last line looked at is kept.
        for (const Placed &r : shown) {
            p = &r;
            for (int i = 0; i < r.layout->lineCount(); ++i) {
                const QTextLine line = r.layout->lineAt(i);
                lineIndex = i;
                if (point.y() < r.top + line.y() + line.height()) {
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    const QTextLine line = p->layout->lineAt(lineIndex);
    qsizetype position = line.xToCursor(point.x() - textLeft());
    position = std::clamp<qsizetype>(position, line.textStart(), line.textStart() + line.textLength());
    position = std::min(position, p->length);
    // The flag lets a click past the end of a wrapped line leave the caret there, not at the start
    // of the next.
    return {p->start + position, endsBeforeNext(p->row, lineIndex, position)};
}

void CodeTextSurface::State::requestEdit(TextRange range, const QString &replacement)
{
    if (!editable())
        return;
    if (range.length == 0 && replacement.isEmpty())
        return;
    emit q->editRequested(range, replacement);
}

TextRange CodeTextSurface::State::selection() const
{
    // The caret may lie before the anchor: anchor 9 and caret 4 give location 4 and length 5.
    return {std::min(anchor, caret), std::abs(caret - anchor)};
}
} // namespace vanto
