#include "core/TextEditor/CodeTextSurface.h"

#include "core/TextEditor/CodeTextMirror.h"

#include <QApplication>
#include <QBasicTimer>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vanto {

namespace surfacerows {

// Wide enough for any row: rows are cut at a few thousand code units.
constexpr qreal unwrappedWidth = 16777215.0;
constexpr qreal textMargin = 4;
// A few screens of rows, so scrolling back and forth rarely lays a row out again.
constexpr qsizetype cacheLimit = 300;
// Long rows are kept fewer: each keeps a copy of its text.
constexpr qsizetype cacheUnitLimit = 400'000;

qint64 s_laidOutUnits = 0;

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Text a key press types: printable, without Ctrl, Alt or Meta.
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

QColor opaque(QColor c)
{
    c.setAlpha(255);
    return c;
}

} // namespace surfacerows

struct CodeTextSurface::State {
    explicit State(CodeTextSurface *surface)
        : q(surface)
    {
    }

    CodeTextSurface *q;
    const CodeTextMirror *mirror = nullptr;
    QList<qsizetype> merged; // row starts, only while the text has display breaks
    qsizetype longestRow = 0;

    QFont font;
    QColor foreground;
    QColor background;
    QColor secondary;
    bool wraps = false;
    bool invisibles = false;
    bool lineNumbers = true;
    bool readOnly = false;

    struct Token {
        qsizetype location;
        qsizetype end;
        qsizetype order;
        CodeTokenRole role;
    };
    QList<Token> tokens;          // by location
    QList<qsizetype> tokenReach;  // the furthest end of the tokens up to each one
    std::array<QTextCharFormat, 6> roleFormats;
    QList<TextRange> matches;

    qsizetype anchor = 0;
    qsizetype caret = 0;
    // A caret at the end of a wrapped line or a display segment shows there, not at the start of
    // the next one.
    bool upstream = false;
    std::optional<qreal> goalX;
    int firstLine = 0; // the first visual line shown of the first row
    bool keepsFirstLine = false;
    qreal widest = 0;

    struct Cached {
        std::shared_ptr<QTextLayout> layout;
        qsizetype length = 0;
        quint64 used = 0;
    };
    QHash<qsizetype, Cached> cache;
    qreal layoutWidth = 0;
    qreal measuredRowHeight = 0;
    QString preedit;
    quint64 clock = 0;

    KeyHandler keyHandler;
    QBasicTimer blink;
    bool caretShown = true;
    QBasicTimer autoScroll;
    QPoint dragPoint;
    bool dragging = false;
    QElapsedTimer sinceDoubleClick;
    QPoint doubleClickPoint;

    struct Placed {
        qsizetype row = 0;
        qsizetype start = 0;
        qsizetype length = 0;
        std::shared_ptr<QTextLayout> layout;
        qreal top = 0;
        qreal height = 0;
    };

    struct Visual {
        qsizetype row = 0;
        int line = 0;
        qsizetype position = 0; // within the row
    };

    // ---- Rows -----------------------------------------------------------------------------

    const QList<qsizetype> &starts() const
    {
        static const QList<qsizetype> none;
        if (!mirror)
            return none;
        return merged.isEmpty() ? mirror->lines().starts : merged;
    }
    qsizetype rowCount() const { return starts().size(); }
    const QString &text() const
    {
        static const QString none;
        return mirror ? mirror->text() : none;
    }

    qsizetype rowStart(qsizetype row) const { return starts()[row]; }
    bool startsLine(qsizetype row) const
    {
        const qsizetype start = rowStart(row);
        return start == 0 || surfacerows::endsLine(text()[start - 1]);
    }
    // Where the row's text ends: the next row's start, less a line terminator.
    qsizetype rowEnd(qsizetype row) const
    {
        if (row + 1 >= rowCount())
            return text().size();
        const qsizetype next = rowStart(row + 1);
        const QString &t = text();
        if (!surfacerows::endsLine(t[next - 1]))
            return next;
        if (t[next - 1] == u'\n' && next >= 2 && t[next - 2] == u'\r')
            return next - 2;
        return next - 1;
    }
    qsizetype rowLength(qsizetype row) const { return rowEnd(row) - rowStart(row); }
    qsizetype rowOf(qsizetype offset) const
    {
        const QList<qsizetype> &s = starts();
        const auto it = std::upper_bound(s.cbegin(), s.cend(), offset);
        return std::max<qsizetype>(0, (it - s.cbegin()) - 1);
    }

    void rebuildRows()
    {
        merged = {};
        longestRow = 0;
        if (!mirror)
            return;
        const QList<qsizetype> &lines = mirror->lines().starts;
        const QList<qsizetype> &breaks = mirror->displayBreaks();
        if (!breaks.isEmpty()) {
            merged.reserve(lines.size() + breaks.size());
            std::merge(lines.cbegin(), lines.cend(), breaks.cbegin(), breaks.cend(), std::back_inserter(merged));
            merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        }
        const qsizetype count = rowCount();
        for (qsizetype row = 0; row < count; ++row)
            longestRow = std::max(longestRow, rowLength(row));
    }

    qsizetype clampOffset(qsizetype offset) const
    {
        const QString &t = text();
        offset = std::clamp<qsizetype>(offset, 0, t.size());
        if (offset > 0 && offset < t.size()) {
            if (t[offset].isLowSurrogate() && t[offset - 1].isHighSurrogate())
                --offset;
            else if (t[offset] == u'\n' && t[offset - 1] == u'\r')
                --offset;
        }
        return offset;
    }

    // ---- Layouts --------------------------------------------------------------------------

    qreal textWidth() const
    {
        return std::max<qreal>(q->viewport()->width() - gutter() - 2 * surfacerows::textMargin, 8);
    }

    qreal gutter() const
    {
        if (!lineNumbers)
            return 0;
        const qsizetype lines = mirror ? mirror->lines().starts.size() : 1;
        const qsizetype digits = QString::number(lines).size();
        return std::ceil(std::max(42.0, pointSize() * 0.65 * double(digits) + 18));
    }

    qreal pointSize() const
    {
        if (font.pointSizeF() > 0)
            return font.pointSizeF();
        return std::max(1, font.pixelSize()) * 0.75;
    }

    QFont gutterFont() const
    {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(std::max(9.0, pointSize() - 2));
        return f;
    }

    qreal textLeft() const
    {
        return gutter() + surfacerows::textMargin - (wraps ? 0 : q->horizontalScrollBar()->value());
    }

    void dropLayouts()
    {
        cache.clear();
        widest = 0;
        measuredRowHeight = 0;
    }

    QList<QTextLayout::FormatRange> tokenFormats(qsizetype start, qsizetype end) const
    {
        QList<QTextLayout::FormatRange> formats;
        if (tokens.isEmpty())
            return formats;
        const auto lo = std::upper_bound(tokenReach.cbegin(), tokenReach.cend(), start) - tokenReach.cbegin();
        const auto hi = std::lower_bound(tokens.cbegin(), tokens.cend(), end,
                                         [](const Token &t, qsizetype at) { return t.location < at; })
            - tokens.cbegin();
        QList<Token> inRow;
        for (qsizetype i = lo; i < hi; ++i)
            if (tokens[i].end > start)
                inRow.append(tokens[i]);
        // Where tokens overlap, the later one in the highlighter's order shows.
        std::sort(inRow.begin(), inRow.end(), [](const Token &a, const Token &b) { return a.order < b.order; });
        for (const Token &t : inRow) {
            const qsizetype from = std::max(t.location, start);
            const qsizetype to = std::min(t.end, end);
            if (to > from)
                formats.append({int(from - start), int(to - from), roleFormats[size_t(t.role)]});
        }
        return formats;
    }

    std::shared_ptr<QTextLayout> layout(qsizetype row)
    {
        // Wrapped rows are made for one width: the viewport's less the line numbers'.
        if (wraps && textWidth() != layoutWidth) {
            cache.clear();
            layoutWidth = textWidth();
        }
        const qsizetype start = rowStart(row);
        const qsizetype length = rowLength(row);
        const auto found = cache.find(start);
        if (found != cache.end() && found->length == length) {
            found->used = ++clock;
            return found->layout;
        }
        QString shown = QStringView(text()).mid(start, length).toString();
        // The line's end shows as a pilcrow among the invisibles, as the text document draws it.
        if (invisibles && row + 1 < rowCount() && startsLine(row + 1))
            shown.append(QChar(0xB6));
        surfacerows::s_laidOutUnits += shown.size();
        auto made = std::make_shared<QTextLayout>(shown, font);
        QTextOption option;
        option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        if (invisibles)
            option.setFlags(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
        made->setTextOption(option);
        // Shaped glyphs take some tens of bytes a character: a kept layout keeps only its lines,
        // and a paint shapes its row again (a few milliseconds a screen of the longest rows).
        made->setCacheEnabled(false);
        made->setFormats(tokenFormats(start, start + length));
        const qreal width = wraps ? textWidth() : surfacerows::unwrappedWidth;
        qreal y = 0;
        made->beginLayout();
        for (QTextLine line = made->createLine(); line.isValid(); line = made->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        made->endLayout();
        if (!wraps && made->lineCount() > 0 && made->lineAt(0).naturalTextWidth() > widest) {
            widest = made->lineAt(0).naturalTextWidth();
            QMetaObject::invokeMethod(q, [s = q] { s->d->updateHorizontalRange(); }, Qt::QueuedConnection);
        }
        qsizetype units = length;
        for (const Cached &c : std::as_const(cache))
            units += c.length;
        if (cache.size() >= surfacerows::cacheLimit || units > surfacerows::cacheUnitLimit)
            evict();
        cache.insert(start, {made, length, ++clock});
        return made;
    }

    // Drops the least recently used quarter of the layouts.
    void evict()
    {
        if (cache.isEmpty())
            return;
        QList<quint64> uses;
        uses.reserve(cache.size());
        for (const Cached &c : std::as_const(cache))
            uses.append(c.used);
        std::nth_element(uses.begin(), uses.begin() + uses.size() / 4, uses.end());
        const quint64 limit = uses[uses.size() / 4];
        for (auto it = cache.begin(); it != cache.end();)
            it = it->used <= limit ? cache.erase(it) : std::next(it);
    }

    static qreal heightOf(const QTextLayout &l)
    {
        if (l.lineCount() == 0)
            return 0;
        const QTextLine last = l.lineAt(l.lineCount() - 1);
        return last.y() + last.height();
    }

    // ---- Placement ------------------------------------------------------------------------

    qsizetype firstRow() const
    {
        return std::clamp<qsizetype>(q->verticalScrollBar()->value(), 0, std::max<qsizetype>(rowCount() - 1, 0));
    }

    // The rows in view, top to bottom.
    QList<Placed> placed() const
    {
        auto *self = const_cast<State *>(this);
        QList<Placed> rows;
        const qsizetype count = rowCount();
        if (count == 0)
            return rows;
        const qreal height = q->viewport()->height();
        qsizetype row = firstRow();
        qreal y = 0;
        {
            const auto l = self->layout(row);
            const int line = std::clamp(firstLine, 0, std::max(l->lineCount() - 1, 0));
            if (line > 0)
                y = -l->lineAt(line).y();
        }
        do {
            Placed p;
            p.row = row;
            p.start = rowStart(row);
            p.length = rowLength(row);
            p.layout = self->layout(row);
            p.top = y;
            p.height = heightOf(*p.layout);
            y += p.height;
            rows.append(p);
            ++row;
        } while (row < count && y < height);
        return rows;
    }

    Visual visualOf(qsizetype offset, bool up)
    {
        Visual v;
        v.row = rowOf(offset);
        v.position = std::min(offset - rowStart(v.row), rowLength(v.row));
        if (up && v.position == 0 && v.row > 0 && !startsLine(v.row)) {
            --v.row;
            v.position = rowLength(v.row);
        }
        const auto l = layout(v.row);
        v.line = 0;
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

    // True when a caret at the end of this visual line would otherwise show at the next one's start.
    bool endsBeforeNext(qsizetype row, int line, qsizetype position)
    {
        const auto l = layout(row);
        if (line + 1 < l->lineCount())
            return position == l->lineAt(line + 1).textStart();
        return position == rowLength(row) && row + 1 < rowCount() && !startsLine(row + 1);
    }

    // ---- Moves ----------------------------------------------------------------------------

    qsizetype previousPosition(qsizetype offset, QTextLayout::CursorMode mode)
    {
        const qsizetype row = rowOf(offset);
        const qsizetype position = std::min(offset - rowStart(row), rowLength(row));
        if (position > 0) {
            const auto l = layout(row);
            return rowStart(row) + l->previousCursorPosition(int(position), mode);
        }
        if (row == 0)
            return offset;
        if (startsLine(row))
            return rowEnd(row - 1);
        const auto l = layout(row - 1);
        return rowStart(row - 1) + l->previousCursorPosition(int(rowLength(row - 1)), mode);
    }

    qsizetype nextPosition(qsizetype offset, QTextLayout::CursorMode mode)
    {
        const qsizetype row = rowOf(offset);
        const qsizetype position = offset - rowStart(row);
        const qsizetype length = rowLength(row);
        if (position < length) {
            const auto l = layout(row);
            const qsizetype next = std::min<qsizetype>(l->nextCursorPosition(int(position), mode), length);
            return rowStart(row) + next;
        }
        return row + 1 < rowCount() ? rowStart(row + 1) : offset;
    }

    void setCaret(qsizetype offset, bool up, bool extend, bool keepGoal = false)
    {
        const qsizetype oldAnchor = anchor;
        const qsizetype oldCaret = caret;
        const bool oldUp = upstream;
        caret = clampOffset(offset);
        if (!extend)
            anchor = caret;
        upstream = up;
        if (!keepGoal)
            goalX.reset();
        ensureVisible(caret, upstream);
        restartBlink();
        q->viewport()->update();
        updateInputMethod();
        if (oldAnchor != anchor || oldCaret != caret || oldUp != upstream)
            emit q->selectionChanged();
    }

    void moveVertically(qsizetype lines, bool extend)
    {
        if (rowCount() == 0)
            return;
        Visual v = visualOf(caret, upstream);
        const auto from = layout(v.row);
        const qreal x = goalX ? *goalX : from->lineAt(v.line).cursorToX(int(v.position));
        qsizetype row = v.row;
        int line = v.line;
        bool beyond = false;
        for (qsizetype step = 0; step < std::abs(lines); ++step) {
            if (lines > 0) {
                if (line + 1 < layout(row)->lineCount())
                    ++line;
                else if (row + 1 < rowCount())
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
        if (beyond && row == v.row && line == v.line) {
            // Past the first or last line: to the text's start or end.
            setCaret(lines > 0 ? text().size() : 0, false, extend);
            return;
        }
        const auto to = layout(row);
        const QTextLine target = to->lineAt(line);
        const int lineEnd = target.textStart() + target.textLength();
        qsizetype position = std::clamp(target.xToCursor(x), target.textStart(), lineEnd);
        position = std::min(position, rowLength(row));
        setCaret(rowStart(row) + position, endsBeforeNext(row, line, position), extend, true);
        goalX = x;
    }

    void moveToLineEdge(bool end, bool extend)
    {
        if (rowCount() == 0)
            return;
        const Visual v = visualOf(caret, upstream);
        const auto l = layout(v.row);
        const QTextLine line = l->lineAt(v.line);
        if (!end) {
            setCaret(rowStart(v.row) + line.textStart(), false, extend);
            return;
        }
        qsizetype position = std::min<qsizetype>(line.textStart() + line.textLength(), rowLength(v.row));
        setCaret(rowStart(v.row) + position, endsBeforeNext(v.row, v.line, position), extend);
    }

    void movePage(int direction, bool extend)
    {
        const int page = std::max(1, q->verticalScrollBar()->pageStep());
        keepsFirstLine = false;
        q->verticalScrollBar()->setValue(q->verticalScrollBar()->value() + direction * page);
        moveVertically(qsizetype(direction) * page, extend);
    }

    // ---- Scrolling ------------------------------------------------------------------------

    void setTop(qsizetype row, int line)
    {
        keepsFirstLine = true;
        q->verticalScrollBar()->setValue(int(row));
        keepsFirstLine = false;
        if (firstLine != line) {
            firstLine = line;
            q->viewport()->update();
            emit q->viewChanged();
        }
    }

    void ensureVisible(qsizetype offset, bool up)
    {
        if (rowCount() == 0)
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
            for (qsizetype row = first; row <= v.row && y < height + 1; ++row) {
                const auto l = layout(row);
                const int from = row == first ? std::clamp(firstLine, 0, l->lineCount() - 1) : 0;
                const qreal base = l->lineAt(from).y();
                if (row == v.row) {
                    const QTextLine line = l->lineAt(v.line);
                    inView = line.y() - base + line.height() + y <= height;
                    break;
                }
                y += heightOf(*l) - base;
            }
            if (!inView) {
                // The least scroll: the caret's line at the bottom.
                qsizetype row = v.row;
                int line = v.line;
                qreal used = layout(row)->lineAt(line).height();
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
            if (x + 1 > bar->maximum() + width)
                updateHorizontalRange();
            if (x < bar->value())
                bar->setValue(int(std::floor(x)));
            else if (x + 2 > bar->value() + width)
                bar->setValue(int(std::ceil(x + 2 - width)));
        }
    }

    void updateHorizontalRange()
    {
        QScrollBar *bar = q->horizontalScrollBar();
        if (wraps || !mirror) {
            bar->setRange(0, 0);
            return;
        }
        const qreal average = QFontMetricsF(font).averageCharWidth();
        const qreal content = std::max(widest, qreal(longestRow) * average) + 2;
        const qreal width = textWidth();
        bar->setPageStep(int(width));
        bar->setSingleStep(std::max(1, int(average * 2)));
        bar->setRange(0, std::max(0, int(std::ceil(content - width))));
    }

    void updateScrollBars()
    {
        QScrollBar *bar = q->verticalScrollBar();
        const qsizetype count = rowCount();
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
        const qreal unwrapped = wraps ? 0 : rowHeight();
        while (top > 0) {
            const qreal h = wraps ? heightOf(*layout(top - 1)) : unwrapped;
            if (used + h > height && top < count)
                break;
            used += h;
            --top;
        }
        bar->setRange(0, int(std::min<qsizetype>(top, count - 1)));
        bar->setSingleStep(1);
        updatePageStep();
        updateHorizontalRange();
    }

    // The height of an unwrapped row in the text's font.
    qreal rowHeight()
    {
        if (measuredRowHeight <= 0) {
            QTextLayout probe(QStringLiteral("x"), font);
            probe.beginLayout();
            const QTextLine line = probe.createLine();
            probe.endLayout();
            measuredRowHeight = std::max<qreal>(1, line.height());
        }
        return measuredRowHeight;
    }

    void updatePageStep()
    {
        const qreal height = q->viewport()->height();
        int fit = 0;
        for (const Placed &p : placed())
            if (p.top + p.height <= height + 0.5)
                ++fit;
        q->verticalScrollBar()->setPageStep(std::max(1, fit));
    }

    // ---- Caret ----------------------------------------------------------------------------

    void updateInputMethod()
    {
        if (q->hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition
                                                   | Qt::ImAnchorPosition | Qt::ImCurrentSelection);
    }

    void restartBlink()
    {
        caretShown = true;
        const int flash = QApplication::cursorFlashTime();
        if (q->hasFocus() && flash > 0)
            blink.start(flash / 2, q);
        else
            blink.stop();
    }

    // The caret's x and line in a placed row, when the caret shows in it.
    std::optional<QRectF> caretIn(const Placed &p)
    {
        if (caret < p.start || caret > p.start + p.length)
            return std::nullopt;
        const Visual v = visualOf(caret, upstream);
        if (v.row != p.row)
            return std::nullopt;
        const QTextLine line = p.layout->lineAt(v.line);
        const qreal x = textLeft() + line.cursorToX(int(v.position));
        return QRectF(x, p.top + line.y(), 1, line.height());
    }

    // ---- Hit testing ----------------------------------------------------------------------

    // The offset under a viewport point, and whether it shows at a line's end.
    std::pair<qsizetype, bool> hit(QPoint point)
    {
        const QList<Placed> rows = placed();
        if (rows.isEmpty())
            return {0, false};
        const Placed *p = &rows.first();
        int lineIndex = 0;
        if (point.y() < p->top + p->layout->lineAt(std::clamp(firstLine, 0, p->layout->lineCount() - 1)).y()) {
            lineIndex = std::clamp(firstLine, 0, p->layout->lineCount() - 1);
        } else {
            bool found = false;
            for (const Placed &r : rows) {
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
        return {p->start + position, endsBeforeNext(p->row, lineIndex, position)};
    }

    TextRange wordAt(qsizetype offset)
    {
        const qsizetype row = rowOf(offset);
        const qsizetype start = rowStart(row);
        const qsizetype length = rowLength(row);
        if (length == 0)
            return {offset, 0};
        const QString rowText = QStringView(text()).mid(start, length).toString();
        qsizetype position = std::clamp<qsizetype>(offset - start, 0, length);
        if (position == length)
            --position;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, rowText);
        finder.setPosition(position);
        qsizetype from = finder.isAtBoundary() ? position : finder.toPreviousBoundary();
        finder.setPosition(position);
        qsizetype to = finder.toNextBoundary();
        from = std::max<qsizetype>(from, 0);
        if (to < 0)
            to = length;
        return {start + from, to - from};
    }

    void selectLineAt(qsizetype offset)
    {
        const QList<qsizetype> &lines = mirror->lines().starts;
        const auto it = std::upper_bound(lines.cbegin(), lines.cend(), offset);
        const qsizetype start = it == lines.cbegin() ? 0 : *(it - 1);
        qsizetype end = text().size();
        if (it != lines.cend()) {
            end = *it - 1;
            if (end > 0 && text()[end] == u'\n' && text()[end - 1] == u'\r')
                --end;
        }
        anchor = start;
        setCaret(std::max(start, end), false, true);
    }

    // ---- Edits ----------------------------------------------------------------------------

    bool editable() const { return mirror && !readOnly; }

    void requestEdit(TextRange range, const QString &replacement)
    {
        if (!editable())
            return;
        if (range.length == 0 && replacement.isEmpty())
            return;
        emit q->editRequested(range, replacement);
    }

    TextRange selection() const
    {
        return {std::min(anchor, caret), std::abs(caret - anchor)};
    }
};

// ---- The widget -----------------------------------------------------------------------------

CodeTextSurface::CodeTextSurface(QWidget *parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<State>(this))
{
    d->font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    d->foreground = palette().color(QPalette::Text);
    d->background = palette().color(QPalette::Base);
    d->secondary = palette().color(QPalette::PlaceholderText);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTokens({}, false);
}

CodeTextSurface::~CodeTextSurface() = default;

void CodeTextSurface::setMirror(const CodeTextMirror *mirror)
{
    d->mirror = mirror;
    d->rebuildRows();
    d->dropLayouts();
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

void CodeTextSurface::textChanged(qsizetype location)
{
    if (!d->mirror)
        return;
    d->rebuildRows();
    // The row before the change too: its end may have moved with a line break or a display break.
    const qsizetype row = std::max<qsizetype>(d->rowOf(location) - 1, 0);
    const qsizetype from = d->rowStart(row);
    for (auto it = d->cache.begin(); it != d->cache.end();)
        it = it.key() >= from ? d->cache.erase(it) : std::next(it);
    d->anchor = d->clampOffset(d->anchor);
    d->caret = d->clampOffset(d->caret);
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setTextFont(const QFont &font)
{
    d->font = font;
    d->dropLayouts();
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setTextColors(const QColor &foreground, const QColor &background, const QColor &secondary)
{
    d->foreground = foreground;
    d->background = background;
    const bool secondaryChanged = d->secondary != secondary;
    d->secondary = secondary;
    if (secondaryChanged) {
        // Comments take the secondary colour: their layouts are made again.
        d->roleFormats[size_t(CodeTokenRole::Comment)].setForeground(secondary);
        d->cache.clear();
    }
    viewport()->update();
}

void CodeTextSurface::setWrapsLongLines(bool wraps)
{
    if (d->wraps == wraps)
        return;
    d->wraps = wraps;
    d->dropLayouts();
    d->firstLine = 0;
    horizontalScrollBar()->setValue(0);
    d->updateScrollBars();
    d->ensureVisible(d->caret, d->upstream);
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setShowsInvisibles(bool shows)
{
    if (d->invisibles == shows)
        return;
    d->invisibles = shows;
    d->dropLayouts();
    d->updateScrollBars();
    viewport()->update();
}

void CodeTextSurface::setShowsLineNumbers(bool shows)
{
    if (d->lineNumbers == shows)
        return;
    d->lineNumbers = shows;
    if (d->wraps)
        d->dropLayouts();
    d->updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void CodeTextSurface::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    viewport()->update();
}

bool CodeTextSurface::isReadOnly() const
{
    return d->readOnly;
}

void CodeTextSurface::setTokens(const QList<CodeSyntaxToken> &tokens, bool dark)
{
    d->tokens.clear();
    d->tokenReach.clear();
    d->tokens.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (tokens[i].length > 0 && tokens[i].location >= 0)
            d->tokens.append({tokens[i].location, tokens[i].location + tokens[i].length, i, tokens[i].role});
    std::stable_sort(d->tokens.begin(), d->tokens.end(),
                     [](const State::Token &a, const State::Token &b) { return a.location < b.location; });
    d->tokenReach.reserve(d->tokens.size());
    qsizetype reach = 0;
    for (const State::Token &t : std::as_const(d->tokens))
        d->tokenReach.append(reach = std::max(reach, t.end));
    for (size_t role = 0; role < d->roleFormats.size(); ++role) {
        QTextCharFormat format;
        const auto rgb = codeTokenRoleColor(CodeTokenRole(role), dark);
        format.setForeground(rgb ? QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2])) : d->secondary);
        d->roleFormats[role] = format;
    }
    d->cache.clear();
    viewport()->update();
}

void CodeTextSurface::setFindMatches(const QList<TextRange> &matches)
{
    d->matches = matches;
    viewport()->update();
}

QList<TextRange> CodeTextSurface::visibleFindMatches() const
{
    QList<TextRange> shown;
    if (d->matches.isEmpty() || !d->mirror)
        return shown;
    const TextRange visible = visibleRange();
    const qsizetype from = visible.location;
    const qsizetype to = visible.end();
    // Matches do not overlap: only the one before the first in view can reach into it.
    auto it = std::lower_bound(d->matches.cbegin(), d->matches.cend(), from,
                               [](const TextRange &m, qsizetype offset) { return m.location < offset; });
    if (it != d->matches.cbegin())
        --it;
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
    d->anchor = d->clampOffset(anchor);
    d->caret = d->clampOffset(caret);
    d->upstream = false;
    d->goalX.reset();
    d->ensureVisible(d->caret, false);
    d->restartBlink();
    d->updateInputMethod();
    viewport()->update();
}

void CodeTextSurface::ensureVisible(qsizetype offset)
{
    d->ensureVisible(d->clampOffset(offset), false);
}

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
    if (!d->lineNumbers || !d->mirror)
        return labels;
    const QList<qsizetype> &lines = d->mirror->lines().starts;
    for (const State::Placed &p : d->placed()) {
        if (!d->startsLine(p.row) || (p.row == d->firstRow() && d->firstLine > 0 && p.layout->lineCount() > 1))
            continue;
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

QRect CodeTextSurface::caretRect(qsizetype offset) const
{
    if (!d->mirror)
        return {};
    offset = d->clampOffset(offset);
    const bool up = offset == d->caret && d->upstream;
    for (const State::Placed &p : d->placed()) {
        if (offset < p.start || offset > p.start + p.length)
            continue;
        const State::Visual v = d->visualOf(offset, up);
        if (v.row != p.row)
            continue;
        const QTextLine line = p.layout->lineAt(v.line);
        const qreal x = d->textLeft() + line.cursorToX(int(v.position));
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
    return d->cache.size();
}

qint64 CodeTextSurface::laidOutUnits()
{
    return surfacerows::s_laidOutUnits;
}

// ---- Events ---------------------------------------------------------------------------------

void CodeTextSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), surfacerows::opaque(d->background));
    if (!d->mirror)
        return;
    const qreal gutter = d->gutter();
    const QRectF area(gutter, 0, viewport()->width() - gutter, viewport()->height());
    const QList<State::Placed> rows = d->placed();
    const TextRange selection = d->selection();
    const QColor highlight = surfacerows::opaque(palette().color(QPalette::Highlight));
    QTextCharFormat selected;
    selected.setBackground(highlight);
    selected.setForeground(palette().color(QPalette::HighlightedText));
    const QColor yellow = QColor::fromRgbF(1, 1, 0, 0.3f);
    const QList<TextRange> matches = visibleFindMatches();
    const bool caretVisible = d->caretShown && hasFocus() && !(d->readOnly && selection.length > 0);
    const qreal left = d->textLeft();
    const qreal space = QFontMetricsF(d->font).horizontalAdvance(u' ');

    painter.setClipRect(area);
    painter.setPen(d->foreground);
    for (const State::Placed &p : rows) {
        const qsizetype end = p.start + p.length;
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selection.location, p.start);
        const qsizetype to = std::min(selection.end(), end);
        if (to > from)
            selections.append({int(from - p.start), int(to - from), selected});
        const QPointF origin(left, p.top);
        p.layout->draw(&painter, origin, selections, area);
        const QTextLine last = p.layout->lineAt(p.layout->lineCount() - 1);
        // A selected line break shows as a space's width of highlight after the line.
        if (selection.location <= end && selection.end() > end && p.row + 1 < d->rowCount() && d->startsLine(p.row + 1))
            painter.fillRect(QRectF(left + last.cursorToX(int(p.length)), p.top + last.y(), space, last.height()), highlight);
        for (const TextRange &m : matches) {
            const qsizetype a = std::max(m.location, p.start) - p.start;
            const qsizetype b = std::min(m.end(), end) - p.start;
            if (a >= b)
                continue;
            for (int i = 0; i < p.layout->lineCount(); ++i) {
                const QTextLine line = p.layout->lineAt(i);
                const qsizetype la = std::max<qsizetype>(a, line.textStart());
                const qsizetype lb = std::min<qsizetype>(b, line.textStart() + line.textLength());
                if (la >= lb)
                    continue;
                const qreal x1 = line.cursorToX(int(la));
                const qreal x2 = line.cursorToX(int(lb));
                painter.fillRect(QRectF(left + std::min(x1, x2), p.top + line.y(), std::abs(x2 - x1), line.height()), yellow);
            }
        }
        if (caretVisible)
            if (const auto rect = d->caretIn(p))
                painter.fillRect(*rect, d->foreground);
    }
    // Text being composed shows over the row at the caret until the input method commits it.
    if (!d->preedit.isEmpty()) {
        if (const QRect at = caretRect(d->caret); !at.isEmpty()) {
            const QFontMetricsF metrics(d->font);
            const QRectF box(at.left(), at.top(), metrics.horizontalAdvance(d->preedit) + 1, at.height());
            painter.fillRect(box, surfacerows::opaque(d->background));
            painter.setFont(d->font);
            painter.setPen(d->foreground);
            painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), d->preedit);
            painter.drawLine(QPointF(box.left(), box.bottom() - 0.5), QPointF(box.right(), box.bottom() - 0.5));
        }
    }
    painter.setClipping(false);

    if (gutter > 0) {
        painter.fillRect(QRectF(0, 0, gutter, viewport()->height()), surfacerows::opaque(palette().color(QPalette::Button)));
        painter.setFont(d->gutterFont());
        painter.setPen(d->secondary);
        const QFontMetricsF metrics(painter.font());
        for (const CodeLineNumberLabel &label : lineNumberLabels()) {
            const QString number = QString::number(label.number);
            const qreal x = gutter - metrics.horizontalAdvance(number) - 9;
            painter.drawText(QPointF(x, label.y + metrics.ascent()), number);
        }
    }
}

void CodeTextSurface::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (d->wraps)
        d->dropLayouts();
    d->updateScrollBars();
    emit viewChanged();
}

void CodeTextSurface::scrollContentsBy(int dx, int dy)
{
    if (dy != 0 && !d->keepsFirstLine)
        d->firstLine = 0;
    if (dy != 0)
        d->updatePageStep();
    Q_UNUSED(dx);
    viewport()->update();
    emit viewChanged();
}

bool CodeTextSurface::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool overrideOnly = event->type() == QEvent::ShortcutOverride;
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
                if (!plainMove)
                    break;
                key->accept();
                return true;
            default:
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
    if (!d->mirror || d->rowCount() == 0) {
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
        if (!shift && !ctrl && selection.length > 0)
            d->setCaret(selection.location, false, false);
        else
            d->setCaret(d->previousPosition(d->caret, mode), false, shift);
        break;
    case Qt::Key_Right:
        if (!shift && !ctrl && selection.length > 0)
            d->setCaret(selection.end(), false, false);
        else
            d->setCaret(d->nextPosition(d->caret, mode), false, shift);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        d->moveVertically(event->key() == Qt::Key_Up ? -1 : 1, shift);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl)
            d->setCaret(event->key() == Qt::Key_Home ? 0 : d->text().size(), false, shift);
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
            const qsizetype from = d->previousPosition(d->caret, mode);
            d->requestEdit({from, d->caret - from}, {});
        }
        break;
    case Qt::Key_Delete:
        if (selection.length > 0)
            d->requestEdit(selection, {});
        else {
            const qsizetype to = d->nextPosition(d->caret, mode);
            d->requestEdit({d->caret, to - d->caret}, {});
        }
        break;
    default: {
        if (surfacerows::typesText(event)) {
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
    if (!d->mirror)
        return;
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        emit middleClicked(offsetAt(point));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool triple = d->sinceDoubleClick.isValid()
        && d->sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
        && (point - d->doubleClickPoint).manhattanLength() < QApplication::startDragDistance();
    d->sinceDoubleClick.invalidate();
    const auto [offset, up] = d->hit(point);
    if (triple) {
        d->selectLineAt(offset);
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
    if (!d->mirror || event->button() != Qt::LeftButton) {
        if (event->button() == Qt::MiddleButton)
            mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const TextRange word = d->wordAt(d->hit(point).first);
    d->anchor = word.location;
    d->setCaret(word.end(), false, true);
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
    switch (query) {
    case Qt::ImEnabled:
        return d->editable();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
    case Qt::ImCursorRectangle:
        return QRectF(caretRect(d->caret).translated(viewport()->pos()));
    default:
        break;
    }
    if (!d->mirror || d->rowCount() == 0)
        return QAbstractScrollArea::inputMethodQuery(query);
    const qsizetype row = d->rowOf(d->caret);
    const qsizetype start = d->rowStart(row);
    const qsizetype length = d->rowLength(row);
    switch (query) {
    case Qt::ImSurroundingText:
        return QStringView(d->text()).mid(start, length).toString();
    case Qt::ImCursorPosition:
        return int(std::clamp<qsizetype>(d->caret - start, 0, length));
    case Qt::ImAnchorPosition:
        return int(std::clamp<qsizetype>(d->anchor - start, 0, length));
    case Qt::ImCurrentSelection: {
        const TextRange s = d->selection();
        const qsizetype from = std::clamp(s.location, start, start + length);
        const qsizetype to = std::clamp(s.end(), start, start + length);
        return QStringView(d->text()).mid(from, to - from).toString();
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
    d->preedit.clear();
    d->blink.stop();
    viewport()->update();
}

void CodeTextSurface::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == d->blink.timerId()) {
        d->caretShown = !d->caretShown;
        if (const QRect rect = caretRect(d->caret); !rect.isEmpty())
            viewport()->update(rect.adjusted(-1, 0, 1, 0));
        return;
    }
    if (event->timerId() == d->autoScroll.timerId()) {
        const int y = d->dragPoint.y();
        const int height = viewport()->height();
        if (!d->dragging || (y >= 0 && y < height)) {
            d->autoScroll.stop();
            return;
        }
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + (y < 0 ? -1 : 1));
        const auto [offset, up] = d->hit(QPoint(d->dragPoint.x(), std::clamp(y, 0, height - 1)));
        d->setCaret(offset, up, true);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

} // namespace vanto
