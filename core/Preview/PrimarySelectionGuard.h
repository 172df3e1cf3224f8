#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTextCursor>

class QAbstractScrollArea;
class QKeyEvent;
class QMouseEvent;
class QPlainTextEdit;
class QTextEdit;

namespace vanto {

// Keeps a text view's selection out of X11's PRIMARY selection. Qt hands every mouse or keyboard
// selection to PRIMARY, where any client can read it: for a view of item or file content that
// would give revealed hidden text away. Selecting, and copying with Ctrl+C or the context menu,
// work as before.
//
// Install it once on a QTextEdit (or QTextBrowser) or QPlainTextEdit; it lives as the view's child.
// It takes over the gestures that would publish: double and triple clicks, Select All and the
// keyboard's selection moves, undo and redo; a mouse release runs with the selection set aside.
class PrimarySelectionGuard : public QObject {
    Q_OBJECT
public:
    static PrimarySelectionGuard *install(QTextEdit *view);
    static PrimarySelectionGuard *install(QPlainTextEdit *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PrimarySelectionGuard(QAbstractScrollArea *view, QTextEdit *textEdit, QPlainTextEdit *plainEdit);

    QTextCursor cursor() const;
    void setCursor(const QTextCursor &cursor);
    QTextCursor cursorAt(const QPoint &viewportPosition) const;
    Qt::TextInteractionFlags flags() const;
    void setFlags(Qt::TextInteractionFlags flags);

    bool keyPress(QKeyEvent *event);
    bool mousePress(QMouseEvent *event);
    bool mouseDoubleClick(QMouseEvent *event);
    bool mouseRelease(QObject *viewport, QMouseEvent *event);

    QAbstractScrollArea *m_view;
    // Kept apart: events reach the filter while the view is being destroyed.
    QObject *m_viewport;
    QTextEdit *m_textEdit;
    QPlainTextEdit *m_plainEdit;
    bool m_redelivering = false;
    // A press inside the selection may start a drag; released in place, Qt clears the selection
    // without publishing it.
    bool m_pressMayDrag = false;
    QTextCursor m_cursorAtPress;
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPosition;
};

} // namespace vanto
