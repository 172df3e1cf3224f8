#pragma once

#include <QChar>
#include <QStringView>

namespace vanto {

// The length of a text in UTF-8 bytes, without encoding it (a lone surrogate counts as the
// three bytes of the replacement character it becomes).
inline qint64 utf8Length(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace vanto
