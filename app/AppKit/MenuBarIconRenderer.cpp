/*
 * Produces and decorates the images for the tray icon. A base picture comes from the bundled
 * artwork, the desktop's icon theme or a drawn symbol, and each is given the common icon height.
 * Tinting and composing then work on copies, so one base image can serve several colours and
 * states. Sizes are in points throughout; the device pixel ratio set on each image maps them to
 * pixels.
 */
#include "app/AppKit/MenuBarIconRenderer.h"

#include "core/Views/ClipboardGuidanceStyle.h"
#include "core/Views/GettingStartedHighlightPulse.h"
#include "core/Views/SymbolImage.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Resources of a static library are only linked in when initialised by name.
static void initMenuBarResources()
{
    // The macro declares the resource's initialiser where it expands, so it must be used outside
    // any namespace or the link fails.
    Q_INIT_RESOURCE(menu_bar);
}

namespace vanto::MenuBarIconRenderer {

namespace {

QImage logicalImage(QSizeF points)
{
    QImage image(QSize(int(std::lround(points.width() * scale)), int(std::lround(points.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is painted
    // over it.
    image.fill(Qt::transparent);
    return image;
}

QSizeF pointSize(const QImage &image)
{
    return QSizeF(image.width() / image.devicePixelRatio(), image.height() / image.devicePixelRatio());
}

} // namespace

QImage resizedToIconHeight(const QImage &image)
{
    if (image.isNull())
        return {};
    // Only the proportions of the source count: 40 by 30 points at a height of 18 gives 18 * 4 / 3
    // = 24 points of width. A source without height gets a width of 24 instead of a division by
    // zero.
    const QSizeF source = pointSize(image);
    // Halves away from zero, as std::lround does.
    const double width = source.height() > 0 ? double(std::lround(source.width() / source.height() * iconHeight)) : 24.0;
    QImage result = logicalImage(QSizeF(width, iconHeight));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(width, iconHeight)), image);
    return result;
}

QImage loadTemplateImage(const QString &name)
{
    // The static's initialiser runs the registration once, before the first lookup of a ":/" path.
    static const bool resourcesReady = (initMenuBarResources(), true);
    Q_UNUSED(resourcesReady);
    // The "@2x" file is preferred; a missing or undecodable one falls through to the plain name,
    // and a null image is returned when neither loads.
    for (const QString &suffix : {QStringLiteral("@2x"), QString()}) {
        const QString path = QStringLiteral(":/") + name + suffix + QStringLiteral(".png");
        if (!QFile::exists(path))
            continue;
        QImage image(path);
        // For example, a 54 by 36 pixel file gets the ratio 36 / 18 = 2 and so measures 27 by 18
        // points.
        if (image.isNull())
            continue;
        // The artwork is drawn for 18 points of height, whatever its pixel count.
        image.setDevicePixelRatio(double(image.height()) / iconHeight);
        return resizedToIconHeight(image);
    }
    return {};
}

QImage themeSymbolImage()
{
    const QIcon symbol = QIcon::fromTheme(QStringLiteral("edit-paste"));
    if (symbol.isNull())
        return {};
    // A theme may deliver a smaller pixmap than requested; the final resize brings it to the icon
    // height anyway.
    QImage image = symbol.pixmap(QSize(int(iconHeight), int(iconHeight)), scale).toImage();
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    return resizedToIconHeight(image);
}

QImage titleImage(const QColor &color)
{
    // Drawn, not written: no font of a plain desktop holds the clipboard pictograph.
    ClipboardGuidanceStyle::loadSymbols();
    QImage image = logicalImage(QSizeF(iconHeight, iconHeight));
    QPainter painter(&image);
    const double side = 14;
    const QPixmap symbol = SymbolImage::pixmap(SymbolName("doc.on.clipboard"), side, color, scale);
    // The source rectangle is in the pixmap's own pixels, so the whole symbol fills the 14-point
    // square whatever its ratio. At a height of 18 that leaves a margin of 2 points on each side.
    painter.drawPixmap(QRectF((iconHeight - side) / 2, (iconHeight - side) / 2, side, side), symbol,
                       QRectF(symbol.rect()));
    return image;
}

QImage tintedImage(const QImage &image, const QColor &color)
{
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&result);
    // SourceAtop keeps the alpha already in the image and takes only the colour from the fill, so
    // transparent areas stay empty and soft edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), pointSize(result)), color);
    return result;
}

QImage compose(const QImage &icon, bool badge, std::optional<double> ringLevel, const QColor &ringColor)
{
    if (icon.isNull())
        return icon;
    // Painting happens on a converted copy; the caller's icon stays unbadged and can be composed
    // again.
    QImage result = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(icon.devicePixelRatio());
    const QSizeF size = pointSize(result);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    if (badge) {
        // A red disc at the trailing edge, 0.75 points above the bottom, with a white pause sign.
        const QRectF disc(size.width() - badgeSize - 0.5, size.height() - 0.75 - badgeSize, badgeSize, badgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 59, 48));
        painter.drawEllipse(disc);
        painter.setBrush(Qt::white);
        const double barWidth = 2.2;
        const double barHeight = 7.0;
        // The two bars and the gap span 2.2 + 1.8 + 2.2 = 6.2 points, from 3.1 left of the centre
        // to 3.1 right of it.
        const double gap = 1.8;
        const QPointF centre = disc.center();
        painter.drawRoundedRect(QRectF(centre.x() - gap / 2 - barWidth, centre.y() - barHeight / 2, barWidth, barHeight),
                                0.6, 0.6);
        painter.drawRoundedRect(QRectF(centre.x() + gap / 2, centre.y() - barHeight / 2, barWidth, barHeight), 0.6, 0.6);
    }
    // The deeper inset takes 3 points from each side, so below 6 points its rectangle would turn
    // negative. The ring is painted after the badge and lies over it where they meet.
    if (ringLevel && size.width() >= 6 && size.height() >= 6) {
        using Pulse = GettingStartedHighlightPulse;
        const auto opacities = Pulse::opacities(std::clamp(*ringLevel, 0.0, 1.0));
        const QRectF bounds(QPointF(0, 0), size);
        painter.setBrush(Qt::NoBrush);
        // Unlike the ring in the window, the tray's is not blurred.
        QColor outer = ringColor;
        // Replaces whatever alpha the ring colour came with; the level alone sets the strength.
        outer.setAlphaF(float(opacities.outer));
        painter.setPen(QPen(outer, Pulse::outerLineWidth));
        painter.drawRoundedRect(bounds.adjusted(3, 3, -3, -3), 4, 4);
        QColor inner = ringColor;
        inner.setAlphaF(float(opacities.inner));
        painter.setPen(QPen(inner, Pulse::innerLineWidth));
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 5, 5);
    }
    return result;
}

} // namespace vanto::MenuBarIconRenderer
