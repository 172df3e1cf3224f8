#include "app/Models/ClipboardTextPresentation.h"

#include "core/Preview/GraphemeClusters.h"

#include <QChar>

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

// ASCII runs are counted by their bytes; only the stretches around other characters are decoded.
qint64 ClipboardTextPresentation::countCharacters(const ClipboardText &text)
{
    const QByteArray &utf8 = text.utf8();
    const char *bytes = utf8.constData();
    return GraphemeClusters::countOverAscii(bytes, utf8.size(), [bytes](qsizetype begin, qsizetype end) {
        return GraphemeClusters::count(ClipboardText::decode(QByteArrayView(bytes + begin, end - begin)));
    });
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
