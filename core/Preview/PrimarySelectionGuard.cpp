/*
 * Filters a text view's events and carries out the selecting gestures itself, by moving the text
 * cursor, so that the view's own handlers for them do not run. Key presses are caught on the view
 * and mouse events on its viewport; a handler that returns true has consumed the event, and false
 * lets the view have it. Presses and double clicks leave state that a later event reads: the timer
 * and position make the next press a triple click, and the cursor kept at a press helps the
 * release recognise a click inside the selection.
 */
#include "core/Preview/PrimarySelectionGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <array>

namespace vanto {

namespace {

struct SelectionMove {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    // Page moves go by the lines that fit in the view.
    bool page = false;
};

// keyPress takes the first entry whose key matches. The page entries reuse Down and Up, with the
// number of lines worked out at the time of the key press.
const std::array<SelectionMove, 14> selectionMoves{{
    {QKeySequence::SelectNextChar, QTextCursor::Right},
    {QKeySequence::SelectPreviousChar, QTextCursor::Left},
    {QKeySequence::SelectNextWord, QTextCursor::WordRight},
    {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft},
    {QKeySequence::SelectNextLine, QTextCursor::Down},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine},
    {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock},
    {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End},
    {QKeySequence::SelectNextPage, QTextCursor::Down, true},
    {QKeySequence::SelectPreviousPage, QTextCursor::Up, true},
}};

} // namespace

PrimarySelectionGuard *PrimarySelectionGuard::install(QTextEdit *view)
{
    return new PrimarySelectionGuard(view, view, nullptr);
}

PrimarySelectionGuard *PrimarySelectionGuard::install(QPlainTextEdit *view)
{
    return new PrimarySelectionGuard(view, nullptr, view);
}

// Exactly one of textEdit and plainEdit is set, and it is the same widget as view. The accessors
// below test m_textEdit and otherwise use m_plainEdit unchecked, so passing null for both would
// crash them.
PrimarySelectionGuard::PrimarySelectionGuard(QAbstractScrollArea *view, QTextEdit *textEdit, QPlainTextEdit *plainEdit)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_textEdit(textEdit)
    , m_plainEdit(plainEdit)
{
    // Installed last, so it sees the events before the view's own viewport filter.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

QTextCursor PrimarySelectionGuard::cursor() const
{
    return m_textEdit ? m_textEdit->textCursor() : m_plainEdit->textCursor();
}

void PrimarySelectionGuard::setCursor(const QTextCursor &cursor)
{
    // Setting the cursor never touches the clipboard.
    if (m_textEdit)
        m_textEdit->setTextCursor(cursor);
    else
        m_plainEdit->setTextCursor(cursor);
}

QTextCursor PrimarySelectionGuard::cursorAt(const QPoint &viewportPosition) const
{
    return m_textEdit ? m_textEdit->cursorForPosition(viewportPosition)
                      : m_plainEdit->cursorForPosition(viewportPosition);
}

Qt::TextInteractionFlags PrimarySelectionGuard::flags() const
{
    return m_textEdit ? m_textEdit->textInteractionFlags() : m_plainEdit->textInteractionFlags();
}

void PrimarySelectionGuard::setFlags(Qt::TextInteractionFlags flags)
{
    if (m_textEdit)
        m_textEdit->setTextInteractionFlags(flags);
    else
        m_plainEdit->setTextInteractionFlags(flags);
}

bool PrimarySelectionGuard::eventFilter(QObject *watched, QEvent *event)
{
    // mouseRelease sends its event through this filter a second time. It has to pass here to reach
    // the view, or it would enter mouseRelease again without end.
    if (m_redelivering)
        return false;
    if (watched == m_view) {
        if (event->type() == QEvent::KeyPress)
            return keyPress(static_cast<QKeyEvent *>(event));
        return false;
    }
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClick(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease(watched, static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

bool PrimarySelectionGuard::keyPress(QKeyEvent *event)
{
    const Qt::TextInteractionFlags interaction = flags();
    // Handled before the interaction flags are looked at, so Select All works even where keyboard
    // selection is off.
    if (event->matches(QKeySequence::SelectAll)) {
        if (m_textEdit)
            m_textEdit->selectAll();
        else
            m_plainEdit->selectAll();
        event->accept();
        return true;
    }
    if (interaction & Qt::TextEditable) {
        // Qt's own undo and redo may leave a selection, which it would then publish.
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            const bool undo = event->matches(QKeySequence::Undo);
            if (m_textEdit)
                undo ? m_textEdit->undo() : m_textEdit->redo();
            else
                undo ? m_plainEdit->undo() : m_plainEdit->redo();
            event->accept();
            return true;
        }
    }
    if (!(interaction & (Qt::TextSelectableByKeyboard | Qt::TextEditable)))
        return false;
    for (const SelectionMove &move : selectionMoves) {
        if (!event->matches(move.key))
            continue;
        QTextCursor moved = cursor();
        int steps = 1;
        // A viewport 410 pixels high with a line spacing of 20 moves 20 lines. The lower bounds
        // keep the divisor above zero and move at least one line in a view shorter than that.
        if (move.page) {
            const int lineHeight = std::max(1, m_view->fontMetrics().lineSpacing());
            steps = std::max(1, m_view->viewport()->height() / lineHeight);
        }
        // Keeping the anchor makes the move extend or shrink the present selection instead of
        // starting a new one.
        moved.movePosition(move.operation, QTextCursor::KeepAnchor, steps);
        setCursor(moved);
        if (m_textEdit)
            m_textEdit->ensureCursorVisible();
        else
            m_plainEdit->ensureCursorVisible();
        // Consumed even when the cursor could not move, as at the end of the document; otherwise
        // the view would run its own selection move.
        event->accept();
        return true;
    }
    return false;
}

bool PrimarySelectionGuard::mousePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !(flags() & Qt::TextSelectableByMouse))
        return false;
    const QPoint position = event->position().toPoint();
    // The time runs from the double click, not from the first click. With an interval of 400 ms
    // and a drag distance of 10, a press 150 ms later, 3 pixels right and 4 down, counts: 3 + 4 is
    // below 10.
    const bool tripleClick = m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (position - m_doubleClickPosition).manhattanLength() < QApplication::startDragDistance();
    // One double click serves one press only, so a fourth click is an ordinary press again.
    m_sinceDoubleClick.invalidate();
    if (tripleClick) {
        QTextCursor block = cursorAt(position);
        block.movePosition(QTextCursor::StartOfBlock);
        block.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Takes in the block's separator too: in "ab", "cd" a triple click on the first block
        // selects 0 to 3. In the last block this move fails and the selection ends with the text.
        block.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        setCursor(block);
        event->accept();
        return true;
    }
    const QTextCursor current = cursor();
    const int hit = cursorAt(position).position();
    // Compared on release. QTextCursor's == looks at the position alone, which is why the anchors
    // are compared there as well.
    m_cursorAtPress = current;
    m_pressMayDrag = current.hasSelection() && event->modifiers() == Qt::NoModifier
        && hit >= current.selectionStart() && hit <= current.selectionEnd();
    return false;
}

bool PrimarySelectionGuard::mouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !(flags() & Qt::TextSelectableByMouse))
        return false;
    const QPoint position = event->position().toPoint();
    QTextCursor word = cursorAt(position);
    // A block's length counts its separator, so an empty block has length 1 and gets a plain
    // cursor without a selection.
    if (word.block().length() > 1)
        word.select(QTextCursor::WordUnderCursor);
    setCursor(word);
    m_sinceDoubleClick.start();
    m_doubleClickPosition = position;
    event->accept();
    return true;
}

bool PrimarySelectionGuard::mouseRelease(QObject *viewport, QMouseEvent *event)
{
    const QTextCursor selected = cursor();
    if (!selected.hasSelection())
        return false;
    // Released in place after a press inside the selection: Qt clears it and publishes nothing.
    if (m_pressMayDrag && selected == m_cursorAtPress && selected.anchor() == m_cursorAtPress.anchor())
        return false;

    // Qt publishes whatever is selected when the button comes up: set the selection aside for the
    // release, and links aside too (a drag that selects never follows a link).
    QTextCursor collapsed = selected;
    // Clearing keeps the position and drops the anchor: anchor 3 and position 8 become a bare
    // cursor at 8. The copy in `selected` still has both ends and their direction.
    collapsed.clearSelection();
    const Qt::TextInteractionFlags interaction = flags();
    setCursor(collapsed);
    setFlags(interaction & ~Qt::TextInteractionFlags(Qt::LinksAccessibleByMouse));
    m_redelivering = true;
    QCoreApplication::sendEvent(viewport, event);
    m_redelivering = false;
    setFlags(interaction);
    // The selection comes back only if the release left the cursor where it was put; a cursor that
    // the view moved, or a selection it made, stands.
    const QTextCursor after = cursor();
    if (!after.hasSelection() && after.position() == collapsed.position())
        setCursor(selected);
    // The view has already had this release, so passing it on would deliver it twice.
    return true;
}

} // namespace vanto
