/*
 * Converts colours between hex, rgb and hsl text and the sRGB fractions that PreviewColor holds.
 * parse() hands hex on to ColorDetectionHelper and reads the other two notations through
 * readNumber(); hsl input is turned into hue, saturation and brightness and goes through
 * fromHsv(). The way back is value(), which takes its hue from hsv(). Parsed colours are built by
 * the clamping constructor, so their components lie within 0...1.
 */
#include "core/Preview/PreviewColor.h"

#include "core/Services/ColorDetectionHelper.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vanto {

namespace PreviewColorFormats {

QString rawValue(PreviewColorFormat format)
{
    switch (format) {
    case PreviewColorFormat::hex:
        return QStringLiteral("HEX");
    case PreviewColorFormat::rgb:
        return QStringLiteral("RGB");
    case PreviewColorFormat::hsl:
        return QStringLiteral("HSL");
    }
    return {};
}

std::optional<PreviewColorFormat> fromRawValue(QStringView text)
{
    for (PreviewColorFormat format : allCases) {
        if (text == rawValue(format))
            return format;
    }
    return std::nullopt;
}

} // namespace PreviewColorFormats

namespace {

double clamp(double value)
{
    // std::clamp would hand NaN through, since NaN compares false with both bounds. Infinity
    // becomes 0 here, not 1.
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

int byte(double component)
{
    // std::round takes halves away from zero.
    return int(std::round(255 * component));
}

// "%.3f" without trailing zeros and point; Qt's formatting never uses the user's locale.
QString decimal(double value)
{
    QString text = QString::number(value, 'f', 3);
    // The point stops the loop, so whole numbers keep their own zeros: 100 goes from "100.000" to
    // "100." to "100", and 0.25 from "0.250" to "0.25".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool isBlank(QChar c)
{
    // Line breaks are not blanks: one between the numbers stays in its part, and readNumber() then
    // refuses it.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The whole text as one finite number in the C locale; strtod's own skipping of leading space
// is refused, as is anything left over.
std::optional<double> readNumber(const QString &text)
{
    // Created on first use and kept for the life of the process. With it a point is the decimal
    // sign even where the user's locale has a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!cLocale)
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(utf8.front());
    if (first == 0 || std::isspace(first))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(utf8.constData(), &end, cLocale);
    // Refuses text without a number, leftovers such as "12x", and "inf" or "nan", which strtod_l
    // itself accepts.
    if (end != utf8.constData() + utf8.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

PreviewColor::PreviewColor(double red, double green, double blue, double alpha)
    : red(clamp(red))
    , green(clamp(green))
    , blue(clamp(blue))
    , alpha(clamp(alpha))
{
}

std::optional<PreviewColor> PreviewColor::fromHex(const QString &hex)
{
    // The components are sRGB already: the conversion to sRGB is the identity.
    const std::optional<ColorDetectionHelper::Components> components = ColorDetectionHelper::srgbComponents(hex);
    if (!components)
        return std::nullopt;
    return PreviewColor(components->red, components->green, components->blue, components->alpha);
}

PreviewColor PreviewColor::fromHsv(double hue, double saturation, double brightness, double alpha)
{
    // Whole turns drop out, so hue 1 equals hue 0 and -0.25 equals 0.75. Hue 0.25 gives h6 = 1.5,
    // which is sector 1 with x at half of c: full saturation and brightness yield (0.5, 1, 0).
    const double h6 = (hue - std::floor(hue)) * 6;
    const double f = std::fmod(h6, 2);
    const double c = saturation * brightness;
    const double x = (1 - std::abs(f - 1)) * c;
    const double m = brightness - c;
    double r = c;
    double g = 0;
    double b = x;
    // A non-finite hue goes to sector 0, because converting it to int would be undefined. The
    // constructor then turns the NaN component into 0.
    switch (std::isfinite(h6) ? int(h6) : 0) {
    case 0:
        r = c, g = x, b = 0;
        break;
    case 1:
        r = x, g = c, b = 0;
        break;
    case 2:
        r = 0, g = c, b = x;
        break;
    case 3:
        r = 0, g = x, b = c;
        break;
    case 4:
        r = x, g = 0, b = c;
        break;
    // Sector 5 uses the starting values of r, g and b. So does h6 = 6, which rounding can produce
    // from a tiny negative hue; x is 0 there, which gives red.
    default:
        break;
    }
    return PreviewColor(r + m, g + m, b + m, alpha);
}

std::optional<PreviewColor> PreviewColor::parse(const QString &text, PreviewColorFormat format)
{
    if (format == PreviewColorFormat::hex)
        return fromHex(text);
    const QString s = text.trimmed().toLower();
    const QString name = format == PreviewColorFormat::rgb ? QStringLiteral("rgb") : QStringLiteral("hsl");
    bool withAlpha = false;
    if (s.startsWith(name + QStringLiteral("a(")))
        withAlpha = true;
    else if (!s.startsWith(name + QLatin1Char('(')))
        return std::nullopt;
    if (!s.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const qsizetype open = s.indexOf(QLatin1Char('('));
    // Empty parts are kept so that "rgb(1,,2,3)" counts as four and fails, instead of passing as
    // three.
    const QStringList parts = s.mid(open + 1, s.size() - open - 2).split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != (withAlpha ? 4 : 3))
        return std::nullopt;
    double numbers[4] = {0, 0, 0, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Blanks are trimmed before the percent sign goes, so "50 %" leaves "50 " and is refused.
        const std::optional<double> number = readNumber(trimmedOfBlanks(parts[i]).remove(QLatin1Char('%')));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    const double alpha = numbers[3];
    if (alpha < 0 || alpha > 1)
        return std::nullopt;
    if (format == PreviewColorFormat::rgb) {
        // The loop dropped the percent signs, so the whole text is searched here; "rgb(50%, 0, 0)"
        // would otherwise read as 50 of 255.
        if (s.contains(QLatin1Char('%')))
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            if (numbers[i] < 0 || numbers[i] > 255)
                return std::nullopt;
        }
        return PreviewColor(numbers[0] / 255, numbers[1] / 255, numbers[2] / 255, alpha);
    }
    if (!parts[1].contains(QLatin1Char('%')) || !parts[2].contains(QLatin1Char('%')))
        return std::nullopt;
    const double h = numbers[0];
    const double saturation = numbers[1];
    const double lightness = numbers[2];
    if (h < 0 || h > 360 || saturation < 0 || saturation > 100 || lightness < 0 || lightness > 100)
        return std::nullopt;
    const double l = lightness / 100;
    // c is the spread between the largest and the smallest component, and the largest lies half of
    // it above the lightness. For hsl(0, 50%, 25%) l and c are 0.25, brightness is 0.375 and the
    // HSV saturation 2/3, which gives (0.375, 0.125, 0.125).
    const double c = saturation * (1 - std::abs(2 * l - 1)) / 100;
    const double brightness = l + c * 0.5;
    const double hsvSaturation = brightness == 0 ? 0 : c / brightness;
    return fromHsv(h / 360, hsvSaturation, brightness, alpha);
}

QColor PreviewColor::color() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

PreviewColor::Hsv PreviewColor::hsv() const
{
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;
    double h = 0;
    if (delta > 0) {
        double h6 = 0;
        // Counts in sixths of a turn, with red at 0, green at 2 and blue at 4. More blue than
        // green under a red maximum goes negative: (1, 0, 0.5) gives -0.5, so h is -1/12 and wraps
        // to 11/12, or 330 degrees.
        if (max == red)
            h6 = (green - blue) / delta;
        else if (max == green)
            h6 = (blue - red) / delta + 2;
        else
            h6 = (red - green) / delta + 4;
        h = h6 / 6;
        if (h < 0)
            h += 1;
    }
    return {h, max != 0 ? delta / max : 0, max};
}

QString PreviewColor::value(PreviewColorFormat format) const
{
    // An alpha below 1 is written even when it rounds to full: 0.999 appends "FF" to the hex text.
    const bool hasAlpha = alpha < 1;
    switch (format) {
    case PreviewColorFormat::hex: {
        QString text = QString::asprintf("#%02X%02X%02X", byte(red), byte(green), byte(blue));
        if (hasAlpha)
            text += QString::asprintf("%02X", byte(alpha));
        return text;
    }
    case PreviewColorFormat::rgb: {
        const QString bytes = QStringLiteral("%1, %2, %3").arg(byte(red)).arg(byte(green)).arg(byte(blue));
        if (hasAlpha)
            return QStringLiteral("rgba(%1, %2)").arg(bytes, decimal(alpha));
        return QStringLiteral("rgb(%1)").arg(bytes);
    }
    case PreviewColorFormat::hsl: {
        const double max = std::max({red, green, blue});
        const double min = std::min({red, green, blue});
        const double l = (max + min) * 0.5;
        // Unequal components also rule out a zero divisor: within 0...1, a lightness of 0 or 1
        // means that all three are equal.
        const double s = max != min ? (max - min) / (1 - std::abs(2 * l - 1)) * 100 : 0;
        // Rounding can reach 360, for example from 359.6; fmod brings that back to 0.
        const int h = int(std::fmod(std::round(hsv().h * 360), 360));
        const QString body = QStringLiteral("%1, %2%, %3%").arg(h).arg(decimal(s), decimal(l * 100));
        if (hasAlpha)
            return QStringLiteral("hsla(%1, %2)").arg(body, decimal(alpha));
        return QStringLiteral("hsl(%1)").arg(body);
    }
    }
    return {};
}

} // namespace vanto
