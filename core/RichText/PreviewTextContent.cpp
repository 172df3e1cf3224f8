#include "core/RichText/PreviewTextContent.h"

#include "core/Preview/GraphemeClusters.h"
#include "core/RichText/OfflinePreviewHtml.h"
#include "core/RichText/RtfReader.h"

#include <QStringDecoder>

#include <algorithm>

namespace vanto {

namespace {

// A limited preview keeps this many marks on one character: a letter under thousands of them is
// one character for the limit, yet would take seconds to lay out.
constexpr int previewMarksPerCharacter = 16;

bool isPreviewMark(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The text with every run of marks beyond the first few dropped; the same text when none is.
QString withFewMarks(const QString &text, bool *thinned)
{
    QString kept;
    int marks = 0;
    qsizetype from = 0; // start of what is still to be copied
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        char32_t scalar = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (!isPreviewMark(scalar)) {
            marks = 0;
        } else if (++marks > previewMarksPerCharacter) {
            kept.append(QStringView(text).sliced(from, i - from));
            from = i + length;
            *thinned = true;
        }
        i += length;
    }
    if (!*thinned)
        return text;
    kept.append(QStringView(text).sliced(from));
    return kept;
}

} // namespace

QString rawValue(PreviewTextFormat format)
{
    switch (format) {
    case PreviewTextFormat::plainText: return QStringLiteral("plainText");
    case PreviewTextFormat::html: return QStringLiteral("html");
    case PreviewTextFormat::rtf: return QStringLiteral("rtf");
    case PreviewTextFormat::rtfd: return QStringLiteral("rtfd");
    }
    return {};
}

std::optional<PreviewTextFormat> previewTextFormat(QStringView raw)
{
    for (PreviewTextFormat format : allPreviewTextFormats()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QList<PreviewTextFormat> allPreviewTextFormats()
{
    return {PreviewTextFormat::plainText, PreviewTextFormat::html, PreviewTextFormat::rtf, PreviewTextFormat::rtfd};
}

qsizetype PreviewTextContent::limitedRoom(qint64 limit)
{
    return qsizetype(std::max<qint64>(limit, 0) + 1) * (2 * previewMarksPerCharacter);
}

PreviewTextContent PreviewTextContent::selecting(PreviewTextFormat format) const
{
    PreviewTextContent selected;
    selected.plain = plain;
    selected.plainContinues = plainContinues;
    switch (format) {
    case PreviewTextFormat::plainText: break;
    case PreviewTextFormat::html: selected.html = html; break;
    case PreviewTextFormat::rtf: selected.rtf = rtf; break;
    case PreviewTextFormat::rtfd: selected.rtfd = rtfd; break;
    }
    return selected;
}

QList<PreviewTextFormat> PreviewTextContent::availableFormats() const
{
    QList<PreviewTextFormat> formats{PreviewTextFormat::plainText};
    const auto present = [](const std::optional<QByteArray> &data) { return data && !data->isEmpty(); };
    if (present(html))
        formats.append(PreviewTextFormat::html);
    if (present(rtf))
        formats.append(PreviewTextFormat::rtf);
    if (present(rtfd))
        formats.append(PreviewTextFormat::rtfd);
    return formats;
}

PreviewTextContent::Document PreviewTextContent::document(std::optional<qint64> limit,
                                                          const QString &truncatedNotice) const
{
    const QString separator = QStringLiteral("\n\n");
    Document result;

    // RTFD has no producer here: its bytes never read, and RTF comes next.
    if (rtf) {
        // A limited preview reads no further than its characters can reach: the rest of a large
        // document is never walked.
        RtfReader::Limits limits;
        if (limit)
            limits.maxTextLength = std::min(limits.maxTextLength, limitedRoom(*limit));
        if (std::optional<RichText> read = RtfReader::read(*rtf, limits)) {
            result.kind = Document::Kind::attributed;
            result.type = DocumentType::rtf;
            const GraphemeClusters::Scan scan =
                limit ? GraphemeClusters::scan(read->text, *limit) : GraphemeClusters::Scan{};
            // Fewer characters than the limit in all the room: they carry many marks each, and
            // the reading stopped short of the end.
            const qsizetype cutOffset = scan.cutOffset < 0 && limit && read->text.size() >= limits.maxTextLength
                ? read->text.size()
                : scan.cutOffset;
            if (cutOffset >= 0) {
                result.attributed = read->left(cutOffset);
                result.attributed.append(separator + truncatedNotice);
            } else {
                result.attributed = std::move(*read);
            }
            return result;
        }
    }

    if (html && !limit) {
        // The whole markup: decoded once, into the document itself.
        if (std::optional<QString> whole = OfflinePreviewHtml::documentOfUtf8(*html)) {
            result.kind = Document::Kind::html;
            result.text = std::move(*whole);
            return result;
        }
    } else if (html) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(*html);
        if (!decoder.hasError() && decoded.contains(QLatin1Char('<')) && decoded.contains(QLatin1Char('>'))) {
            result.kind = Document::Kind::html;
            result.text = OfflinePreviewHtml::document(decoded, limit, truncatedNotice);
            return result;
        }
    }

    result.kind = Document::Kind::plain;
    const GraphemeClusters::Scan scan = limit ? GraphemeClusters::scan(plain, *limit) : GraphemeClusters::Scan{};
    bool thinned = false;
    // Only a limited preview is thinned: what is exported stays whole.
    const QString shown = limit ? withFewMarks(scan.cutOffset >= 0 ? plain.left(scan.cutOffset) : plain, &thinned)
                                : plain;
    const bool cut = scan.cutOffset >= 0 || thinned || (limit && plainContinues);
    result.text = cut ? shown + separator + truncatedNotice : shown;
    return result;
}

} // namespace vanto
