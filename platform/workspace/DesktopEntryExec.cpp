#include "platform/workspace/DesktopEntryExec.h"

namespace vanto::DesktopEntryExec {

namespace {

// Undoes the escapes of a Desktop Entry string value: \s \n \t \r \\.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(u' ');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case '\\':
            out.append(u'\\');
            break;
        default:
            // Not a string escape: left for the Exec quoting rules.
            out.append(u'\\');
            out.append(next);
        }
    }
    return out;
}

bool isFieldCodeLetter(QChar c)
{
    return QStringLiteral("fFuUdDnNickvm").contains(c);
}

bool isFileCode(QChar c)
{
    return c == u'f' || c == u'F' || c == u'u' || c == u'U';
}

// What one URL stands for under a file code: a path for local files, otherwise the URL for
// %u/%U and nothing for %f/%F (which only take local files).
std::optional<QString> urlValue(const QUrl &url, QChar code)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (code == u'u' || code == u'U')
        return url.toString(QUrl::FullyEncoded);
    return std::nullopt;
}

QStringList urlValues(const QList<QUrl> &urls, QChar code)
{
    QStringList values;
    for (const QUrl &url : urls) {
        if (const auto value = urlValue(url, code))
            values.append(*value);
    }
    return values;
}

struct Word {
    QString text;
    bool quoted = false;
};

// Splits the unescaped value into words by the quoting rules; nothing when malformed.
std::optional<QList<Word>> splitWords(const QString &value)
{
    QList<Word> words;
    Word current;
    bool inWord = false;
    bool inQuotes = false;
    auto finish = [&] {
        if (inWord)
            words.append(current);
        current = Word{};
        inWord = false;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\') {
                if (i + 1 == value.size())
                    return std::nullopt;
                const QChar next = value.at(++i);
                if (next != u'"' && next != u'`' && next != u'$' && next != u'\\')
                    return std::nullopt;
                current.text.append(next);
            } else {
                current.text.append(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            finish();
        } else if (c == u'"') {
            inWord = true;
            inQuotes = true;
            current.quoted = true;
        } else {
            inWord = true;
            current.text.append(c);
        }
    }
    if (inQuotes)
        return std::nullopt;
    finish();
    return words;
}

} // namespace

std::optional<QStringList> expand(const QString &storedValue, const QList<QUrl> &urls)
{
    const auto words = splitWords(unescapeString(storedValue));
    if (!words)
        return std::nullopt;

    QStringList arguments;
    bool sawFileCode = false;
    for (const Word &word : *words) {
        const QString &text = word.text;
        // The program comes from the line itself, never from a file given to it.
        const QList<QUrl> &files = arguments.isEmpty() ? QList<QUrl>() : urls;
        // An unquoted word that is only a field code becomes as many arguments as it stands for.
        if (!word.quoted && text.size() == 2 && text.at(0) == u'%' && isFieldCodeLetter(text.at(1))) {
            const QChar code = text.at(1);
            if (isFileCode(code)) {
                sawFileCode = true;
                QStringList values = urlValues(files, code);
                if (code == u'f' || code == u'u')
                    values = values.mid(0, 1);
                arguments.append(values);
            }
            continue;
        }
        // Inside a word a field code stands for at most one value.
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'%' && i + 1 < text.size()) {
                const QChar next = text.at(i + 1);
                if (next == u'%') {
                    out.append(u'%');
                    ++i;
                    continue;
                }
                if (isFieldCodeLetter(next)) {
                    if (isFileCode(next)) {
                        sawFileCode = true;
                        out.append(urlValues(files, next).value(0));
                    }
                    ++i;
                    continue;
                }
            }
            out.append(c);
        }
        arguments.append(out);
    }
    if (!sawFileCode && !urls.isEmpty() && !arguments.isEmpty()) {
        if (const auto path = urlValue(urls.first(), u'u'))
            arguments.append(*path);
    }
    return arguments;
}

} // namespace vanto::DesktopEntryExec
