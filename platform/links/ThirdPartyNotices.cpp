/*
 * Reads the tab-separated index of shipped libraries into notices, whose texts are loaded
 * separately, on request, from the same folder.
 */
#include "platform/links/ThirdPartyNotices.h"

#include <QFile>

namespace vanto {

QString ThirdPartyNotice::text(const QString &folder) const
{
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QList<ThirdPartyNotice> ThirdPartyNotice::listed(const QString &folder)
{
    QList<ThirdPartyNotice> notices;
    QFile index(folder + QStringLiteral("/libraries.tsv"));
    if (!index.open(QIODevice::ReadOnly))
        return notices;
    const QStringList lines = QString::fromUtf8(index.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The name becomes part of a file path in text(), so one with a slash, which could point
        // into another folder, is dropped. Empty columns still count: a line without packages has
        // three fields and yields an empty list.
        if (fields.size() != 3 || fields[0].trimmed().isEmpty() || fields[0].contains(QLatin1Char('/')))
            continue;
        ThirdPartyNotice notice;
        notice.name = fields[0].trimmed();
        notice.packages = fields[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
        notice.libraries = fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts);
        notices.append(notice);
    }
    return notices;
}

} // namespace vanto
