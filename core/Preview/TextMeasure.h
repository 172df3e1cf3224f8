#pragma once

#include <QChar>
#include <QStringView>

namespace vanto {

// The length of a text in UTF-8 bytes, without encoding it (a lone surrogate counts as the
// three bytes of the replacement character it becomes).
inline qint64 utf8Length(QStringView text)
{
    // Counted without branches so that the loop vectorises; pairs are looked for only when
    // there are surrogates at all.
    const qsizetype n = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    qint64 bytes = n;
    qsizetype surrogates = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        bytes += (c >= 0x80) + (c >= 0x800);
        surrogates += (c & 0xF800) == 0xD800;
    }
    if (surrogates > 0) {
        for (qsizetype i = 0; i + 1 < n; ++i) {
            if (QChar::isHighSurrogate(units[i]) && QChar::isLowSurrogate(units[i + 1])) {
                bytes -= 2; // 4 bytes, not 3 + 3
                ++i;
            }
        }
    }
    return bytes;
}

} // namespace vanto
