#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

namespace vanto {

// Overwrites secrets in place with a write the optimiser may not drop. Shared Qt arrays are
// not detached first (that would wipe a copy): only the caller's own buffer is overwritten.
void wipeMemory(void *data, std::size_t size);
void wipeBytes(QByteArray &bytes);
void wipeString(QString &text);
void wipeString(std::string &text);

} // namespace vanto
