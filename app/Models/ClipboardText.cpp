/*
 * Converts text between UTF-16 and the kept byte form, and trims or steps through those bytes
 * without decoding them all. Encoding measures first and then fills a buffer of that size;
 * decoding splits at the kept surrogates and leaves the runs between them to Qt. The byte readers
 * expect well-formed input, so outside bytes have to enter through fromUtf8, which checks them,
 * while fromStored takes them as they are. The one piece of shared state is an atomic count of
 * decoded bytes.
 */
#include "app/Models/ClipboardText.h"

#include <QChar>
#include <QStringDecoder>

#include <atomic>
#include <cstring>

namespace vanto {

namespace {

// A lone surrogate as kept: 0xED and a second byte of 0xA0 to 0xBF, which valid UTF-8
// never holds (0xED leads only U+D000 to U+D7FF there, with second bytes up to 0x9F).
bool isKeptSurrogate(const char *bytes, qsizetype remaining)
{
    // U+D800 is kept as ED A0 80: A0 & E0 gives A0, a match. U+D7FF is ED 9F BF: 9F & E0 gives 80,
    // so it stays with the ordinary text.
    return remaining >= 3 && static_cast<uchar>(bytes[0]) == 0xED && (static_cast<uchar>(bytes[1]) & 0xE0) == 0xA0;
}

// QString::fromUtf8 would drop a leading U+FEFF as a byte-order mark.
QString decodeKeepingBom(const char *data, qsizetype size)
{
    // ConvertInitialBom passes a leading U+FEFF through as a character. decode() comes here once
    // per run, so a U+FEFF right after a kept surrogate survives as well.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

std::atomic<qint64> clipboardTextDecoded{0};

bool startsWithByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

} // namespace

ClipboardText ClipboardText::fromUtf8(const QByteArray &bytes)
{
    // Encoded surrogates are not valid UTF-8, so foreign bytes holding them take the converting
    // path below. A byte-order mark is valid and needs its own test, or it would be kept as text.
    if (bytes.isValidUtf8() && !startsWithByteOrderMark(bytes))
        return fromStored(bytes);
    return ClipboardText(QString::fromUtf8(bytes));
}

ClipboardText ClipboardText::fromStored(const QByteArray &bytes)
{
    ClipboardText text;
    text.m_bytes = bytes;
    return text;
}

bool ClipboardText::isBlank() const
{
    const Range range = trimmedRange();
    return range.begin == range.end;
}

QString ClipboardText::trimmed() const
{
    const Range range = trimmedRange();
    return decode(QByteArrayView(m_bytes).sliced(range.begin, range.end - range.begin));
}

qsizetype ClipboardText::encodedLength(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype length = 0;
    qsizetype i = 0;
    while (i < size) {
        // ASCII four units at a time: most copied text is ASCII.
        if (i + 4 <= size) {
            quint64 word;
            std::memcpy(&word, units + i, sizeof word);
            // The mask covers the top nine bits of each 16-bit unit, so zero means all four are
            // below 0x80, in either byte order. The memcpy is there because the units need not be
            // aligned for a 64-bit read.
            if ((word & 0xFF80FF80FF80FF80ULL) == 0) {
                length += 4;
                i += 4;
                continue;
            }
        }
        const char16_t unit = units[i++];
        if (unit < 0x80)
            length += 1;
        else if (unit < 0x800)
            length += 2;
        else if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i])) {
            length += 4;
            ++i;
        } else {
            // Everything else from U+0800 up, a lone surrogate included. These cases must match
            // the branches of encode(), which sizes its buffer from this result.
            length += 3;
        }
    }
    return length;
}

// QString::toUtf8 would reserve three bytes per unit for good and turn a lone surrogate into '?'.
QByteArray ClipboardText::encode(QStringView text)
{
    const qsizetype length = encodedLength(text);
    // Only ASCII takes one byte per unit, so equal lengths mean pure ASCII, for which Latin-1
    // gives the same bytes. A single "é" is one unit but two bytes and goes on to the loop.
    if (length == text.size())
        return text.toLatin1();
    // Uninitialized, so the loop has to write exactly `length` bytes: fewer would leave garbage at
    // the end, more would overrun the buffer.
    QByteArray bytes(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t scalar = units[i];
        if (scalar < 0x80) {
            *out++ = static_cast<uchar>(scalar);
            continue;
        }
        if (scalar < 0x800) {
            *out++ = static_cast<uchar>(0xC0 | (scalar >> 6));
            *out++ = static_cast<uchar>(0x80 | (scalar & 0x3F));
            continue;
        }
        // A proper pair becomes four bytes: D83D DE00 is U+1F600, written as F0 9F 98 80. A
        // surrogate without its partner falls to the three-byte branch.
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            scalar = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
            *out++ = static_cast<uchar>(0xF0 | (scalar >> 18));
            *out++ = static_cast<uchar>(0x80 | ((scalar >> 12) & 0x3F));
        } else {
            *out++ = static_cast<uchar>(0xE0 | (scalar >> 12));
        }
        *out++ = static_cast<uchar>(0x80 | ((scalar >> 6) & 0x3F));
        *out++ = static_cast<uchar>(0x80 | (scalar & 0x3F));
    }
    return bytes;
}

qint64 ClipboardText::decodedBytes()
{
    return clipboardTextDecoded.load(std::memory_order_relaxed);
}

QString ClipboardText::decode(QByteArrayView bytes)
{
    // Relaxed order is enough: the counter guards no other data.
    clipboardTextDecoded.fetch_add(bytes.size(), std::memory_order_relaxed);
    const char *const end = bytes.data() + bytes.size();
    const auto nextSurrogate = [end](const char *from) -> const char * {
        while (from != end
               && (from = static_cast<const char *>(std::memchr(from, 0xED, static_cast<size_t>(end - from))))) {
            // 0xED also leads ordinary characters from U+D000 to U+D7FF, so each hit is checked
            // and the search moves on by one byte if it fails.
            if (isKeptSurrogate(from, end - from))
                return from;
            ++from;
        }
        return nullptr;
    };
    if (bytes.isEmpty())
        return QString();
    const char *surrogate = nextSurrogate(bytes.data());
    if (!surrogate)
        return decodeKeepingBom(bytes.data(), bytes.size());

    // Rare: the valid runs decoded by Qt, the surrogates between them by hand.
    QString text;
    // Enough for the whole result, since no character takes more UTF-16 units than kept bytes.
    text.reserve(bytes.size());
    const char *run = bytes.data();
    for (; surrogate; surrogate = nextSurrogate(run)) {
        text += decodeKeepingBom(run, surrogate - run);
        const auto second = static_cast<uchar>(surrogate[1]);
        const auto third = static_cast<uchar>(surrogate[2]);
        // For ED A0 80 the second byte gives 0x20 << 6 = 0x800 and the third 0, so the unit is
        // 0xD800 again.
        text += QChar(static_cast<char16_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F)));
        run = surrogate + 3;
    }
    text += decodeKeepingBom(run, end - run);
    return text;
}

char32_t ClipboardText::scalarAt(QByteArrayView bytes, qsizetype index, qsizetype *length)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data()) + index;
    const qsizetype remaining = bytes.size() - index;
    // Read before any check, so `index` must be less than the size.
    const uchar lead = data[0];
    // Kept bytes are well formed; the checks against `remaining` only guard a cut buffer.
    if (lead < 0x80 || remaining < 2) {
        *length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        *length = 2;
        return (char32_t(lead & 0x1F) << 6) | (data[1] & 0x3F);
    }
    // The length is capped at what remains, so a caller stepping by it never passes the end: E2 82
    // cut short gives length 2 and U+FFFD.
    if (lead < 0xF0 || remaining < 4) {
        *length = std::min<qsizetype>(3, remaining);
        if (remaining < 3)
            return QChar::ReplacementCharacter;
        return (char32_t(lead & 0x0F) << 12) | (char32_t(data[1] & 0x3F) << 6) | (data[2] & 0x3F);
    }
    *length = 4;
    return (char32_t(lead & 0x07) << 18) | (char32_t(data[1] & 0x3F) << 12) | (char32_t(data[2] & 0x3F) << 6)
        | (data[3] & 0x3F);
}

qsizetype ClipboardText::lengthBefore(QByteArrayView bytes, qsizetype end)
{
    // Steps back over continuation bytes (10xxxxxx), four bytes at most. For 61 E2 82 AC with
    // `end` 4 it stops at E2 and returns 3. `end` must be above 0.
    qsizetype start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<uchar>(bytes[start]) & 0xC0) == 0x80)
        --start;
    return end - start;
}

bool ClipboardText::isTrimmedScalar(char32_t scalar)
{
    // U+0085 is a control character by category, so the switch below would miss it; it is tested
    // by value here.
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x20 || scalar == 0x85)
        return true;
    if (scalar < 0x80)
        return false;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

ClipboardText::Range ClipboardText::trimmedRange(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end) {
        qsizetype length = 0;
        if (!isTrimmedScalar(scalarAt(bytes, begin, &length)))
            break;
        begin += length;
    }
    // A blank text has already moved `begin` to the end, so this loop does not run and the range
    // is empty. For " a " the result is 1 to 2.
    while (end > begin) {
        const qsizetype length = lengthBefore(bytes, end);
        qsizetype ignored = 0;
        if (!isTrimmedScalar(scalarAt(bytes, end - length, &ignored)))
            break;
        end -= length;
    }
    return {begin, end};
}

} // namespace vanto
