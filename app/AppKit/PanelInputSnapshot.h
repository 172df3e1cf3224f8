#pragma once

#include "core/Services/FocusedInputLocatorTypes.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace vanto {

// An input rectangle measured at the start of an opening is used only while the screens are
// laid out as they were then; a display added, removed, moved or resized sends the panel to
// the corner instead.
namespace PanelInputSnapshot {

std::optional<QRectF> usableBounds(const std::optional<QRectF> &rect, const std::optional<FocusedInputDesktop> &captured,
                                   const std::optional<FocusedInputDesktop> &current);
// The same frames in any order, duplicates matching in number.
bool sameScreenFrames(const QList<QRectF> &a, const QList<QRectF> &b);

} // namespace PanelInputSnapshot

} // namespace vanto
