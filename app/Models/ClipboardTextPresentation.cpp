#include "app/Models/ClipboardTextPresentation.h"

#include "core/Preview/GraphemeClusters.h"

#include <QChar>

#include <cstring>

namespace vanto {

namespace {

constexpr qsizetype previewLimit = 140;
// Characters can be any length (a letter under thousands of marks is still one): the preview
// also stops at this many code units, far more than 140 characters of any real text take.
constexpr qsizetype previewUnitLimit = 4096;

void appendScalar(QString &text, char32_t scalar)
{
    if (scalar > 0xFFFF) {
        text.append(QChar(QChar::highSurrogate(scalar)));
        text.append(QChar(QChar::lowSurrogate(scalar)));
    } else {
        text.append(QChar(static_cast<char16_t>(scalar)));
    }
}

bool isAscii(char byte)
{
    return static_cast<uchar>(byte) < 0x80;
}

// Position of the first byte from `from` that is not ASCII, eight at a time.
qsizetype nextNonAscii(const char *bytes, qsizetype from, qsizetype size)
{
    while (from + 8 <= size) {
        quint64 word;
        std::memcpy(&word, bytes + from, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        from += 8;
    }
    while (from < size && isAscii(bytes[from]))
        ++from;
    return from;
}

// Characters of an ASCII run: one per byte, CR LF together one.
qint64 asciiCharacters(const char *bytes, qsizetype begin, qsizetype end)
{
    qint64 count = end - begin;
    for (const char *cr = bytes + begin;
         (cr = static_cast<const char *>(std::memchr(cr, '\r', static_cast<size_t>(bytes + end - cr))));) {
        if (cr + 1 < bytes + end && cr[1] == '\n')
            --count;
        ++cr;
        if (cr >= bytes + end)
            break;
    }
    return count;
}

// True where a character boundary certainly lies between bytes[at - 1] and bytes[at] without
// looking further: between two ASCII characters other than CR LF. No rule that joins
// characters applies to such a pair, and none looks back past an ASCII character.
bool isPlainBoundary(const char *bytes, qsizetype at)
{
    return isAscii(bytes[at - 1]) && isAscii(bytes[at]) && !(bytes[at - 1] == '\r' && bytes[at] == '\n');
}

} // namespace

ClipboardTextPresentation::ClipboardTextPresentation(const std::optional<QString> &text)
{
    if (text)
        *this = ClipboardTextPresentation(ClipboardText(*text));
}

ClipboardTextPresentation::ClipboardTextPresentation(const ClipboardText &text)
    : m_preview(makePreview(text.utf8()))
    , m_characterCount(countCharacters(text))
{
}

qint64 ClipboardTextPresentation::countCharacters(const QString &text)
{
    return GraphemeClusters::count(text);
}

// ASCII runs are counted by their bytes; only the stretches around other characters, from
// the last plain boundary before them to the first after, go through the full rules.
qint64 ClipboardTextPresentation::countCharacters(const ClipboardText &text)
{
    const QByteArray &utf8 = text.utf8();
    const char *bytes = utf8.constData();
    const qsizetype size = utf8.size();
    qint64 count = 0;
    qsizetype position = 0;
    while (position < size) {
        const qsizetype other = nextNonAscii(bytes, position, size);
        if (other == size) {
            count += asciiCharacters(bytes, position, size);
            break;
        }
        qsizetype begin = other;
        while (begin > position && !isPlainBoundary(bytes, begin))
            --begin;
        count += asciiCharacters(bytes, position, begin);
        qsizetype end = other + 1;
        while (end < size && !isPlainBoundary(bytes, end))
            ++end;
        count += GraphemeClusters::count(ClipboardText::decode(QByteArrayView(bytes + begin, end - begin)));
        position = end;
    }
    return count;
}

QString ClipboardTextPresentation::makePreview(QByteArrayView text)
{
    // Trim the white-space-and-newline set at both ends.
    const ClipboardText::Range trimmed = ClipboardText::trimmedRange(text);
    const qsizetype end = trimmed.end;

    // A line break never joins a following mark into one cluster, so every CR is dropped
    // and every LF becomes a space. Appending never moves an earlier cluster boundary,
    // so cutting the built text at the start of its 141st cluster equals stopping at the
    // first append that passes 140. The text is read in growing chunks so that the work
    // stays bounded by the preview, not by the whole text.
    QString built;
    qsizetype position = trimmed.begin;
    qsizetype chunk = 512;
    while (true) {
        const qsizetype chunkEnd = std::min(end, position + chunk);
        while (position < chunkEnd && built.size() <= previewUnitLimit) {
            qsizetype length = 0;
            const char32_t scalar = ClipboardText::scalarAt(text, position, &length);
            if (scalar == U'\n')
                built.append(QLatin1Char(' '));
            else if (scalar != U'\r')
                appendScalar(built, scalar);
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
