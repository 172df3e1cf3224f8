#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vanto {

// The three text notations in which colours are shown, typed and copied.
enum class PreviewColorFormat { hex, rgb, hsl };

namespace PreviewColorFormats {

inline constexpr std::array<PreviewColorFormat, 3> allCases{PreviewColorFormat::hex, PreviewColorFormat::rgb,
                                                            PreviewColorFormat::hsl};
// "HEX", "RGB", "HSL": also the labels of the palette's format choice.
QString rawValue(PreviewColorFormat format);
// Exactly those three texts, case-sensitive.
std::optional<PreviewColorFormat> fromRawValue(QStringView text);

} // namespace PreviewColorFormats

// An sRGB colour with alpha, each component a fraction 0...1, not premultiplied. Colours that the
// program builds go through the clamping constructor; the fields are also settable one by one.
struct PreviewColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    struct Hsv {
        double h = 0; // a fraction of a full turn
        double s = 0;
        double v = 0;
    };

    PreviewColor() = default;
    // Non-finite values become 0, the rest is limited to 0...1.
    PreviewColor(double red, double green, double blue, double alpha);

    // A hex text (#RGB, #RGBA, #RRGGBB, #RRGGBBAA, "#" optional); none when it is not one.
    static std::optional<PreviewColor> fromHex(const QString &hex);
    static PreviewColor fromHsv(double hue, double saturation, double brightness, double alpha);
    // The text in that notation; none when it is not a valid colour of that notation. Numbers are
    // read in the C locale, whatever the user's.
    static std::optional<PreviewColor> parse(const QString &text, PreviewColorFormat format);

    QColor color() const;
    Hsv hsv() const;
    QString value(PreviewColorFormat format) const;

    friend bool operator==(const PreviewColor &, const PreviewColor &) = default;
};

} // namespace vanto
