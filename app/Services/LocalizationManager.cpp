/*
 * Looks up interface texts in a key-to-text table and fills printf-style templates with typed
 * arguments. L10n() goes through the shared manager, which loads its table once from a bundled
 * JSON resource; lookups fall back to the default text or the key. Formatting is independent of
 * the table: format() parses each conversion into a Spec, picks its argument and hands both to
 * formatOne(), which converts the argument to the type the conversion needs.
 */
#include "app/Services/LocalizationManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Resources of a static library are only linked in when initialised by name.
static void initLocalizationResources()
{
    // The macro declares a function of the global namespace, so it has to be expanded outside
    // vanto; inside it, the name would not resolve at link time.
    Q_INIT_RESOURCE(localization);
}

namespace vanto {

namespace {

// A file that cannot be opened, malformed JSON or a top level that is not an object gives an empty
// table, and every lookup then falls back. Entries that are not strings, nested objects included,
// are skipped.
QHash<QString, QString> readTable(const QString &path)
{
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

// One parsed conversion. "%2$-8.3f" gives position 2, flags "-", width "8", precision "3" and
// conversion 'f'.
struct Spec {
    std::optional<int> position; // 1-based, from "%n$"
    QString flags;
    QString width;
    // Unset means no precision was written, which differs from "0": for text, the latter cuts
    // everything off.
    std::optional<QString> precision;
    QChar conversion;
};

// A double keeps six significant digits at most, so 2.5 becomes "2.5" but 1234567.0 becomes
// "1.23457e+06".
QString argumentAsText(const LocalizationManager::Argument &argument)
{
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, double>)
                return QString::asprintf("%g", value);
            else
                return QString::number(value);
        },
        argument.value());
}

// Text that is not a whole number gives 0, and a double loses its fraction: 3.9 becomes 3.
qlonglong argumentAsInteger(const LocalizationManager::Argument &argument)
{
    return std::visit(
        [](const auto &value) -> qlonglong {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return value.toLongLong();
            else
                return static_cast<qlonglong>(value);
        },
        argument.value());
}

double argumentAsDouble(const LocalizationManager::Argument &argument)
{
    return std::visit(
        [](const auto &value) -> double {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return value.toDouble();
            else
                return static_cast<double>(value);
        },
        argument.value());
}

// Pads with spaces only and never shortens. For "ab", width 5 gives "   ab", and with the '-' flag
// "ab   ".
QString padded(QString text, const Spec &spec)
{
    const int width = spec.width.toInt();
    if (text.size() < width) {
        const QString fill(width - text.size(), QLatin1Char(' '));
        text = spec.flags.contains(QLatin1Char('-')) ? text + fill : fill + text;
    }
    return text;
}

QString formatOne(const Spec &spec, const LocalizationManager::Argument &argument)
{
    // QString::asprintf formats numbers in the C locale, which matches en_US for
    // printf conversions (a decimal point and no grouping).
    const QByteArray numeric = QByteArray("%") + spec.flags.toLatin1() + spec.width.toLatin1()
        + (spec.precision ? "." + spec.precision->toLatin1() : QByteArray());
    const char conversion = spec.conversion.toLatin1();
    switch (conversion) {
    case 'd':
    case 'i':
        // The argument is always passed as a 64-bit integer, so "ll" has to be in the format; a
        // mismatch between the two is undefined behaviour. "%05d" with 42 becomes "%05lld" and
        // gives "00042".
        return QString::asprintf((numeric + "lld").constData(), argumentAsInteger(argument));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return QString::asprintf((numeric + "ll" + conversion).constData(),
                                 static_cast<qulonglong>(argumentAsInteger(argument)));
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return QString::asprintf((numeric + conversion).constData(), argumentAsDouble(argument));
    case 'c':
        return padded(QString(QChar(static_cast<char16_t>(argumentAsInteger(argument)))), spec);
    // Only 's' and '@' arrive here from format(). Both take any argument as text; precision cuts
    // it before the width pads it, so "%5.2s" with "abc" gives "   ab".
    default: {
        QString text = argumentAsText(argument);
        if (spec.precision)
            text.truncate(spec.precision->toInt());
        return padded(text, spec);
    }
    }
}

} // namespace

LocalizationManager &LocalizationManager::shared()
{
    // The resource has to be registered before the constructor reads it, or the file would not
    // open and the table would stay empty. The static runs this once, on first use.
    static LocalizationManager manager = [] {
        initLocalizationResources();
        return LocalizationManager(QStringLiteral(":/en.json"));
    }();
    return manager;
}

LocalizationManager::LocalizationManager(const QString &tablePath)
    : m_table(readTable(tablePath))
{
}

LocalizationManager::LocalizationManager(QHash<QString, QString> table)
    : m_table(std::move(table))
{
}

// An entry whose text equals its key counts as untranslated, so the default text, if given, wins
// over it.
QString LocalizationManager::localized(const QString &key, const std::optional<QString> &defaultText) const
{
    const auto found = m_table.constFind(key);
    const QString answer = found != m_table.cend() ? *found : defaultText.value_or(key);
    if (answer == key)
        return defaultText.value_or(key);
    return answer;
}

QString LocalizationManager::format(const QString &templ, const QList<Argument> &arguments)
{
    QString result;
    qsizetype nextArgument = 0;
    const qsizetype length = templ.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = templ.at(i);
        if (c != QLatin1Char('%')) {
            result.append(c);
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < length && templ.at(i) == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        Spec spec;
        // Positional "%n$".
        qsizetype digitsEnd = i;
        // Digits are a position only if '$' follows. Otherwise i stays put and they are read again
        // as flags and width: in "%05d", '0' becomes a flag and "5" the width.
        while (digitsEnd < length && templ.at(digitsEnd).isDigit())
            ++digitsEnd;
        if (digitsEnd > i && digitsEnd < length && templ.at(digitsEnd) == QLatin1Char('$')) {
            spec.position = templ.mid(i, digitsEnd - i).toInt();
            i = digitsEnd + 1;
        }
        while (i < length && QStringLiteral("-+ #0'").contains(templ.at(i))) {
            if (templ.at(i) != QLatin1Char('\''))
                spec.flags.append(templ.at(i));
            ++i;
        }
        while (i < length && templ.at(i).isDigit())
            spec.width.append(templ.at(i++));
        if (i < length && templ.at(i) == QLatin1Char('.')) {
            ++i;
            QString precision;
            while (i < length && templ.at(i).isDigit())
                precision.append(templ.at(i++));
            // A lone dot means precision zero, as in printf: "%.f" with 2.7 gives "3".
            spec.precision = precision.isEmpty() ? QStringLiteral("0") : precision;
        }
        // Length modifiers are dropped, since formatOne() adds the one that fits the type it
        // passes.
        while (i < length && QStringLiteral("hlqLzjt").contains(templ.at(i)))
            ++i;
        if (i >= length || !QStringLiteral("diuxXofFeEgGc@s").contains(templ.at(i))) {
            // Not a conversion we know: keep it as written.
            result.append(templ.mid(start, i - start));
            continue;
        }
        spec.conversion = templ.at(i);
        ++i;
        // Positions count from 1 and do not advance the running index: with a and b, "%2$s %s"
        // gives "b a". A conversion without a matching argument, such as "%0$s", adds nothing.
        const qsizetype index = spec.position ? *spec.position - 1 : nextArgument++;
        if (index >= 0 && index < arguments.size())
            result.append(formatOne(spec, arguments.at(index)));
    }
    return result;
}

QString L10n(const QString &key, const std::optional<QString> &defaultText)
{
    return LocalizationManager::shared().localized(key, defaultText);
}

} // namespace vanto
