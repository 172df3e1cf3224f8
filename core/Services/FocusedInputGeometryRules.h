#pragma once

#include "core/Services/FocusedInputLocatorTypes.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace vanto {

// Plausibility limits of carets and fields, and the conversion of accessibility rectangles
// (y down from the primary screen's top) to screen rectangles (y up from its bottom).
namespace FocusedInputGeometryRules {

inline constexpr double maxCaretHeight = 200;
inline constexpr double maxCaretWidth = 200;
inline constexpr double caretTolerance = 8;
inline constexpr double maxGenericEditableHeight = 300;

bool isUsableField(const QRectF &rect);
bool isPlausibleCaret(const QRectF &rect, const QList<QRectF> &containers);
std::optional<QRectF> clip(const QRectF &rect, const std::optional<QRectF> &visible);
std::optional<QRectF> screenRect(const QRectF &rect, FocusedInputSource source, const FocusedInputDesktop &desktop);

} // namespace FocusedInputGeometryRules

} // namespace vanto
