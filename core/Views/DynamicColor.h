#pragma once

#include <QColor>

class QWidget;

namespace vanto {

// A colour with a dark and a bright variant, chosen when it is painted: the token itself holds
// no state, so one colour draws dark in a dark window and bright in a bright one. A plain
// QColor converts to a colour with the same value in both variants.
struct DynamicColor {
    DynamicColor() = default;
    DynamicColor(const QColor &both)
        : dark(both)
        , bright(both)
    {
    }
    DynamicColor(const QColor &dark, const QColor &bright)
        : dark(dark)
        , bright(bright)
    {
    }

    QColor dark;
    QColor bright;

    QColor resolved(bool isDark) const { return isDark ? dark : bright; }
    // The variant for the appearance in force where the widget paints (ViewAppearance).
    QColor resolved(const QWidget *widget) const;

    friend bool operator==(const DynamicColor &, const DynamicColor &) = default;
};

} // namespace vanto
