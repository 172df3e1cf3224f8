/*
 * Draws a mirror's text as laid-out rows in a scroll area and turns keys, mouse and input-method
 * events into caret moves or edit requests. The text cannot be changed through the const mirror,
 * so edits leave through `requestEdit`, and `textChanged` has to follow once the mirror's text has
 * changed. Painting, hit testing, the caret rectangle and line numbers share the placed rows of
 * `State`, so they agree on where a row stands. Anchor and caret are UTF-16 offsets that go
 * through `clampOffset` whenever the text changes or a caller sets them. Changes to the text,
 * mirror, font or wrapping update the rows first, then the scroll bars, then ask for a repaint.
 */
#include "core/TextEditor/CodeTextSurface.h"

#include "core/TextEditor/CodeTextMirror.h"
#include "core/TextEditor/CodeTextSurfaceState.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vanto {

namespace surfacerows {

// Text a key press types: printable, without Ctrl, Alt or Meta.
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // A character beyond U+FFFF arrives as two surrogates, neither printable by itself, so they
    // are let through by name. Control characters fail the test: the "\r" of Return and the "\t"
    // of Tab do not count as typed text, and `keyPressEvent` ignores them unless the key handler
    // has taken them.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

// Drops any transparency. The viewport is not erased before a paint, so a translucent fill would
// let the previous frame show through.
QColor opaque(QColor c)
{
    c.setAlpha(255);
    return c;
}

} // namespace surfacerows


// ---- The widget -----------------------------------------------------------------------------

CodeTextSurface::CodeTextSurface(QWidget *parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<State>(this))
{
    // The queued call has the widget as its context, so one still pending when the widget is
    // destroyed is dropped with it.
    d->rows.setWiderHandler([this] {
        // Not while a paint lays rows out: the range changes once it is done.
        QMetaObject::invokeMethod(this, [this] { d->updateHorizontalRange(); }, Qt::QueuedConnection);
    });
    // The colours are taken from the palette before `setColours` runs at the end of the
    // constructor, since that hands `secondary` on to the rows.
    d->foreground = palette().color(QPalette::Text);
    d->background = palette().color(QPalette::Base);
    d->secondary = palette().color(QPalette::PlaceholderText);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt no longer clears the viewport before a paint, so `paintEvent` has to fill the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setColours({}, false);
}

// Defined here, where `State` is a complete type, as the `unique_ptr` needs in order to delete it.
CodeTextSurface::~CodeTextSurface() = default;

// The old offsets mean nothing in another text, so caret, anchor and scroll position go back to
// the start. A null mirror leaves an empty surface: painting stops after the background, and key
// and mouse presses do nothing.
void CodeTextSurface::setMirror(const CodeTextMirror *mirror)
{
    d->rows.setMirror(mirror);
    d->anchor = d->caret = 0;
    d->upstream = false;
    d->goalX.reset();
    d->firstLine = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

// The rows are rebuilt before the offsets are clamped, because clamping has to see the new text:
// with a caret at 9 and a text cut to 4 units, the caret becomes 4. Otherwise the caret stays at
// its number and does not follow the edit; a caller that wants it elsewhere uses `setSelection`.
void CodeTextSurface::textChanged(qsizetype location)
{
    if (!d->rows.mirror())
        return;
    d->rows.textChanged(location);
    d->anchor = d->rows.clampOffset(d->anchor);
    d->caret = d->rows.clampOffset(d->caret);
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setTextFont(const QFont &font)
{
    d->rows.setFont(font);
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setTextColors(const QColor &foreground, const QColor &background, const QColor &secondary)
{
    d->foreground = foreground;
    d->background = background;
    d->secondary = secondary;
    // The foreground and background are read at each paint, but the secondary colour is also part
    // of the rows' comment formats and has to be passed on.
    d->rows.setSecondary(secondary);
    viewport()->update();
}

void CodeTextSurface::setWrapsLongLines(bool wraps)
{
    if (d->wraps == wraps)
        return;
    d->wraps = wraps;
    d->rows.dropLayouts();
    // `firstLine` counts visual lines within the first row, and these differ once the wrapping
    // does. The scroll bars are updated before the caret is brought into view, so that scrolling
    // works with the new range.
    d->firstLine = 0;
    horizontalScrollBar()->setValue(0);
    d->updateScrollBars();
    d->ensureVisible(d->caret, d->upstream);
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setShowsInvisibles(bool shows)
{
    d->rows.setShowsInvisibles(shows);
    d->updateScrollBars();
    viewport()->update();
}

void CodeTextSurface::setShowsLineNumbers(bool shows)
{
    if (d->lineNumbers == shows)
        return;
    d->lineNumbers = shows;
    // The gutter takes its width from the text area, so showing or hiding it changes the scroll
    // ranges as well as the picture.
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    // A read-only surface hides the caret while there is a selection, so the switch can change
    // what is drawn.
    viewport()->update();
}

bool CodeTextSurface::isReadOnly() const
{
    return d->readOnly;
}

void CodeTextSurface::setColours(const CodeColourMap &colours, bool dark)
{
    d->rows.setColours(colours, dark, d->secondary);
    viewport()->update();
}

// The matches have to be sorted by location and must not overlap, because `visibleFindMatches`
// finds the first one by binary search.
void CodeTextSurface::setFindMatches(const QList<TextRange> &matches)
{
    d->matches = matches;
    viewport()->update();
}

QList<TextRange> CodeTextSurface::visibleFindMatches() const
{
    QList<TextRange> shown;
    if (d->matches.isEmpty() || !d->rows.mirror())
        return shown;
    const TextRange visible = visibleRange();
    const qsizetype from = visible.location;
    const qsizetype to = visible.end();
    // Matches do not overlap: only the one before the first in view can reach into it.
    auto it = std::lower_bound(d->matches.cbegin(), d->matches.cend(), from,
                               [](const TextRange &m, qsizetype offset) { return m.location < offset; });
    if (it != d->matches.cbegin())
        --it;
    // With a view of 8 to 22 and matches at 5 to 15 and 20 to 23, the search lands on the second,
    // the step back reaches the first, and both are kept. A match that ends exactly where the view
    // begins is left out, as is an empty one.
    for (; it != d->matches.cend() && it->location < to; ++it)
        if (it->length > 0 && it->end() > from)
            shown.append(*it);
    return shown;
}

TextRange CodeTextSurface::selectedRange() const
{
    return d->selection();
}

qsizetype CodeTextSurface::anchor() const
{
    return d->anchor;
}

qsizetype CodeTextSurface::caret() const
{
    return d->caret;
}

void CodeTextSurface::setSelection(qsizetype anchor, qsizetype caret)
{
    d->anchor = d->rows.clampOffset(anchor);
    d->caret = d->rows.clampOffset(caret);
    // At a soft wrap one offset stands for two places, the end of one visual line and the start of
    // the next. `upstream` tells them apart, and a selection set by a caller does not carry over
    // the choice from an earlier click.
    d->upstream = false;
    d->goalX.reset();
    d->ensureVisible(d->caret, false);
    d->restartBlink();
    d->updateInputMethod();
    viewport()->update();
}

void CodeTextSurface::ensureVisible(qsizetype offset)
{
    d->ensureVisible(d->rows.clampOffset(offset), false);
}

// Covers whole rows, including parts of the first and last that are scrolled out of view, but not
// the last row's line terminator. Rows starting at 0 and 11, the second 19 long, give location 0
// and length 30.
TextRange CodeTextSurface::visibleRange() const
{
    const QList<State::Placed> rows = d->placed();
    if (rows.isEmpty())
        return {};
    const qsizetype from = rows.first().start;
    const qsizetype to = rows.last().start + rows.last().length;
    return {from, to - from};
}

QList<CodeLineNumberLabel> CodeTextSurface::lineNumberLabels() const
{
    QList<CodeLineNumberLabel> labels;
    if (!d->lineNumbers || !d->rows.mirror())
        return labels;
    const QList<qsizetype> &lines = d->rows.mirror()->lines().starts;
    for (const State::Placed &p : d->placed()) {
        // A display segment that continues a line has no number. Neither has a wrapped first row
        // whose opening visual lines are scrolled away, since the place for its number lies above
        // the view.
        if (!d->rows.startsLine(p.row) || (p.row == d->firstRow() && d->firstLine > 0 && p.layout->lineCount() > 1))
            continue;
        // The number is the line's index plus one: with line starts 0, 6 and 12, a row starting at
        // 12 is found at index 2 and labelled 3.
        const auto it = std::lower_bound(lines.cbegin(), lines.cend(), p.start);
        labels.append({qsizetype(it - lines.cbegin()) + 1, p.top + 1});
    }
    return labels;
}

qreal CodeTextSurface::gutterWidth() const
{
    return d->gutter();
}

qsizetype CodeTextSurface::offsetAt(QPoint point) const
{
    return d->hit(point).first;
}

// Gives the rectangle in viewport coordinates, or an empty one if the offset's row is not placed;
// callers test for that before they draw or update.
QRect CodeTextSurface::caretRect(qsizetype offset) const
{
    if (!d->rows.mirror())
        return {};
    offset = d->rows.clampOffset(offset);
    // Only the caret itself remembers a side of a soft wrap; other offsets take the default one.
    const bool up = offset == d->caret && d->upstream;
    for (const State::Placed &p : d->placed()) {
        if (offset < p.start || offset > p.start + p.length)
            continue;
        const State::Visual v = d->visualOf(offset, up);
        // Where a long line is split into display segments, one row's end is the next row's start,
        // so both pass the range test. The row `visualOf` picks decides.
        if (v.row != p.row)
            continue;
        const QTextLine line = p.layout->lineAt(v.line);
        const qreal x = d->textLeft() + line.cursorToX(int(v.position));
        // Rounding outwards keeps the whole caret inside: an x of 10.4 gives a rectangle from 10
        // to 12.
        return QRectF(x, p.top + line.y(), 1, line.height()).toAlignedRect();
    }
    return {};
}

void CodeTextSurface::setKeyHandler(KeyHandler handler)
{
    d->keyHandler = std::move(handler);
}

qsizetype CodeTextSurface::cachedLayoutCount() const
{
    return d->rows.cachedLayoutCount();
}

qint64 CodeTextSurface::laidOutUnits()
{
    return CodeTextRows::laidOutUnits();
}

// ---- Events ---------------------------------------------------------------------------------

void CodeTextSurface::paintEvent(QPaintEvent *event)
{
    // Paints from back to front: background, rows with their selection, find matches, caret,
    // composed text and finally the gutter. Each later layer may cover an earlier one, so the
    // order matters.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), surfacerows::opaque(d->background));
    if (!d->rows.mirror())
        return;
    const qreal gutter = d->gutter();
    const QRectF area(gutter, 0, viewport()->width() - gutter, viewport()->height());
    const QList<State::Placed> rows = d->placed();
    const TextRange selection = d->selection();
    const QColor highlight = surfacerows::opaque(palette().color(QPalette::Highlight));
    QTextCharFormat selected;
    selected.setBackground(highlight);
    selected.setForeground(palette().color(QPalette::HighlightedText));
    // Match marks are filled over text already drawn, so they must stay translucent for the text
    // to be readable.
    const QColor yellow = QColor::fromRgbF(1, 1, 0, 0.3f);
    const QList<TextRange> matches = visibleFindMatches();
    const bool caretVisible = d->caretShown && hasFocus() && !(d->readOnly && selection.length > 0);
    const qreal left = d->textLeft();
    const qreal space = QFontMetricsF(d->rows.font()).horizontalAdvance(u' ');

    // Keeps text that is scrolled sideways out of the gutter.
    painter.setClipRect(area);
    painter.setPen(d->foreground);
    // `QRect::bottom()` is the last pixel inside the rectangle, not the edge after it, hence the +
    // 1 in the test below.
    const QRect exposed = event->rect();
    for (const State::Placed &p : rows) {
        // A caret's blink repaints its own row alone.
        if (p.top >= exposed.bottom() + 1 || p.top + p.height <= exposed.top())
            continue;
        const qsizetype end = p.start + p.length;
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to this row and made relative to its start, as the layout knows
        // only its own text. For a row at 100 of length 20 and a selection from 110 to 160, the
        // format covers 10 units from position 10.
        const qsizetype from = std::max(selection.location, p.start);
        const qsizetype to = std::min(selection.end(), end);
        if (to > from)
            selections.append({int(from - p.start), int(to - from), selected});
        const QPointF origin(left, p.top);
        p.layout->draw(&painter, origin, selections, area);
        const QTextLine last = p.layout->lineAt(p.layout->lineCount() - 1);
        // A selected line break shows as a space's width of highlight after the line.
        const bool endsLine = p.row + 1 < d->rows.count() && d->rows.startsLine(p.row + 1);
        // The selection has to go beyond the row's end to include the break. An empty line inside
        // a selection shows nothing but this mark; a display segment followed by its own
        // continuation, and the last row, have no break to mark.
        if (endsLine && selection.location <= end && selection.end() > end) {
            const QRectF mark(left + last.cursorToX(int(p.length)), p.top + last.y(), space, last.height());
            painter.fillRect(mark, highlight);
        }
        for (const TextRange &m : matches) {
            const qsizetype a = std::max(m.location, p.start) - p.start;
            const qsizetype b = std::min(m.end(), end) - p.start;
            if (a >= b)
                continue;
            // A match across a soft wrap gets one rectangle per visual line: 8 to 14 over lines of
            // 10 units is drawn as 8 to 10 and 10 to 14.
            for (int i = 0; i < p.layout->lineCount(); ++i) {
                const QTextLine line = p.layout->lineAt(i);
                const qsizetype la = std::max<qsizetype>(a, line.textStart());
                const qsizetype lb = std::min<qsizetype>(b, line.textStart() + line.textLength());
                if (la >= lb)
                    continue;
                const qreal x1 = line.cursorToX(int(la));
                const qreal x2 = line.cursorToX(int(lb));
                // In right-to-left text the later position can lie further left, so the edges are
                // ordered and the width taken as an absolute value.
                const QRectF match(left + std::min(x1, x2), p.top + line.y(), std::abs(x2 - x1), line.height());
                painter.fillRect(match, yellow);
            }
        }
        if (caretVisible)
            if (const auto rect = d->caretIn(p))
                painter.fillRect(*rect, d->foreground);
    }
    // Text being composed shows over the row at the caret until the input method commits it.
    if (!d->preedit.isEmpty()) {
        // The rectangle is empty while the caret's row is out of view, and then the composed text
        // is not drawn.
        if (const QRect at = caretRect(d->caret); !at.isEmpty()) {
            const QFontMetricsF metrics(d->rows.font());
            const QRectF box(at.left(), at.top(), metrics.horizontalAdvance(d->preedit) + 1, at.height());
            painter.fillRect(box, surfacerows::opaque(d->background));
            painter.setFont(d->rows.font());
            painter.setPen(d->foreground);
            // `drawText` places the baseline, so the ascent is added to get from the top of the
            // box to it.
            painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), d->preedit);
            painter.drawLine(QPointF(box.left(), box.bottom() - 0.5), QPointF(box.right(), box.bottom() - 0.5));
        }
    }
    // The gutter lies outside the clip set for the text and could not be painted with it on.
    painter.setClipping(false);

    if (gutter > 0) {
        const QColor button = surfacerows::opaque(palette().color(QPalette::Button));
        painter.fillRect(QRectF(0, 0, gutter, viewport()->height()), button);
        painter.setFont(d->gutterFont());
        painter.setPen(d->secondary);
        const QFontMetricsF metrics(painter.font());
        for (const CodeLineNumberLabel &label : lineNumberLabels()) {
            const QString number = QString::number(label.number);
            // Numbers are right-aligned, ending 9 pixels before the gutter's edge: in a gutter of
            // 50, a number 20 wide starts at 21.
            const qreal x = gutter - metrics.horizontalAdvance(number) - 9;
            painter.drawText(QPointF(x, label.y + metrics.ascent()), number);
        }
    }
}

void CodeTextSurface::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->updateScrollBars();
    emit viewChanged();
}

void CodeTextSurface::scrollContentsBy(int dx, int dy)
{
    // Scrolling by rows starts the view at the top of a row, so the visual line offset is cleared
    // unless `keepsFirstLine` is set for the move. This comes before `updatePageStep`, which then
    // sees the new position.
    if (dy != 0 && !d->keepsFirstLine)
        d->firstLine = 0;
    if (dy != 0)
        d->updatePageStep();
    Q_UNUSED(dx);
    // The whole viewport is repainted rather than its pixels shifted, which would drag the fixed
    // gutter along in a sideways scroll.
    viewport()->update();
    emit viewChanged();
}

bool CodeTextSurface::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool overrideOnly = event->type() == QEvent::ShortcutOverride;
        // One key press can reach the handler twice, first as a shortcut override with the flag
        // true and then as the press itself with it false. The flag lets it claim a key in the
        // first round and act only in the second.
        if (d->keyHandler && d->keyHandler(key, overrideOnly)) {
            key->accept();
            return true;
        }
        if (overrideOnly) {
            // The surface's own keys go to it rather than to shortcuts of the window.
            const bool plainMove = !(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                // With Alt or Meta the override is left unaccepted, so a window shortcut can take
                // the key. Ctrl is not excluded: Ctrl+Left stays here as a move by word.
                if (!plainMove)
                    break;
                key->accept();
                return true;
            default:
                // Claiming typed characters stops a window shortcut on a bare letter from
                // swallowing them. Ctrl+S is not typed text and still reaches its shortcut.
                if (surfacerows::typesText(key)) {
                    key->accept();
                    return true;
                }
            }
        }
    }
    return QAbstractScrollArea::event(event);
}

void CodeTextSurface::keyPressEvent(QKeyEvent *event)
{
    if (!d->rows.mirror() || d->rows.count() == 0) {
        event->ignore();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Alt and Meta with a move or a deletion are left to the window (Alt+Left goes back).
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    const TextRange selection = d->selection();
    const auto mode = ctrl ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    switch (event->key()) {
    case Qt::Key_Left:
        // A plain arrow collapses the selection to its near edge instead of moving the caret: for
        // 4 to 10, Left goes to 4 and Right to 10. With Shift or Ctrl the move starts from the
        // caret.
        if (!shift && !ctrl && selection.length > 0)
            d->setCaret(selection.location, false, false);
        else
            d->setCaret(d->rows.previousPosition(d->caret, mode), false, shift);
        break;
    case Qt::Key_Right:
        if (!shift && !ctrl && selection.length > 0)
            d->setCaret(selection.end(), false, false);
        else
            d->setCaret(d->rows.nextPosition(d->caret, mode), false, shift);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        d->moveVertically(event->key() == Qt::Key_Up ? -1 : 1, shift);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl)
            d->setCaret(event->key() == Qt::Key_Home ? 0 : d->rows.text().size(), false, shift);
        else
            d->moveToLineEdge(event->key() == Qt::Key_End, shift);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        d->movePage(event->key() == Qt::Key_PageUp ? -1 : 1, shift);
        break;
    case Qt::Key_Backspace:
        if (selection.length > 0)
            d->requestEdit(selection, {});
        else {
            // Deletion uses the same steps as the arrow keys, so it does not split a surrogate
            // pair or a CR LF. With the caret at 7 after a two-unit character, the range is
            // location 5, length 2.
            const qsizetype from = d->rows.previousPosition(d->caret, mode);
            d->requestEdit({from, d->caret - from}, {});
        }
        break;
    case Qt::Key_Delete:
        if (selection.length > 0)
            d->requestEdit(selection, {});
        else {
            const qsizetype to = d->rows.nextPosition(d->caret, mode);
            d->requestEdit({d->caret, to - d->caret}, {});
        }
        break;
    default: {
        if (surfacerows::typesText(event)) {
            // The typed text replaces the selection; if that is empty, it is an insertion.
            d->requestEdit(selection, event->text());
            break;
        }
        event->ignore();
        return;
    }
    }
    event->accept();
}

void CodeTextSurface::mousePressEvent(QMouseEvent *event)
{
    if (!d->rows.mirror())
        return;
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        emit middleClicked(offsetAt(point));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Qt reports the third click of a triple click as an ordinary press, so it is recognised by
    // its closeness in time and place to the last double click.
    const bool triple = d->sinceDoubleClick.isValid()
        && d->sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
        && (point - d->doubleClickPoint).manhattanLength() < QApplication::startDragDistance();
    // Cleared on each left press, so a fourth quick click counts as a single one.
    d->sinceDoubleClick.invalidate();
    const auto [offset, up] = d->hit(point);
    if (triple) {
        const TextRange line = d->rows.lineAt(offset);
        // The anchor is set directly and `setCaret` then extends from it, which selects the line
        // without its terminator. The early return leaves `dragging` off, so small movements do
        // not disturb the selection.
        d->anchor = line.location;
        d->setCaret(line.end(), false, true);
        return;
    }
    d->dragging = true;
    d->dragPoint = point;
    d->setCaret(offset, up, event->modifiers() & Qt::ShiftModifier);
}

void CodeTextSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // The point is kept because no move events arrive while the pointer rests outside the
    // viewport; the timer goes on scrolling from it.
    d->dragPoint = event->position().toPoint();
    const auto [offset, up] = d->hit(d->dragPoint);
    d->setCaret(offset, up, true);
    if (d->dragPoint.y() < 0 || d->dragPoint.y() >= viewport()->height())
        d->autoScroll.start(40, this);
    else
        d->autoScroll.stop();
}

void CodeTextSurface::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    d->dragging = false;
    d->autoScroll.stop();
}

void CodeTextSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!d->rows.mirror() || event->button() != Qt::LeftButton) {
        // Qt sends a double click in place of the second press, so it is passed on as a press and
        // two quick middle clicks both count.
        if (event->button() == Qt::MiddleButton)
            mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const TextRange word = d->rows.wordAt(d->hit(point).first);
    d->anchor = word.location;
    d->setCaret(word.end(), false, true);
    // Starts the interval in which a further press nearby selects the whole line.
    d->sinceDoubleClick.start();
    d->doubleClickPoint = point;
    d->dragging = false;
}

void CodeTextSurface::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

void CodeTextSurface::inputMethodEvent(QInputMethodEvent *event)
{
    // The commit goes first and replaces the selection; the preedit is then what remains in
    // composition, and is empty while the surface is not editable.
    if (!event->commitString().isEmpty())
        d->requestEdit(d->selection(), event->commitString());
    const QString preedit = d->editable() ? event->preeditString() : QString();
    if (preedit != d->preedit) {
        d->preedit = preedit;
        viewport()->update();
    }
    event->accept();
}

QVariant CodeTextSurface::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // These queries are answered even without a mirror; those further down need a row.
    switch (query) {
    case Qt::ImEnabled:
        return d->editable();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
    case Qt::ImCursorRectangle:
        // `caretRect` works in viewport coordinates, while the input method expects those of the
        // widget.
        return QRectF(caretRect(d->caret).translated(viewport()->pos()));
    default:
        break;
    }
    if (!d->rows.mirror() || d->rows.count() == 0)
        return QAbstractScrollArea::inputMethodQuery(query);
    // The input method is shown just the caret's row as surrounding text, so its positions count
    // from the row's start. For a row at 100 of length 20, a caret at 110 is reported as 10 and an
    // anchor at 50, on an earlier row, as 0.
    const qsizetype row = d->rows.rowOf(d->caret);
    const qsizetype start = d->rows.start(row);
    const qsizetype length = d->rows.length(row);
    switch (query) {
    case Qt::ImSurroundingText:
        return QStringView(d->rows.text()).mid(start, length).toString();
    case Qt::ImCursorPosition:
        return int(std::clamp<qsizetype>(d->caret - start, 0, length));
    case Qt::ImAnchorPosition:
        return int(std::clamp<qsizetype>(d->anchor - start, 0, length));
    case Qt::ImCurrentSelection: {
        const TextRange s = d->selection();
        const qsizetype from = std::clamp(s.location, start, start + length);
        const qsizetype to = std::clamp(s.end(), start, start + length);
        return QStringView(d->rows.text()).mid(from, to - from).toString();
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void CodeTextSurface::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    d->restartBlink();
    viewport()->update();
}

void CodeTextSurface::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Composition does not carry on without focus, so leftover text must not stay painted over the
    // row.
    d->preedit.clear();
    d->blink.stop();
    viewport()->update();
}

void CodeTextSurface::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == d->blink.timerId()) {
        d->caretShown = !d->caretShown;
        // Only the caret's strip is repainted, a pixel wider on each side; nothing is if the caret
        // is out of view.
        if (const QRect rect = caretRect(d->caret); !rect.isEmpty())
            viewport()->update(rect.adjusted(-1, 0, 1, 0));
        return;
    }
    if (event->timerId() == d->autoScroll.timerId()) {
        const int y = d->dragPoint.y();
        const int height = viewport()->height();
        // The timer ends itself once the drag is over or the pointer is back inside, where move
        // events take over.
        if (!d->dragging || (y >= 0 && y < height)) {
            d->autoScroll.stop();
            return;
        }
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + (y < 0 ? -1 : 1));
        // The bar is moved first so the hit test sees the new rows, and the point is pulled to the
        // nearest edge: with a height of 400 and the pointer at 430, the selection extends to the
        // row at 399.
        const auto [offset, up] = d->hit(QPoint(d->dragPoint.x(), std::clamp(y, 0, height - 1)));
        d->setCaret(offset, up, true);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

} // namespace vanto
