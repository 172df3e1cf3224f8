/*
 * Looks up texts in a key/text table and fills printf-style templates. The shared instance loads
 * its table from an embedded JSON resource; L10n() and L10nFormat() go through it. format() scans
 * a template, collects each conversion into a Spec and passes it with its argument to formatOne(),
 * which converts by the argument's actual type and then pads.
 */
#include "app/Models/LocalizationManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <charconv>
#include <cmath>

// Resources of a static library are only linked in when initialised by name.
static void initLocalizationResources()
{
    // The macro declares a function outside any namespace, so this wrapper has to stay at global
    // scope to link.
    Q_INIT_RESOURCE(localization);
}

namespace vanto {

namespace {

QHash<QString, QString> readTable(const QString &path)
{
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // If parsing failed the document is null and gives an empty object, so the result is an empty
    // table and not an error.
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

// One parsed conversion. Width and precision stay as digit strings until they are applied; an
// empty width converts to 0, meaning no padding.
struct Spec {
    std::optional<int> position; // 1-based, from "%n$"
    QString flags;
    QString width;
    // Unset differs from "0": "%.0f" asks for no decimals, while "%f" gets the default of 6.
    std::optional<QString> precision;
    QChar conversion;
};

QString argumentAsText(const LocalizationManager::Argument &argument)
{
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, double>) {
                // Without a precision argument, to_chars writes the shortest text that reads back
                // as the same double, so 0.1 becomes "0.1".
                std::array<char, 64> buffer{};
                const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
                return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
            }
            else
                return QString::number(value);
        },
        argument.value());
}

qlonglong argumentAsInteger(const LocalizationManager::Argument &argument)
{
    return std::visit(
        [](const auto &value) -> qlonglong {
            using T = std::decay_t<decltype(value)>;
            // Text that is not a number converts to 0. An unsigned value above the signed range
            // wraps here, and the cast back to unsigned in formatOne() restores it for %u, %x and
            // %o.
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

// Width is a minimum: longer text is kept whole. Fill goes on the left unless the "-" flag is set.
QString padded(QString text, const Spec &spec)
{
    const int width = spec.width.toInt();
    if (text.size() < width) {
        const QString fill(width - text.size(), QLatin1Char(' '));
        text = spec.flags.contains(QLatin1Char('-')) ? text + fill : fill + text;
    }
    return text;
}

// Sign, zero padding and width around the digits of a number.
QString paddedNumber(const QString &digits, bool negative, const Spec &spec, bool zeroPaddingAllowed)
{
    QString sign;
    if (negative)
        sign = QStringLiteral("-");
    else if (spec.flags.contains(QLatin1Char('+')))
        sign = QStringLiteral("+");
    else if (spec.flags.contains(QLatin1Char(' ')))
        sign = QStringLiteral(" ");
    const int width = spec.width.toInt();
    const qsizetype length = sign.size() + digits.size();
    // Zeros go between sign and digits: -42 with "%06d" gives "-00042". The "-" flag overrides
    // "0", as in printf.
    if (zeroPaddingAllowed && spec.flags.contains(QLatin1Char('0')) && !spec.flags.contains(QLatin1Char('-'))
        && length < width)
        return sign + QString(width - length, QLatin1Char('0')) + digits;
    return padded(sign + digits, spec);
}

template <typename T>
QString toChars(T value, int base)
{
    // The longest case is a 64-bit value in octal, 22 digits, so the buffer suffices.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, base);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// Numbers follow printf in the C locale (which matches en_US for these conversions)
// whatever locale the process runs under.
QString formatOne(const Spec &spec, const LocalizationManager::Argument &argument)
{
    const char conversion = spec.conversion.toLatin1();
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        const qlonglong value = argumentAsInteger(argument);
        const bool isSigned = conversion == 'd' || conversion == 'i';
        const bool negative = isSigned && value < 0;
        // Negating in unsigned arithmetic keeps the most negative 64-bit value well defined,
        // whereas negating it as signed would overflow.
        const qulonglong magnitude = negative ? 0ULL - static_cast<qulonglong>(value) : static_cast<qulonglong>(value);
        const int base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
        QString digits = toChars(magnitude, base);
        if (conversion == 'X')
            digits = digits.toUpper();
        // Precision is the minimum digit count: 7 with "%.3d" gives "007", and 0 with "%.0d" gives
        // no digits.
        if (spec.precision) {
            const int minimum = spec.precision->toInt();
            if (minimum == 0 && magnitude == 0)
                digits.clear();
            else if (digits.size() < minimum)
                digits.prepend(QString(minimum - digits.size(), QLatin1Char('0')));
        }
        // A given precision switches off the "0" flag, as printf does for integers.
        return paddedNumber(digits, negative, spec, !spec.precision);
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
        const double value = argumentAsDouble(argument);
        if (!std::isfinite(value)) {
            QString text = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
            if (QChar(conversion).isUpper())
                text = text.toUpper();
            // Zero padding is off, since "000inf" would not be readable as a number.
            return paddedNumber(text, std::signbit(value) && !std::isnan(value), spec, false);
        }
        const int precision = spec.precision ? spec.precision->toInt() : 6;
        const std::chars_format format = (conversion == 'f' || conversion == 'F') ? std::chars_format::fixed
            : (conversion == 'e' || conversion == 'E')                           ? std::chars_format::scientific
                                                                                 : std::chars_format::general;
        // The largest double has 309 integer digits, so "%f" at the default precision fits. Output
        // that exceeds the buffer makes to_chars report an error and the result is empty.
        std::array<char, 512> buffer{};
        const auto result =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), format, precision);
        if (result.ec != std::errc())
            return {};
        QString digits = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
        if (QChar(conversion).isUpper())
            digits = digits.toUpper();
        // signbit also sees negative zero, so -0.04 with "%.1f" prints "-0.0".
        return paddedNumber(digits, std::signbit(value), spec, true);
    }
    case 'c':
        return padded(QString(QChar(static_cast<char16_t>(argumentAsInteger(argument)))), spec);
    // Handles "%@" and "%s". Precision cuts the text before padding: "%.3s" turns "abcdef" into
    // "abc".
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
    // The resource must be registered before the constructor opens the table, so both happen in
    // the initialiser, which runs once.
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

QString LocalizationManager::localized(const QString &key, const std::optional<QString> &defaultText) const
{
    const auto found = m_table.constFind(key);
    const QString answer = found != m_table.cend() ? *found : defaultText.value_or(key);
    // A table text equal to its key counts as untranslated and gives way to the default.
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
        while (digitsEnd < length && templ.at(digitsEnd).isDigit())
            ++digitsEnd;
        // Digits are a position only when "$" follows. Otherwise i has not moved and they are read
        // again as flags or width, as in "%5d".
        if (digitsEnd > i && digitsEnd < length && templ.at(digitsEnd) == QLatin1Char('$')) {
            spec.position = templ.mid(i, digitsEnd - i).toInt();
            i = digitsEnd + 1;
        }
        // The grouping apostrophe is accepted but dropped, so no thousands separators are
        // produced.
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
            spec.precision = precision.isEmpty() ? QStringLiteral("0") : precision;
        }
        // Length modifiers are skipped because the argument carries its own type; "%lld" acts like
        // "%d".
        while (i < length && QStringLiteral("hlqLzjt").contains(templ.at(i)))
            ++i;
        if (i >= length || !QStringLiteral("diuxXofFeEgGc@s").contains(templ.at(i))) {
            // Not a conversion we know: keep it as written.
            result.append(templ.mid(start, i - start));
            // The stopping character is left for the next round: "%5y" emits "%5", then "y" as
            // ordinary text. No argument is used up.
            continue;
        }
        spec.conversion = templ.at(i);
        ++i;
        // Positions do not advance the running index: "%2$@ %@" with a and b gives "b a". A
        // conversion without a matching argument adds nothing.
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
