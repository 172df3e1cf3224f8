#pragma once

#include "core/TextEditor/CodeTextRows.h"
#include "core/TextEditor/CodeTextSurface.h"

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QPoint>
#include <QRectF>

#include <memory>
#include <optional>
#include <utility>

namespace vanto {

// What a CodeTextSurface keeps and how it places its rows, moves its caret and scrolls: the
// widget's own half, beside the rows (CodeTextRows) it shows. Only the surface includes this.
struct CodeTextSurface::State {
    explicit State(CodeTextSurface *surface);

    CodeTextSurface *q;
    CodeTextRows rows;

    QColor foreground;
    QColor background;
    QColor secondary;
    bool wraps = false;
    bool lineNumbers = true;
    bool readOnly = false;
    QList<TextRange> matches;

    qsizetype anchor = 0;
    qsizetype caret = 0;
    // A caret at the end of a wrapped line or a display segment shows there, not at the start of
    // the next one.
    bool upstream = false;
    std::optional<qreal> goalX;
    int firstLine = 0; // the first visual line shown of the first row
    bool keepsFirstLine = false;
    QString preedit;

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

    bool editable() const { return rows.mirror() && !readOnly; }
    // The row's layout, wrapped at the width the viewport leaves now.
    std::shared_ptr<QTextLayout> layout(qsizetype row);

    qreal textWidth() const;
    qreal gutter() const;
    qreal pointSize() const;
    QFont gutterFont() const;
    qreal textLeft() const;
    qsizetype firstRow() const;
    // The rows in view, top to bottom.
    QList<Placed> placed() const;
    Visual visualOf(qsizetype offset, bool up);
    // True when a caret at the end of this visual line would otherwise show at the next one's start.
    bool endsBeforeNext(qsizetype row, int line, qsizetype position);
    void setCaret(qsizetype offset, bool up, bool extend, bool keepGoal = false);
    void moveVertically(qsizetype lines, bool extend);
    void moveToLineEdge(bool end, bool extend);
    void movePage(int direction, bool extend);
    void setTop(qsizetype row, int line);
    void ensureVisible(qsizetype offset, bool up);
    void updateHorizontalRange();
    void updateScrollBars();
    void updatePageStep();
    void updateInputMethod();
    void restartBlink();
    // The caret's x and line in a placed row, when the caret shows in it.
    std::optional<QRectF> caretIn(const Placed &p);
    // The offset under a viewport point, and whether it shows at a line's end.
    std::pair<qsizetype, bool> hit(QPoint point);
    void requestEdit(TextRange range, const QString &replacement);
    TextRange selection() const;
};

} // namespace vanto
