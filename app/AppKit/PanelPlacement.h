#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace vanto {

// Where the history panel stands, in screen coordinates (points, origin at the bottom-left of
// the primary screen, y up): the screen it opens on, and its frame beside the focused input,
// in the corner, or below the menu-bar item.
namespace PanelPlacement {

inline constexpr double margin = 10;

// The screen the rectangle overlaps most, else the one holding the mouse, else none.
std::optional<qsizetype> screenIndex(const std::optional<QRectF> &rect, const QPointF &mouse,
                                     const QList<QRectF> &frames);
// The same, asking where the mouse is only when the rectangle chooses no screen: the question is
// a round trip to the display server.
std::optional<qsizetype> screenIndex(const std::optional<QRectF> &rect, const std::function<QPointF()> &mouseLocation,
                                     const QList<QRectF> &frames);
// Above the input when it fits, else below, else above; the bottom-right corner without an input.
QRectF frame(const QSizeF &size, const std::optional<QRectF> &input, const QRectF &visibleFrame);
// Centred below the menu-bar item.
QRectF frameBelow(const QSizeF &size, const QRectF &item, const QRectF &visibleFrame);

} // namespace PanelPlacement

} // namespace vanto
