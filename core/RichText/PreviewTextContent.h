#pragma once

#include "core/RichText/PreviewTextFormat.h"
#include "core/RichText/RichText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vanto {

QString rawValue(PreviewTextFormat format);
std::optional<PreviewTextFormat> previewTextFormat(QStringView rawValue);
QList<PreviewTextFormat> allPreviewTextFormats();

// A text item's plain text and the rich forms its source offered, turned into one displayable
// document. A value: compared field by field, safe to convert on any thread.
struct PreviewTextContent {
    enum class DocumentType { rtfd, rtf };

    struct Document {
        enum class Kind { attributed, html, plain };

        Kind kind = Kind::plain;
        RichText attributed;                   // attributed
        DocumentType type = DocumentType::rtf; // attributed: the form that read
        QString text;                          // html: the complete offline document; plain: the text
    };

    QString plain;
    std::optional<QByteArray> rtfd;
    std::optional<QByteArray> rtf;
    std::optional<QByteArray> html;
    // The plain text is the beginning of a longer one: a limited document ends with the notice.
    bool plainContinues = false;

    // The UTF-16 units a document limited to `limit` characters reads of a text: room for the
    // characters, each with its marks or a long emoji sequence. A plain text cut there shows the
    // same document as the whole one wherever its characters fit in the room.
    static qsizetype limitedRoom(qint64 limit);

    // Keeps the plain text and the chosen form's data only.
    PreviewTextContent selecting(PreviewTextFormat format) const;
    // plainText always, then each form whose data is present and not empty, in the fixed order.
    QList<PreviewTextFormat> availableFormats() const;
    // RTFD, then RTF, then HTML holding markup, then the plain text: the first that reads wins.
    // `limit` counts user-perceived characters; what is cut ends with two line feeds and
    // `truncatedNotice`.
    Document document(std::optional<qint64> limit, const QString &truncatedNotice) const;

    friend bool operator==(const PreviewTextContent &, const PreviewTextContent &) = default;
};

} // namespace vanto
