#pragma once

#include <QByteArray>
#include <QString>

#include <unordered_map>

struct UConverter;

namespace vanto {

// The code pages of RTF text (\ansicpg, a font's \fcharset, \cpg): bytes to text through ICU's
// converters, opened once per code page and reader. Unknown code pages read as Windows-1252, and
// so do those named after the first `maxCodepages`.
class RtfCodepages {
public:
    // Documents name a few; one naming thousands would have ICU look each of them up.
    static constexpr size_t maxCodepages = 32;

    RtfCodepages() = default;
    RtfCodepages(const RtfCodepages &) = delete;
    RtfCodepages &operator=(const RtfCodepages &) = delete;
    ~RtfCodepages();

    // The code page of a font's character set; 0 for the document's own.
    static int ofCharset(int charset);

    QString decode(const QByteArray &bytes, int codepage);

private:
    UConverter *converterFor(int codepage);

    std::unordered_map<int, UConverter *> m_converters;
};

} // namespace vanto
