#include "core/RichText/OfflinePreviewHtml.h"

#include "core/Preview/GraphemeClusters.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>

#include <cmath>

namespace vanto::OfflinePreviewHtml {

namespace {

QString escaped(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return result;
}

bool startsWithIgnoringCase(QStringView text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Walks the markup as the pattern "<[^>]*>|[^<]+" matches it: a tag from "<" to the next
// ">", or a run of text without "<". A "<" that never closes matches neither and is dropped.
QString truncatedMarkup(const QString &html, qint64 limit, qsizetype markupLimit, const QString &notice)
{
    enum class RawText { none, style, script };
    QString output;
    qint64 count = 0;
    RawText rawText = RawText::none;
    const qsizetype length = html.size();
    qsizetype position = 0;
    // Past the last ">" no "<" closes: found once, not again from every "<" after it.
    const qsizetype lastClose = html.lastIndexOf(QLatin1Char('>'));
    const auto cut = [&](QStringView kept) {
        output += kept;
        output += QLatin1String("<p>") + escaped(notice) + QLatin1String("</p>");
    };
    while (position < length) {
        // Markup without text (thousands of nested tags) is cut like text: what follows would
        // cost the preview's layout more than the shown characters are worth.
        if (output.size() > markupLimit) {
            cut({});
            break;
        }
        if (html.at(position) == QLatin1Char('<')) {
            const qsizetype close = position < lastClose ? html.indexOf(QLatin1Char('>'), position + 1) : -1;
            if (close < 0) {
                ++position;
                continue;
            }
            const QStringView tag = QStringView(html).mid(position, close + 1 - position);
            if (startsWithIgnoringCase(tag, QLatin1String("<style")))
                rawText = RawText::style;
            else if (startsWithIgnoringCase(tag, QLatin1String("<script")))
                rawText = RawText::script;
            if (startsWithIgnoringCase(tag, QLatin1String("</style"))
                || startsWithIgnoringCase(tag, QLatin1String("</script")))
                rawText = RawText::none;
            output += tag;
            position = close + 1;
            continue;
        }
        qsizetype end = html.indexOf(QLatin1Char('<'), position);
        if (end < 0)
            end = length;
        const QStringView text = QStringView(html).mid(position, end - position);
        position = end;
        if (rawText != RawText::none) {
            output += text;
            continue;
        }
        const qint64 room = std::max<qint64>(limit - count, 0);
        const GraphemeClusters::Scan scan = GraphemeClusters::scan(text, room);
        if (scan.cutOffset < 0) {
            output += text;
            count += scan.count;
            continue;
        }
        // This text crosses the limit: keep what fits, then the notice, and nothing after.
        cut(text.left(scan.cutOffset));
        break;
    }
    return output;
}

// The UTF-8 length without building the bytes, which may be megabytes.
qsizetype utf8LengthOfMarkup(QStringView text)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

QString documentHead()
{
    return QLatin1String("<!doctype html><html><head><meta charset=\"utf-8\">"
                         "<meta http-equiv=\"Content-Security-Policy\" content=\"")
        + QLatin1String(policy) + QLatin1String("\"><style>") + QLatin1String(styleSheet)
        + QLatin1String("</style></head><body>");
}

constexpr char documentTail[] = "</body></html>";

} // namespace

QString document(const QString &html, std::optional<qint64> characterLimit, const QString &notice)
{
    QString body = html;
    // A UTF-16 unit takes at most 3 bytes of UTF-8: a shorter text cannot pass the limit.
    if (characterLimit && html.size() * 3 > *characterLimit && utf8LengthOfMarkup(html) > *characterLimit)
        body = truncatedMarkup(html, *characterLimit, markupLimitFor(*characterLimit), notice);
    return documentHead() + body + QLatin1String(documentTail);
}

std::optional<QString> documentOfUtf8(const QByteArray &utf8)
{
    if (!utf8.contains('<') || !utf8.contains('>'))
        return std::nullopt;
    const QString head = documentHead();
    const QLatin1StringView tail(documentTail);
    // A byte of UTF-8 never decodes to more than one UTF-16 unit.
    QString result(head.size() + utf8.size() + tail.size(), Qt::Uninitialized);
    QChar *end = std::copy(head.cbegin(), head.cend(), result.data());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    end = decoder.appendToBuffer(end, utf8);
    if (decoder.hasError())
        return std::nullopt;
    end = std::transform(tail.cbegin(), tail.cend(), end, [](char c) { return QChar(QLatin1Char(c)); });
    result.truncate(end - result.constData());
    result.squeeze();
    return result;
}

QString withBaseFontSize(QString document, double size)
{
    const QString head = QLatin1String("<style>") + QLatin1String(styleSheet) + QLatin1String("</style>");
    const qsizetype at = document.indexOf(head);
    if (at < 0)
        return document;
    QString style = head;
    style.replace(QLatin1String(fontRule),
                  QLatin1String("font:") + QString::number(size, 'f', size == std::floor(size) ? 1 : QLocale::FloatingPointShortest)
                      + QLatin1String("px -apple-system"));
    // In place: a document of megabytes is not copied for a few characters.
    document.replace(at, head.size(), style);
    return document;
}

} // namespace vanto::OfflinePreviewHtml
