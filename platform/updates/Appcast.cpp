/*
 * Turns feed XML into the release with the highest version, or an error text. The reader is walked
 * once: an item's start clears a working release, its fields fill it, and its end has parseVersion
 * turn the version into numbers that compareVersions ranks against the best so far. XML errors are
 * looked at only after the walk, so a document broken near its end yields no release even if good
 * items came first.
 */
#include "platform/updates/Appcast.h"

#include <QXmlStreamReader>

namespace vanto::updates {

std::optional<QList<int>> parseVersion(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    QList<int> numbers;
    for (const QString &part : parts) {
        // Nine digits at most keep toInt in range: 999999999 fits an int, where ten digits might
        // not. The empty test catches "", "1." and "1..2".
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        numbers.append(part.toInt());
    }
    return numbers;
}

int compareVersions(const QList<int> &a, const QList<int> &b)
{
    // "1.10" beats "1.9" because 10 > 9 as numbers, and "1.2" equals "1.2.0" because the absent
    // part reads as 0.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

AppcastResult parseAppcast(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    std::optional<Release> newest;
    std::optional<QList<int>> newestNumbers;
    bool inItem = false;
    Release current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("item")) {
                inItem = true;
                current = {};
            } else if (inItem
                       && (name == QLatin1String("version")
                           || name == QLatin1String("shortVersionString"))) {
                const QString text = reader.readElementText();
                // The display version wins over a build number when both are given.
                if (current.version.isEmpty() || name == QLatin1String("shortVersionString"))
                    current.version = text.trimmed();
            } else if (inItem && name == QLatin1String("link")) {
                current.link = QUrl(reader.readElementText().trimmed(), QUrl::StrictMode);
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item")) {
            inItem = false;
            // An item without a version is passed over and the walk goes on, unlike one whose
            // version is unreadable.
            if (current.version.isEmpty())
                continue;
            const auto numbers = parseVersion(current.version);
            if (!numbers)
                return {std::nullopt, QStringLiteral("unreadable version")};
            // Strictly greater, so of equal versions the first in the feed stays.
            if (!newestNumbers || compareVersions(*numbers, *newestNumbers) > 0) {
                newestNumbers = numbers;
                newest = current;
            }
        }
    }
    if (reader.hasError())
        return {std::nullopt, QStringLiteral("not a feed")};
    if (!newest)
        return {std::nullopt, QStringLiteral("no versions")};
    return {newest, {}};
}

} // namespace vanto::updates
