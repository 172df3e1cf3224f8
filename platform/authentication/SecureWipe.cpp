#include "platform/authentication/SecureWipe.h"

#include <string.h>

namespace vanto {

void wipeMemory(void *data, std::size_t size)
{
    if (data && size > 0)
        explicit_bzero(data, size);
}

void wipeBytes(QByteArray &bytes)
{
    // Only an unshared array is ours to overwrite; data() would detach a shared one.
    if (!bytes.isDetached()) {
        bytes.clear();
        return;
    }
    wipeMemory(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

void wipeString(QString &text)
{
    if (!text.isDetached()) {
        text.clear();
        return;
    }
    wipeMemory(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void wipeString(std::string &text)
{
    // The whole capacity: a shorter value may have left older characters behind.
    wipeMemory(text.data(), text.capacity());
    text.clear();
}

} // namespace vanto
