/*
 * Tests whether a text is a hex colour and turns such texts into colour values. Detection relies
 * on one anchored pattern and demands the "#", while the conversion parses the digits itself and
 * takes them with or without it. The QColor form only repackages the components, so it fails on
 * the same inputs.
 */
#include "core/Services/ColorDetectionHelper.h"

#include <QRegularExpression>

#include <limits>

namespace vanto {

std::optional<QString> ColorDetectionHelper::detectHexColor(const QString &text)
{
    // Function-local statics are initialised once, thread-safely.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})")));
    if (!pattern.isValid())
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toUpper();
}

std::optional<ColorDetectionHelper::Components> ColorDetectionHelper::srgbComponents(const QString &hex)
{
    QString digits = hex.trimmed().toUpper();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        int digit = 0;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - u'0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        // The top four bits must be free before the shift, otherwise a long input would silently
        // wrap. Sixteen digits still fit; they are turned away by the length switch below.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            return std::nullopt;
        value = (value << 4) | static_cast<quint64>(digit);
    }
    // A short digit stands for itself doubled: "8" gives 8 * 17 = 136 = 0x88. Index 0 is the
    // leftmost digit, so with a count of 3 it is shifted down by 8 bits.
    auto nibble = [&](int index, int count) {
        return static_cast<double>((value >> (4 * (count - 1 - index))) & 0xF) * 17.0 / 255.0;
    };
    // The count is in bytes here, not digits: for "#336699", index 0 of 3 shifts by 16 bits and
    // yields 0x33 = 51, hence 51 / 255 = 0.2.
    auto byte = [&](int index, int count) {
        return static_cast<double>((value >> (8 * (count - 1 - index))) & 0xFF) / 255.0;
    };
    switch (digits.size()) {
    case 3:
        return Components{nibble(0, 3), nibble(1, 3), nibble(2, 3), 1.0};
    case 4:
        return Components{nibble(0, 4), nibble(1, 4), nibble(2, 4), nibble(3, 4)};
    case 6:
        return Components{byte(0, 3), byte(1, 3), byte(2, 3), 1.0};
    case 8:
        return Components{byte(0, 4), byte(1, 4), byte(2, 4), byte(3, 4)};
    default:
        return std::nullopt;
    }
}

std::optional<QColor> ColorDetectionHelper::qColor(const QString &hex)
{
    const auto components = srgbComponents(hex);
    if (!components)
        return std::nullopt;
    return QColor::fromRgbF(static_cast<float>(components->red), static_cast<float>(components->green),
                            static_cast<float>(components->blue), static_cast<float>(components->alpha));
}

} // namespace vanto
