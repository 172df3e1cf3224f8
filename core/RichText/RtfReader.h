#pragma once

#include "core/RichText/RichText.h"

#include <QByteArray>

#include <optional>

namespace vanto {

// Reads RTF from other programs into a RichText. The input is untrusted: the reader walks it
// once with an explicit group stack, caps nesting, numbers, picture bytes and output, never
// acts on a field's instruction and decodes only PNG and JPEG pictures. Thread-safe.
namespace RtfReader {

struct Limits {
    int maxDepth = 256;                                // nested groups
    qsizetype maxTextLength = qsizetype(16) << 20;     // UTF-16 units; reading stops there
    qsizetype maxPictureBytes = qsizetype(32) << 20;   // all pictures together; more are dropped
    qint64 maxPicturePixels = qint64(4096) * 4096;     // all pictures together; more are dropped
    int maxTableEntries = 4096;                        // fonts and colours; more are ignored
    // Distinct character formats. Past it, a new format keeps its style (bold, italic,
    // underline, strike-out, raised or lowered) and takes the default font, size and colours.
    int maxCharFormats = 4096;
    int maxFontNameBytes = 256;                        // longer names keep their start
};

// Nothing when the data is not RTF, nests deeper than the cap or claims binary data that
// is not there. A missing closing brace at the end reads as if it were there, and anything
// after the closing brace of the outermost group is ignored.
std::optional<RichText> read(const QByteArray &data, const Limits &limits = {});

} // namespace RtfReader
} // namespace vanto
