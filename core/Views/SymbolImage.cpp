#include "core/Views/SymbolImage.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>

// Resources of a static library are only linked in when initialised by name.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(Symbols);
}

namespace vanto {

namespace {

QString pathFor(SymbolName symbol)
{
    static const bool initialised = [] {
        initSymbolResources();
        return true;
    }();
    Q_UNUSED(initialised);
    const QString name = symbol.toString();
    // Names are plain words with dots; anything that could leave the folder is unknown.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

} // namespace

bool SymbolImage::exists(SymbolName name)
{
    // Views ask on every paint and every opening of the panel: the resource lookup is done once.
    static QHash<QString, bool> known;
    static std::mutex knownMutex;
    const QString path = pathFor(name);
    if (path.isEmpty())
        return false;
    std::lock_guard lock(knownMutex);
    auto found = known.constFind(path);
    if (found != known.constEnd())
        return *found;
    const bool present = QFile::exists(path);
    known.insert(path, present);
    return present;
}

QPixmap SymbolImage::pixmap(SymbolName name, double pointSize, const QColor &color, double devicePixelRatio)
{
    if (!exists(name) || !(pointSize > 0))
        return {};
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int side = std::max(1, int(std::ceil(pointSize * ratio)));
    // Each drawing is parsed and painted once per pixel size, colour (the theme's) and ratio;
    // a new theme or size is simply another key.
    const QString key = QStringLiteral("vanto.symbol/%1/%2/%3/%4")
                            .arg(name.toString())
                            .arg(side)
                            .arg(QString::number(color.rgba64(), 16))
                            .arg(ratio);
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    result = render(name, side, color, ratio);
    QPixmapCache::insert(key, result);
    return result;
}

QPixmap SymbolImage::render(SymbolName name, int side, const QColor &color, double ratio)
{
    QSvgRenderer renderer(pathFor(name));
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The drawings are black: the colour goes where they are drawn.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), color);
    painter.end();
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace vanto
