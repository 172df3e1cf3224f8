/*
 * Supplies a document's images from data: URLs and measures and draws them. A resource lookup on
 * the document reaches loadResource, which passes the name and the remaining pixel budget to load;
 * the image handler makes such lookups both for the size and for the drawing. showHtml starts each
 * document with a full budget.
 */
#include "core/RichText/OfflineHtmlDocument.h"

#include "core/RichText/BoundedImageDecoder.h"
#include "core/RichText/OfflineHtmlNesting.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextImageFormat>
#include <QUrl>

namespace vanto {

namespace OfflineHtmlResources {

namespace {

// The bytes of a data: URL ("data:[<type>][;base64],<data>"), or nothing when it is not one
// or carries more than the cap.
std::optional<QByteArray> dataUrlBytes(const QUrl &name)
{
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray path = name.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = path.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = path.left(comma).toLower();
    const QByteArray payload = path.mid(comma + 1);
    // Base64 holds four characters for every three bytes; percent-encoding at least one.
    if (payload.size() / 4 * 3 > maxDataImageBytes + 3)
        return std::nullopt;
    QByteArray bytes;
    if (header.endsWith(";base64")) {
        // Percent escapes come off first, since base64 characters such as "+" and "/" may arrive
        // as %2B and %2F.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(payload));
        if (!decoded)
            return std::nullopt;
        bytes = decoded.decoded;
    } else {
        bytes = QByteArray::fromPercentEncoding(payload);
    }
    // The estimate above can let too much through: 20 MiB of plain characters count as 15 there.
    // This check is exact.
    if (bytes.size() > maxDataImageBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

QVariant load(int type, const QUrl &name, qint64 &pixelBudget)
{
    if (type != QTextDocument::ImageResource)
        return {};
    const std::optional<QByteArray> bytes = dataUrlBytes(name);
    if (!bytes)
        return {};
    // The type named in the URL is not passed on, so the decoder goes by the content.
    BoundedImageDecoder::Result decoded = BoundedImageDecoder::decode(*bytes);
    if (decoded.status != BoundedImageDecoder::Status::decoded)
        return {};
    const qint64 pixels = qint64(decoded.image.width()) * decoded.image.height();
    // An image over the remaining budget is dropped and spends nothing, so a smaller one can still
    // load. From 1000000 pixels, an 800 x 600 image leaves 520000, and a 1000 x 600 one is then
    // refused.
    if (pixels > pixelBudget)
        return {};
    pixelBudget -= pixels;
    return decoded.image;
}

} // namespace OfflineHtmlResources

namespace {

QImage resourceImage(QTextDocument *document, const QTextImageFormat &format)
{
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return {};
}

} // namespace

QSizeF OfflineImageHandler::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QTextImageFormat imageFormat = format.toImageFormat();
    const QImage image = resourceImage(document, imageFormat);
    QSizeF size = image.isNull() ? QSizeF(0, 0) : QSizeF(image.size());
    const bool hasWidth = imageFormat.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = imageFormat.hasProperty(QTextFormat::ImageHeight);
    // Both given sides count even when the image is missing, so its space stays reserved.
    if (hasWidth && hasHeight)
        return QSizeF(imageFormat.width(), imageFormat.height());
    // Also keeps the divisions below from a zero side. A 400 x 200 image given width 100 gets
    // height 200 * 100 / 400 = 50.
    if (size.isEmpty())
        return size;
    // One given side keeps the image's proportions.
    if (hasWidth)
        return QSizeF(imageFormat.width(), size.height() * imageFormat.width() / size.width());
    if (hasHeight)
        return QSizeF(size.width() * imageFormat.height() / size.height(), imageFormat.height());
    return size;
}

void OfflineImageHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                                     const QTextFormat &format)
{
    const QImage image = resourceImage(document, format.toImageFormat());
    if (!image.isNull())
        painter->drawImage(rect, image);
}

OfflineHtmlDocument::OfflineHtmlDocument(QObject *parent)
    : QTextDocument(parent)
    , m_pixelBudget(BoundedImageDecoder::maxPixelCount)
{
    // The registration belongs to this layout object; another layout set later would need its own.
    documentLayout()->registerHandler(QTextFormat::ImageObject, &m_images);
}

void OfflineHtmlDocument::showHtml(const QString &html)
{
    // Reset before setHtml, which may already load images.
    m_pixelBudget = BoundedImageDecoder::maxPixelCount;
    setHtml(OfflineHtmlNesting::flattened(html));
}

QVariant OfflineHtmlDocument::loadResource(int type, const QUrl &name)
{
    return OfflineHtmlResources::load(type, name, m_pixelBudget);
}

} // namespace vanto
