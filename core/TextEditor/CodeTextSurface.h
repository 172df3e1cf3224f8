#pragma once

#include "core/TextEditor/CodeLineNumberLabel.h"
#include "core/TextEditor/CodeColourMap.h"
#include "core/TextEditor/TextEditorSession.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QList>

#include <functional>
#include <memory>

namespace vanto {

class CodeTextMirror;

// The editing surface of a long text. Qt's text document keeps a second copy of the text and
// a layout object for every block, several times the text's size; this surface paints the
// mirror's own text instead, row by row (a row is a line, or a display segment of a long line),
// and lays out only the rows in view. What it keeps beyond the mirror is one offset a row, the
// layouts of the rows on screen and the colours' map (half a byte a unit, shared with its owner).
//
// The caret, the selection, scrolling and the keys and mouse gestures that move them are its
// own. Edits are not: typing, Backspace, Delete and an input method's text are asked of the
// owner (editRequested), which edits the session and, once the mirror holds the new text,
// calls textChanged(). Keys the owner acts on (its shortcuts, Return, Tab) go to the key
// handler first. Offsets are UTF-16 offsets of the mirror's text. Main thread only.
class CodeTextSurface : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CodeTextSurface(QWidget *parent = nullptr);
    ~CodeTextSurface() override;

    // The text shown, kept by pointer: the mirror must outlive the surface or be replaced.
    // Resets the rows, the scroll position and the selection (to the caret at 0).
    void setMirror(const CodeTextMirror *mirror);
    // The mirror's text changed at `location` and after (its line starts and display breaks are
    // current): the rows are rebuilt, layouts from there on dropped, the selection kept within
    // the text.
    void textChanged(qsizetype location);

    void setTextFont(const QFont &font);
    // `secondary` draws the line numbers (and comments, through setColours).
    void setTextColors(const QColor &foreground, const QColor &background, const QColor &secondary);
    // Rows wrap at the viewport's width; otherwise they scroll sideways.
    void setWrapsLongLines(bool wraps);
    void setShowsInvisibles(bool shows);
    void setShowsLineNumbers(bool shows);
    // A read-only surface still moves its caret and selects; it asks for no edits.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // The text's syntax colours (kept shared with the caller); an empty map removes them.
    void setColours(const CodeColourMap &colours, bool dark);
    // The find matches in text order; those in the rows in view are painted.
    void setFindMatches(const QList<TextRange> &matches);
    // The matches painted now: those that share a character with the rows in view.
    QList<TextRange> visibleFindMatches() const;

    // The selection between the anchor and the caret.
    TextRange selectedRange() const;
    qsizetype anchor() const;
    qsizetype caret() const;
    // Sets both ends (kept within the text, never inside a surrogate pair or a CR LF), scrolls
    // the caret into view; emits nothing.
    void setSelection(qsizetype anchor, qsizetype caret);
    // Scrolls so that the row holding `offset` (and the offset, sideways) is in view.
    void ensureVisible(qsizetype offset);

    // The text of the rows in view, from the first row's start to the last row's end.
    TextRange visibleRange() const;
    // The numbers of the logical lines that start in the rows in view, beside their first row.
    QList<CodeLineNumberLabel> lineNumberLabels() const;
    // The width the line numbers take at the left of the viewport (0 when hidden).
    qreal gutterWidth() const;
    // The offset under a point of the viewport, and the caret's rectangle at an offset (in
    // viewport coordinates; empty when its row is not in view).
    qsizetype offsetAt(QPoint point) const;
    QRect caretRect(qsizetype offset) const;

    // Keys the owner acts on: true when it took the key. Called for every key press before the
    // surface's own handling, and with `overrideOnly` for shortcut overrides.
    using KeyHandler = std::function<bool(QKeyEvent *event, bool overrideOnly)>;
    void setKeyHandler(KeyHandler handler);

    // For tests and benchmarks: the row layouts kept now, and the code units laid out by every
    // surface so far.
    qsizetype cachedLayoutCount() const;
    static qint64 laidOutUnits();

signals:
    // The user moved the caret or changed the selection.
    void selectionChanged();
    // Typing, Backspace, Delete, or an input method's committed text: `range` is to be replaced
    // by `text`. The caret goes where the owner's edit leaves it (setSelection).
    void editRequested(TextRange range, const QString &text);
    // The middle button was pressed over `offset` (the owner pastes there).
    void middleClicked(qsizetype offset);
    // A context menu was asked for at a global position.
    void contextMenuRequested(QPoint globalPosition);
    // The rows in view changed (scrolling, resizing, a new text).
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace vanto
