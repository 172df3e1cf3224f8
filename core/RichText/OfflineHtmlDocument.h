#pragma once

#include <QTextDocument>
#include <QTextObjectInterface>

namespace vanto {

// What the offline HTML preview loads: data: images, under a byte cap and the image decoder's
// pixel cap, and nothing else: no files, no addresses, no style sheets.
namespace OfflineHtmlResources {

inline constexpr qsizetype maxDataImageBytes = qsizetype(16) << 20;

// `pixelBudget` is what the document's images may still decode; a loaded image spends it.
QVariant load(int type, const QUrl &name, qint64 &pixelBudget);

} // namespace OfflineHtmlResources

// Lays out and draws images from the document's resources alone. Qt's own image handler
// reads an image's name as a file path when the resource comes back empty.
class OfflineImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};

// A document that asks OfflineHtmlResources for every resource; the base class would read
// local files for relative and file: names.
class OfflineHtmlDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit OfflineHtmlDocument(QObject *parent = nullptr);

    // Shows a new document; its images together decode no more pixels than one may, and elements
    // nested too deep are flattened (OfflineHtmlNesting).
    void showHtml(const QString &html);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    OfflineImageHandler m_images;
    qint64 m_pixelBudget;
};

} // namespace vanto
