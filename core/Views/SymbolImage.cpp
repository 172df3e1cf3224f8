#include "core/Views/SymbolImage.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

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
    const QString path = pathFor(name);
    return !path.isEmpty() && QFile::exists(path);
}

QPixmap SymbolImage::pixmap(SymbolName name, double pointSize, const QColor &color, double devicePixelRatio)
{
    if (!exists(name) || !(pointSize > 0))
        return {};
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int side = std::max(1, int(std::ceil(pointSize * ratio)));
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
