#pragma once

#include "core/TextEditor/TextEditorSession.h"

#include <functional>

class QKeyEvent;
class QPlainTextEdit;

namespace vanto {

class CodeTextMirror;

namespace CodeSegmentKeys {

// The keys that Qt would apply per block and so stop at a display break as if it were text:
// Home and End without wrapping go to the ends of the whole line, Left and Right step over a
// break and the character beyond it, Backspace and Delete beside a break `remove` the character
// on its other side. True when the key was taken.
bool handle(QPlainTextEdit &view, const CodeTextMirror &mirror, QKeyEvent *event,
            const std::function<void(TextRange)> &remove);

} // namespace CodeSegmentKeys
} // namespace vanto
