#pragma once

#include <QColor>

#include <algorithm>

namespace vanto {

// The colours and the font-size offset every preview view and both editors draw with.
struct PreviewStyle {
    QColor surface;    // background of raised strips (the header)
    QColor foreground; // primary text and symbols
    QColor secondary;  // hints, notices, file-state messages
    QColor border;     // hairlines; header buttons are backed by it at 50 %
    QColor accent;     // emphasis (the link symbol)
    double scale = 0;  // points added to every base font size (the user's text-size offset)

    // Sizes of controls that grow with the text grow only with a positive offset.
    double grown(double base) const { return base + std::max(scale, 0.0); }
    double text(double base) const { return base + scale; }

    friend bool operator==(const PreviewStyle &, const PreviewStyle &) = default;
};

} // namespace vanto
