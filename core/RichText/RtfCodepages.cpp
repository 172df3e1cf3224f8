/*
 * Decodes RTF text bytes to QString through ICU converters kept in m_converters, one per code
 * page. decode() asks converterFor() for the wanted page, then for 1252, and falls back to Latin-1
 * if neither opens or the conversion fails. The destructor closes what was opened.
 */
#include "core/RichText/RtfCodepages.h"

#include <unicode/ucnv.h>

#include <algorithm>

namespace vanto {

RtfCodepages::~RtfCodepages()
{
    for (auto &[codepage, converter] : m_converters) {
        // Failed lookups are stored as null, so there may be nothing to close.
        if (converter)
            ucnv_close(converter);
    }
}

int RtfCodepages::ofCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

QString RtfCodepages::decode(const QByteArray &bytes, int codepage)
{
    // ASCII needs no converter; empty input also ends here, as an empty string.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    UConverter *converter = converterFor(codepage);
    if (!converter)
        converter = converterFor(1252);
    if (!converter)
        return QString::fromLatin1(bytes);
    // A converter keeps state between calls; without this, a partial character from one text could
    // affect the next.
    ucnv_reset(converter);
    QString decoded(bytes.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar *>(decoded.data()),
                                         int32_t(decoded.size()), bytes.constData(),
                                         int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    decoded.truncate(length);
    return decoded;
}

UConverter *RtfCodepages::converterFor(int codepage)
{
    const auto found = m_converters.find(codepage);
    if (found != m_converters.end())
        return found->second;
    // 1252 is exempt so that the fallback in decode() stays available once the map is full.
    if (m_converters.size() >= maxCodepages && codepage != 1252)
        return nullptr;
    QByteArray name;
    switch (codepage) {
    case 437: name = "ibm-437"; break;
    case 850: name = "ibm-850"; break;
    case 10000: name = "macintosh"; break;
    default: name = "windows-" + QByteArray::number(codepage); break;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        if (converter)
            ucnv_close(converter);
        converter = nullptr;
    }
    // Failures are stored too, so an unknown code page is looked up in ICU once.
    m_converters.emplace(codepage, converter);
    return converter;
}

} // namespace vanto
