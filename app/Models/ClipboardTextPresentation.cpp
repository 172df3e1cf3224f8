#include "app/Models/ClipboardTextPresentation.h"

#include "core/Preview/GraphemeClusters.h"

#include <QChar>
#include <QList>

#include <limits>

namespace vanto {

namespace {

constexpr qsizetype previewLimit = 140;
// Characters can be any length (a letter under thousands of marks is still one): the preview
// also stops at this many code units, far more than 140 characters of any real text take.
constexpr qsizetype previewUnitLimit = 4096;

bool isTrimmed(char32_t scalar)
{
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85)
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Reads the scalar at `index` (a lone surrogate is its own scalar) and its length.
char32_t scalarAt(const QString &text, qsizetype index, qsizetype *length)
{
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    }
    *length = 1;
    return first.unicode();
}

// Length of the scalar that ends just before `end`.
qsizetype lengthBefore(const QString &text, qsizetype end)
{
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return 2;
    return 1;
}

} // namespace

ClipboardTextPresentation::ClipboardTextPresentation(const std::optional<QString> &text)
{
    if (!text)
        return;
    m_preview = makePreview(*text);
    m_characterCount = countCharacters(*text);
}

qint64 ClipboardTextPresentation::countCharacters(const QString &text)
{
    return GraphemeClusters::count(text);
}

QString ClipboardTextPresentation::makePreview(const QString &text)
{
    // Trim the white-space-and-newline set at both ends.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        qsizetype length = 0;
        if (!isTrimmed(scalarAt(text, begin, &length)))
            break;
        begin += length;
    }
    while (end > begin) {
        const qsizetype length = lengthBefore(text, end);
        qsizetype ignored = 0;
        if (!isTrimmed(scalarAt(text, end - length, &ignored)))
            break;
        end -= length;
    }

    // A line break never joins a following mark into one cluster, so every CR is dropped
    // and every LF becomes a space. Appending never moves an earlier cluster boundary,
    // so cutting the built text at the start of its 141st cluster equals stopping at the
    // first append that passes 140. The text is read in growing chunks so that the work
    // stays bounded by the preview, not by the whole text.
    QString built;
    qsizetype position = begin;
    qsizetype chunk = 512;
    while (true) {
        const qsizetype chunkEnd = std::min(end, position + chunk);
        while (position < chunkEnd && built.size() <= previewUnitLimit) {
            qsizetype length = 0;
            const char32_t scalar = scalarAt(text, position, &length);
            if (scalar == U'\n')
                built.append(QLatin1Char(' '));
            else if (scalar != U'\r')
                built.append(QStringView(text).mid(position, length));
            position += length;
        }
        const GraphemeClusters::Scan scan = GraphemeClusters::scan(built, previewLimit);
        // Every item keeps its preview: without the room the chunks above needed.
        if (scan.cutOffset >= 0) {
            built.truncate(scan.cutOffset);
            built.append(QChar(0x2026));
            built.squeeze();
            return built;
        }
        if (position >= end) {
            built.squeeze();
            return built;
        }
        if (built.size() > previewUnitLimit) {
            qsizetype cut = previewUnitLimit;
            if (built.at(cut - 1).isHighSurrogate())
                --cut;
            built.truncate(cut);
            built.append(QChar(0x2026));
            built.squeeze();
            return built;
        }
        chunk *= 2;
    }
}

} // namespace vanto
