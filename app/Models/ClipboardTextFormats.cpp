/*
 * Measures the rich formats kept beside a text; a present but empty buffer adds nothing to
 * byteCount yet makes isEmpty false.
 */
#include "app/Models/ClipboardTextFormats.h"

namespace vanto {

qint64 ClipboardTextFormats::byteCount() const
{
    qint64 total = 0;
    for (const auto *buffer : {&rtf, &html, &rtfd}) {
        if (*buffer)
            total += (*buffer)->size();
    }
    return total;
}

bool ClipboardTextFormats::isEmpty() const
{
    return !rtf && !html && !rtfd;
}

} // namespace vanto
