#pragma once

#include "core/Views/DynamicColor.h"

#include <QFont>

#include <optional>

namespace vanto {

// Colours and text size that the guidance views and the shortcut key caps take from their
// caller, so that they match the window they stand in.
struct ClipboardGuidanceStyle {
    ClipboardGuidanceStyle(DynamicColor primary, DynamicColor secondary, DynamicColor accent, DynamicColor surface,
                           DynamicColor border, double fontScaleOffset,
                           std::optional<DynamicColor> hoverAccent = std::nullopt);

    DynamicColor primary;   // titles
    DynamicColor secondary; // body text, the empty state's icon, the tip's progress
    DynamicColor accent;    // the tip's icon, its skip and next buttons
    DynamicColor hoverAccent;
    DynamicColor surface;   // the tip card's background
    DynamicColor border;    // the tip card's outline
    // Points added to every font size (the text-size setting's offset).
    double fontScaleOffset = 0;

    // The system font at `size` plus the offset, in points (one point is one device-independent pixel).
    QFont font(double size, QFont::Weight weight = QFont::Normal) const;

    // Makes the guidance symbols ("doc.on.clipboard", "return", ...) known to SymbolImage.
    static void loadSymbols();

    friend bool operator==(const ClipboardGuidanceStyle &, const ClipboardGuidanceStyle &) = default;
};

} // namespace vanto
