#include "core/TextEditor/CodeTextView.h"

#include "core/Preview/GraphemeClusters.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace vanto {

// Text in and out of the view: copy, cut and paste through the session, and what a drag
// carries and a drop inserts, always the session's text for the offsets concerned.

void CodeTextView::output(bool cut)
{
    if (!m_session)
        return;
    const auto snapshot = m_session->snapshot(true);
    if (!snapshot || !m_copyOutput)
        return;
    const TextRange selection = m_session->selection();
    QPointer<CodeTextView> self(this);
    QPointer<TextEditorSession> session(m_session);
    const QUuid revision = snapshot->revision;
    m_copyOutput(*snapshot, [self, session, revision, selection, cut](bool copied) {
        if (!cut || !copied || !self || !session || session->revision() != revision)
            return;
        // A cut whose copy succeeded removes the selection even if the view became read-only.
        const bool force = self->m_forceEditable;
        self->m_forceEditable = true;
        session->edit(selection, QString());
        self->m_forceEditable = force;
    });
}

void CodeTextView::pasteFromOwner()
{
    if (!isEditable() || !m_pasteInput)
        return;
    const std::optional<QString> text = m_pasteInput();
    if (text && m_session)
        m_session->edit(selectedRange(), *text);
}

QMimeData *CodeTextView::createMimeDataFromSelection() const
{
    const TextRange selected = selectedRange();
    // Whole characters, as the session copies them.
    const auto range = GraphemeClusters::composedRange(text(), {selected.location, selected.length});
    auto *data = new QMimeData;
    data->setText(text().mid(range.location, range.length));
    return data;
}

bool CodeTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return !m_takingDrop && isEditable() && source && source->hasText();
}

void CodeTextView::insertFromMimeData(const QMimeData *source)
{
    // Dropped text enters as it is, line endings included.
    if (canInsertFromMimeData(source))
        m_session->edit(selectedRange(), source->text());
}

void CodeTextView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!canInsertFromMimeData(data)) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    // Taken at the offsets before anything changes. Qt would remove a moved selection from the
    // document and insert at a position counted in the document it left behind, which no longer
    // matches the text where the removal crossed a display break.
    const qsizetype offset = sessionOffset(cursorForPosition(event->position().toPoint()).position());
    const bool moves = event->source() == viewport() && event->dropAction() == Qt::MoveAction;
    const QString dropped = data->text();
    // Qt's own handling still ends its drag scrolling; it inserts nothing meanwhile.
    m_takingDrop = true;
    QPlainTextEdit::dropEvent(event);
    m_takingDrop = false;
    if (moves)
        moveSelectionTo(offset);
    else
        m_session->edit({offset, 0}, dropped);
    event->acceptProposedAction();
}

void CodeTextView::moveSelectionTo(qsizetype offset)
{
    const TextRange selected = selectedRange();
    const auto range = GraphemeClusters::composedRange(text(), {selected.location, selected.length});
    const qsizetype end = range.location + range.length;
    if (range.length == 0 || (offset >= range.location && offset <= end)) {
        setSelectedRange({offset, 0});
        return reportSelection();
    }
    // One edit over the stretch between the selection and the drop: one undo step.
    const QString moved = text().mid(range.location, range.length);
    if (offset > end) {
        m_session->edit({range.location, offset - range.location}, text().mid(end, offset - end) + moved);
        return;
    }
    m_session->edit({offset, end - offset}, moved + text().mid(offset, range.location - offset));
    setSelectedRange({offset + moved.size(), 0});
    reportSelection();
}

} // namespace vanto
