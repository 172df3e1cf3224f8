#include "app/Views/Settings/SettingsLayout.h"

#include <QFontMetricsF>
#include <QImage>

#include <cmath>

namespace vanto::SettingsLayout {

namespace {

// Points are device-independent pixels. Measuring against an image of a fixed resolution keeps
// the width the same on every screen, and lets a size like 13.5 stay fractional.
constexpr double pointsPerPixel = 0.75; // 72 / 96

const QImage &measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(96 / 0.0254));
        image.setDotsPerMeterY(qRound(96 / 0.0254));
        return image;
    }();
    return device;
}

double titleWidth(SettingsCategory category, double offset)
{
    const QFontMetricsF metrics(tabTitleFont(offset), &measuringDevice());
    return metrics.horizontalAdvance(title(category));
}

} // namespace

QFont font(double size, QFont::Weight weight)
{
    QFont result;
    // Sizes in the settings are multiples of a half point: times 0.75 they stay exact.
    result.setPointSizeF(std::max(1.0, size) * pointsPerPixel);
    result.setWeight(weight);
    return result;
}

double fontSize(const QFont &font)
{
    return font.pointSizeF() / pointsPerPixel;
}

QFont tabTitleFont(double offset)
{
    return font(13.5 + offset, QFont::DemiBold);
}

double tabWidth(SettingsCategory category, double offset)
{
    return ((offset + 14) + std::ceil(titleWidth(category, offset))) + iconTextSpacing + 2 * tabHorizontalPadding;
}

double windowWidth(double offset)
{
    double sum = 0;
    for (SettingsCategory category : allSettingsCategories())
        sum += tabWidth(category, offset);
    return std::ceil(sum + 4 * tabSpacing + barInset + trailingInset);
}

} // namespace vanto::SettingsLayout
