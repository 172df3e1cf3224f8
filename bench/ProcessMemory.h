#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

namespace vanto::bench {

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; -1 when it cannot be read.
inline qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// The same field in MiB; 0 when it cannot be read.
inline double statusMB(const char *field)
{
    const qint64 bytes = statusBytes(QByteArray(field));
    return bytes < 0 ? 0 : double(bytes) / (1 << 20);
}

// Starts the resident peak (VmHWM) again from the present resident size; returns that size in bytes.
inline qint64 startPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return statusBytes("VmRSS:");
}

} // namespace vanto::bench
