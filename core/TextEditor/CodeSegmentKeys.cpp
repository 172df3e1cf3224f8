/*
 * Handles caret and deletion keys in a document with display breaks, which split a line into
 * blocks without being part of the mirrored text. The mirror turns the caret's document position
 * into a text offset where the target depends on the text. Moves set the view's cursor, while a
 * deletion is handed to the caller's function as a text range. When the result is false, neither
 * the event nor the view has been changed, so the view can handle the key itself.
 */
#include "core/TextEditor/CodeSegmentKeys.h"

#include "core/TextEditor/CodeTextMirror.h"
#include "core/Preview/TextLineEnds.h"
#include "core/Preview/GraphemeClusters.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>

namespace vanto::CodeSegmentKeys {

bool handle(QPlainTextEdit &view, const CodeTextMirror &mirror, QKeyEvent *event, const std::function<void(TextRange)> &remove)
{
    if (mirror.displayBreaks().isEmpty())
        return false;
    // Keypad and group-switch flags do not change what these keys mean. Any modifier left besides
    // Shift, such as Control for word moves, declines the key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if ((modifiers & ~Qt::ShiftModifier) != Qt::NoModifier)
        return false;
    const auto mode = modifiers == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    QTextCursor cursor = view.textCursor();
    const int position = cursor.position();
    const bool breakBefore = mirror.isDisplayBreakBefore(position);
    const bool breakAfter = mirror.isDisplayBreakBefore(position + 1);
    const QString &text = mirror.text();
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Without wrapping, Home and End go to the ends of the whole line, not of its segment.
        if (view.lineWrapMode() != QPlainTextEdit::NoWrap)
            return false;
        const QList<qsizetype> &starts = mirror.lines().starts;
        const qsizetype offset = mirror.offsetOf(position);
        // The first line start beyond the caret, so the one before it opens the caret's line: with
        // starts 0, 10, 20 and offset 10 this is 20, and the line starts at 10.
        auto line = std::upper_bound(starts.cbegin(), starts.cend(), offset);
        qsizetype target = *(line - 1);
        if (event->key() == Qt::Key_End) {
            target = line == starts.cend() ? text.size() : *line;
            // Stops End before the line's CR LF, not after it; on an empty line the bound holds
            // the target at the line's start.
            while (target > *(line - 1) && TextLineEnds::endsLine(text[target - 1]))
                --target;
        }
        cursor.setPosition(mirror.documentPosition(target), mode);
        view.setTextCursor(cursor);
        view.ensureCursorVisible();
        event->accept();
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event->key() == Qt::Key_Right;
        // An arrow without Shift collapses a selection, which is left to the view.
        if (cursor.hasSelection() && mode == QTextCursor::MoveAnchor)
            return false;
        if (!(right ? breakAfter : breakBefore))
            return false;
        // Over the break and the character beyond it in one step.
        cursor.movePosition(right ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter, mode, 2);
        view.setTextCursor(cursor);
        event->accept();
        return true;
    }
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        const bool forward = event->key() == Qt::Key_Delete;
        if (view.isReadOnly() || cursor.hasSelection() || !(forward ? breakAfter : breakBefore) || mode != QTextCursor::MoveAnchor)
            return false;
        // The character on the other side of the break goes, as one beside the caret would.
        const qsizetype offset = mirror.offsetOf(position);
        // Widens the one code unit beside the caret to its whole character, so that a surrogate
        // pair is not split.
        const GraphemeClusters::Range whole = GraphemeClusters::composedRange(
            text, forward ? GraphemeClusters::Range{offset, 1} : GraphemeClusters::Range{offset - 1, 1});
        remove({whole.location, whole.length});
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

} // namespace vanto::CodeSegmentKeys
