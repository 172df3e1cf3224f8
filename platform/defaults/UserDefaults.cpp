/*
 * Sorts QVariants into a fixed set of kinds and builds typed access on the virtual object() and
 * setObject(), which the stores implement. The getters that return an optional give a value only
 * when its kind fits, while boolValue(), integer() and doubleValue() convert between Booleans and
 * numbers and fall back to false or 0. Stores pass values through isStorable() before keeping
 * them. parsePlainJson() stands apart: it turns ordinary JSON without type fields into a map of
 * such values.
 */
#include "platform/defaults/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace vanto {

namespace {

// The outermost value is at depth 0, so 32 levels may lie below it. encode() and decode() in
// JsonUserDefaults stop at the same depth; a higher number here alone would accept values that are
// not written in full.
constexpr int maxNesting = 32;

// Goes by the exact type held and converts nothing: the text "1" is Text, not an Integer. An
// invalid QVariant has no kind.
std::optional<UserDefaults::Kind> kindOfValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return UserDefaults::Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return UserDefaults::Kind::Integer;
    case QMetaType::ULongLong:
        // Above 9223372036854775807 the value would turn negative as a qint64.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return UserDefaults::Kind::Integer;
        return std::nullopt;
    case QMetaType::Double:
    case QMetaType::Float:
        // JSON has no form for NaN or the infinities.
        if (std::isfinite(value.toDouble()))
            return UserDefaults::Kind::Double;
        return std::nullopt;
    case QMetaType::QString:
        return UserDefaults::Kind::Text;
    case QMetaType::QStringList:
        return UserDefaults::Kind::TextList;
    case QMetaType::QVariantMap:
        return UserDefaults::Kind::Dictionary;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid())
            return UserDefaults::Kind::Date;
        return std::nullopt;
    case QMetaType::QVariantList:
        return UserDefaults::Kind::List;
    default:
        return std::nullopt;
    }
}

// Looks into dictionaries and lists, where a single element that cannot be stored refuses the
// whole value.
bool storable(const QVariant &value, int depth)
{
    if (depth > maxNesting)
        return false;
    const auto kind = kindOfValue(value);
    if (!kind)
        return false;
    if (*kind == UserDefaults::Kind::Dictionary) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!storable(it.value(), depth + 1))
                return false;
        }
    } else if (*kind == UserDefaults::Kind::List) {
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            if (!storable(element, depth + 1))
                return false;
        }
    }
    return true;
}

// Guesses the kind from the JSON type alone: 5 becomes an Integer and 2.5 a Double. Text that
// looks like a date stays text.
std::optional<QVariant> fromPlain(const QJsonValue &json, int depth)
{
    if (depth > maxNesting)
        return std::nullopt;
    switch (json.type()) {
    case QJsonValue::Bool:
        return QVariant(json.toBool());
    case QJsonValue::Double: {
        const QVariant number = json.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QVariant(number.toLongLong());
        const double d = json.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(json.toString());
    case QJsonValue::Array: {
        const QJsonArray array = json.toArray();
        bool allText = true;
        QVariantList list;
        for (const QJsonValue &element : array) {
            auto value = fromPlain(element, depth + 1);
            if (!value)
                return std::nullopt;
            allText = allText && value->typeId() == QMetaType::QString;
            list.append(*value);
        }
        // An array of strings only becomes a text list, and so does an empty one, since no element
        // clears the flag. ["a", 1] stays a general list.
        if (allText)
            return QVariant(QVariant(list).toStringList());
        return QVariant(list);
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        QVariantMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            auto value = fromPlain(it.value(), depth + 1);
            if (!value)
                return std::nullopt;
            map.insert(it.key(), *value);
        }
        return QVariant(map);
    }
    // A null lands here and makes the whole document fail, however deep it lies.
    default:
        return std::nullopt;
    }
}

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : QObject(parent)
{
}

UserDefaults::~UserDefaults() = default;

std::optional<UserDefaults::Kind> UserDefaults::kindOf(const QVariant &value)
{
    return kindOfValue(value);
}

bool UserDefaults::isStorable(const QVariant &value)
{
    return storable(value, 0);
}

// In both stores this is also true for a key that has just a registered default.
bool UserDefaults::objectExists(const QString &key) const
{
    return object(key).isValid();
}

std::optional<UserDefaults::Kind> UserDefaults::kind(const QString &key) const
{
    return kindOfValue(object(key));
}

bool UserDefaults::isStoredBool(const QString &key) const
{
    return kind(key) == Kind::Boolean;
}

// Tells "not a Boolean" from false: a stored 0 gives nothing here but false from boolValue(). The
// value is fetched once, so the kind tested belongs to the value returned.
std::optional<bool> UserDefaults::storedBool(const QString &key) const
{
    const QVariant value = object(key);
    if (kindOfValue(value) != Kind::Boolean)
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> UserDefaults::storedInteger(const QString &key) const
{
    const QVariant value = object(key);
    if (kindOfValue(value) != Kind::Integer)
        return std::nullopt;
    return value.toLongLong();
}

std::optional<double> UserDefaults::storedDouble(const QString &key) const
{
    const QVariant value = object(key);
    if (kindOfValue(value) != Kind::Double)
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QVariant value = object(key);
    if (kindOfValue(value) != Kind::Text)
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> UserDefaults::stringList(const QString &key) const
{
    const QVariant value = object(key);
    const auto kind = kindOfValue(value);
    if (kind == Kind::TextList)
        return value.toStringList();
    if (kind == Kind::List) {
        // A list whose elements are all text reads as a text list.
        QStringList result;
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            // Tested by type because toString() would quietly turn the number 1 into "1". An empty
            // list passes and gives an empty text list.
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            result.append(element.toString());
        }
        return result;
    }
    return std::nullopt;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString &key) const
{
    const QVariant value = object(key);
    if (kindOfValue(value) != Kind::Dictionary)
        return std::nullopt;
    return value.toMap();
}

std::optional<QDateTime> UserDefaults::date(const QString &key) const
{
    const QVariant value = object(key);
    if (kindOfValue(value) != Kind::Date)
        return std::nullopt;
    // Registered dates are kept in the zone they came with, so the conversion is needed here to
    // give UTC for them too.
    return value.toDateTime().toUTC();
}

bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant value = object(key);
    // A missing value is treated as Text and so ends in the default branch. Text is not parsed:
    // "true" gives false.
    switch (kindOfValue(value).value_or(Kind::Text)) {
    case Kind::Boolean:
        return value.toBool();
    case Kind::Integer:
        return value.toLongLong() != 0;
    case Kind::Double:
        return value.toDouble() != 0.0;
    default:
        return false;
    }
}

qint64 UserDefaults::integer(const QString &key) const
{
    const QVariant value = object(key);
    switch (kindOfValue(value).value_or(Kind::Text)) {
    case Kind::Boolean:
        return value.toBool() ? 1 : 0;
    case Kind::Integer:
        return value.toLongLong();
    case Kind::Double: {
        // Cuts toward zero, 2.9 to 2 and -2.9 to -2, before the range test, since casting a double
        // outside the range of qint64 is undefined.
        const double d = std::trunc(value.toDouble());
        // Out of range converts to 0 rather than overflowing.
        if (d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return qint64(d);
        return 0;
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString &key) const
{
    const QVariant value = object(key);
    switch (kindOfValue(value).value_or(Kind::Text)) {
    case Kind::Boolean:
        return value.toBool() ? 1.0 : 0.0;
    case Kind::Integer:
        // Beyond 2^53 the nearest double is given: 9007199254740993 reads as 9007199254740992.
        return double(value.toLongLong());
    case Kind::Double:
        return value.toDouble();
    default:
        return 0.0;
    }
}

// This and the setters below hand over a QVariant of the exact type, so that the matching getter
// finds its kind again. What isStorable() refuses, such as a NaN or an invalid date, both stores
// ignore without telling the caller.
void UserDefaults::setBool(const QString &key, bool value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    setObject(key, QVariant(qlonglong(value)));
}

void UserDefaults::setDouble(const QString &key, double value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setDictionary(const QString &key, const QVariantMap &value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setDate(const QString &key, const QDateTime &value)
{
    setObject(key, QVariant(value.toUTC()));
}

// Gives nothing when the text does not parse, when its root is not an object, or when one value
// inside is refused; there is no partial result.
std::optional<QVariantMap> UserDefaults::parsePlainJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    auto value = fromPlain(document.object(), 0);
    if (!value)
        return std::nullopt;
    return value->toMap();
}

} // namespace vanto
