#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace vanto {

// Recognises hex colour texts (#RGB, #RGBA, #RRGGBB, #RRGGBBAA) and reads them as sRGB colours.
class ColorDetectionHelper {
public:
    struct Components {
        double red = 0;
        double green = 0;
        double blue = 0;
        double alpha = 1;

        friend bool operator==(const Components &, const Components &) = default;
    };

    // The trimmed text in upper case when the whole of it is a hex colour with "#", else nothing.
    static std::optional<QString> detectHexColor(const QString &text);

    // sRGB components in 0...1; the "#" is optional here.
    static std::optional<Components> srgbComponents(const QString &hex);

    static std::optional<QColor> qColor(const QString &hex);
};

} // namespace vanto
