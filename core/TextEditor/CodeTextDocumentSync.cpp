#include "core/TextEditor/CodeTextDocumentSync.h"

#include "core/TextEditor/CodeTextMirror.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace vanto::CodeTextDocumentSync {

bool writeDifference(QTextDocument &document, const CodeTextMirror &mirror, std::pair<int, int> window)
{
    // Only the part that differs is written back, so the rest keeps its layout and colours. The
    // comparison keeps to the window (positions in the document as it is): past it the document
    // and the text agree, shifted by the difference of their lengths.
    const int oldLength = int(mirror.documentLength());
    const int newLength = document.characterCount() - 1;
    const int shift = newLength - oldLength;
    int start = std::clamp(window.first - 2, 0, std::min(oldLength, newLength));
    const int windowEnd = int(std::min<qint64>(qint64(window.second) + 2, newLength));
    while (start < oldLength && start < newLength && start < windowEnd
           && mirror.documentChar(start) == document.characterAt(start))
        ++start;
    int newEnd = std::max(windowEnd, start + std::max(shift, 0));
    int oldEnd = newEnd - shift;
    if (newEnd > newLength || oldEnd > oldLength || oldEnd < start) {
        newEnd = newLength;
        oldEnd = oldLength;
    }
    while (oldEnd > start && newEnd > start && mirror.documentChar(oldEnd - 1) == document.characterAt(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    if (start != oldEnd || start != newEnd) {
        QString missing;
        missing.reserve(oldEnd - start);
        for (int i = start; i < oldEnd; ++i)
            missing.append(mirror.documentChar(i));
        QTextCursor cursor(&document);
        cursor.setPosition(start);
        cursor.setPosition(newEnd, QTextCursor::KeepAnchor);
        cursor.insertText(missing);
    }
    // A window that missed part of the difference leaves the lengths apart.
    return mirror.documentLength() == document.characterCount() - 1;
}

} // namespace vanto::CodeTextDocumentSync
