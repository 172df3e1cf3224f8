#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace vanto::test {

// WCAG relative luminance of an opaque sRGB colour.
inline double relativeLuminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct MeasuredContrast {
    QColor background;
    QColor text;
    double ratio = 0;
};

// The contrast of the text painted inside `area` (in `window`'s coordinates) on the window as
// rendered: the most common colour there is what the text is drawn on, and the pixel furthest from
// it in contrast is the text at its fullest, past any antialiased edge.
inline MeasuredContrast renderedContrast(QWidget *window, const QRect &area)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // For a look at what was measured: VANTO_CONTRAST_SHOTS=<folder> keeps each window's image.
    if (const QString folder = qEnvironmentVariable("VANTO_CONTRAST_SHOTS"); !folder.isEmpty())
        image.save(QStringLiteral("%1/%2-%3.png")
                       .arg(folder, window->metaObject()->className())
                       .arg(qulonglong(image.cacheKey()) % 100000));
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                       QSize(int(area.width() * ratio), int(area.height() * ratio)));
    const QRect inside = pixels.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    MeasuredContrast result;
    if (counts.empty())
        return result;
    const auto dominant = std::max_element(counts.begin(), counts.end(),
                                           [](const auto &a, const auto &b) { return a.second < b.second; });
    result.background = QColor::fromRgb(dominant->first);
    for (const auto &[rgb, count] : counts) {
        const double ratioHere = contrastRatio(result.background, QColor::fromRgb(rgb));
        if (ratioHere > result.ratio) {
            result.ratio = ratioHere;
            result.text = QColor::fromRgb(rgb);
        }
    }
    return result;
}

// The contrast of a widget's text, measured where it lies in its window. A button's is measured
// over its centred words only, so its frame and the surface around its face take no part.
inline MeasuredContrast renderedContrast(QWidget *widget)
{
    QWidget *window = widget->window();
    QRect area = widget->rect();
    if (const auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()) {
        const QSize words = QFontMetrics(button->font()).size(Qt::TextSingleLine, button->text());
        QRect centred(QPoint(0, 0), words);
        centred.moveCenter(area.center());
        area = centred.intersected(area);
    }
    return renderedContrast(window, area.translated(widget->mapTo(window, QPoint(0, 0))));
}

} // namespace vanto::test
