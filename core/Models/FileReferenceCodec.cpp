/*
 * Turns a list of file URLs into one text and back. Encoding reduces each URL to a trimmed path
 * and picks the plain or JSON form for the whole list; decoding tells the forms apart by the
 * prefix, checks every path and only then builds URLs. Both directions work without touching the
 * disk, and the one shared state is an atomic counter of decode calls.
 */
#include "core/Models/FileReferenceCodec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>

namespace vanto {

namespace {

std::atomic<quint64> decodes{0};

QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    // Stops at one character so that the root stays "/", while "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Writes a JSON string the way the standard encoder of the other half of this format
// does: quotation mark, backslash and slash escaped, control characters escaped,
// everything else as itself.
void appendJsonString(QString &out, const QString &value)
{
    out.append(QLatin1Char('"'));
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out.append(QLatin1String("\\\""));
            break;
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case '/':
            out.append(QLatin1String("\\/"));
            break;
        case '\b':
            out.append(QLatin1String("\\b"));
            break;
        case '\f':
            out.append(QLatin1String("\\f"));
            break;
        case '\n':
            out.append(QLatin1String("\\n"));
            break;
        case '\r':
            out.append(QLatin1String("\\r"));
            break;
        case '\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (c.unicode() < 0x20)
                out.append(QString::asprintf("\\u%04x", c.unicode()));
            else
                out.append(c);
        }
    }
    out.append(QLatin1Char('"'));
}

} // namespace

QString FileReferenceCodec::encode(const QList<QUrl> &urls)
{
    QStringList paths;
    paths.reserve(urls.size());
    bool needsJson = false;
    for (const QUrl &url : urls) {
        paths.append(pathOf(url));
        // One path with a line feed moves the whole list to JSON, since a plain join would split
        // that path in two on decoding.
        needsJson = needsJson || paths.constLast().contains(QLatin1Char('\n'));
    }
    if (!needsJson)
        return paths.join(QLatin1Char('\n'));
    QString json = jsonPrefix + QLatin1Char('[');
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i > 0)
            json.append(QLatin1Char(','));
        appendJsonString(json, paths.at(i));
    }
    json.append(QLatin1Char(']'));
    return json;
}

QList<QUrl> FileReferenceCodec::decode(const std::optional<QString> &text)
{
    decodes.fetch_add(1, std::memory_order_relaxed);
    if (!text || text->isEmpty())
        return {};
    QStringList paths;
    // An absolute path starts with a slash, so this prefix cannot be mistaken for the first path
    // of the plain form.
    if (text->startsWith(jsonPrefix)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text->mid(jsonPrefix.size()).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return {};
        const QJsonArray array = document.array();
        for (const QJsonValue &value : array) {
            if (!value.isString())
                return {};
            paths.append(value.toString());
        }
    } else {
        paths = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    for (const QString &path : paths) {
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
            return {};
    }
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.append(fileURL(path));
    return urls;
}

quint64 FileReferenceCodec::decodeCount()
{
    return decodes.load(std::memory_order_relaxed);
}

QUrl FileReferenceCodec::fileURL(const QString &absolutePath)
{
    qsizetype extra = 0;
    // Stops on the last slash of the leading run, which is kept: "///home/a" gives extra = 2 and
    // leaves "/home/a", and "//" leaves "/".
    while (extra + 1 < absolutePath.size() && absolutePath.at(extra) == QLatin1Char('/')
           && absolutePath.at(extra + 1) == QLatin1Char('/'))
        ++extra;
    return QUrl::fromLocalFile(absolutePath.mid(extra));
}

} // namespace vanto
