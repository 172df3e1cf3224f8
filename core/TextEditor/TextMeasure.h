#pragma once

#include <QChar>
#include <QStringView>

namespace vanto {

// The length of a text in UTF-8 bytes, without encoding it (a lone surrogate counts as the
// three bytes of the replacement character it becomes).
inline qint64 utf8Length(QStringView text)
{
    // Counted in fixed blocks without branches, which the compiler turns into vector code;
    // pairs are looked for only when there are surrogates at all.
    const qsizetype n = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    qint64 bytes = n;
    qsizetype surrogates = 0;
    constexpr int block = 32;
    qsizetype i = 0;
    for (; i + block <= n; i += block) {
        unsigned extra = 0;
        unsigned found = 0;
        for (int k = 0; k < block; ++k) {
            const char16_t c = units[i + k];
            extra += unsigned(c >= 0x80) + unsigned(c >= 0x800);
            found += unsigned((c & 0xF800) == 0xD800);
        }
        bytes += extra;
        surrogates += found;
    }
    for (; i < n; ++i) {
        const char16_t c = units[i];
        bytes += (c >= 0x80) + (c >= 0x800);
        surrogates += (c & 0xF800) == 0xD800;
    }
    if (surrogates > 0) {
        for (qsizetype j = 0; j + 1 < n; ++j) {
            if (QChar::isHighSurrogate(units[j]) && QChar::isLowSurrogate(units[j + 1])) {
                bytes -= 2; // 4 bytes, not 3 + 3
                ++j;
            }
        }
    }
    return bytes;
}

// Whether the text has more than `limit` UTF-8 bytes: every code unit makes one to three
// bytes, so most texts are decided by their length alone.
inline bool utf8LengthExceeds(QStringView text, qint64 limit)
{
    const qint64 units = text.size();
    if (units > limit)
        return true;
    if (units <= limit / 3)
        return false;
    return utf8Length(text) > limit;
}

} // namespace vanto
