#pragma once

#include <QKeySequence>
#include <QString>

namespace vanto::ShortcutHint {

// The keys of a shortcut as Qt's menus show them here: "Ctrl+C", "Alt+P", "Ctrl+Shift+Z".
QString keys(const QKeySequence &sequence);

// The hint written after a label: " (Ctrl+C)"; empty for an empty sequence.
QString hint(const QKeySequence &sequence);

// The label followed by its hint.
QString withHint(const QString &label, const QKeySequence &sequence);

} // namespace vanto::ShortcutHint
