// platform/defaults: where settings are kept: the interface, the JSON settings file and an in-
// memory store. May include base.

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace vanto {

// The typed settings store ("user defaults"). Values keep their kind: Boolean, integer, double,
// text, text list, dictionary and date are told apart, so a stored Boolean is never mistaken for
// the integer 1. Each lookup sees the user's value first, then the registered defaults.
//
// Kinds of values as QVariant: bool, qlonglong, double, QString, QStringList, QVariantMap (whose
// values are again of these kinds, or QVariantList), QDateTime (UTC). setObject() ignores a value
// of any other kind.
//
// Lookups come in two flavours:
//  - stored...(): the value only when it has exactly that kind, else nothing;
//  - boolValue()/integer()/doubleValue(): the store's own reads, which convert between the
//    numeric kinds (a Boolean reads as 0/1, a number as "non-zero") and give false/0 for a
//    missing key or a value of another kind. Text is never converted.
//
// Not thread-safe: use it from one thread (the main thread for the application's store).
class UserDefaults : public QObject {
    Q_OBJECT
public:
    enum class Kind { Boolean, Integer, Double, Text, TextList, Dictionary, Date, List };

    explicit UserDefaults(QObject *parent = nullptr);
    ~UserDefaults() override;

    // The user's value, else the registered default, else an invalid QVariant.
    virtual QVariant object(const QString &key) const = 0;
    // Stores a value of one of the kinds above; an unsupported value is ignored.
    virtual void setObject(const QString &key, const QVariant &value) = 0;
    // Removes the user's value; a registered default shows through again.
    virtual void removeObject(const QString &key) = 0;
    // Values used for keys the user has never set; merged over earlier registrations.
    virtual void registerDefaults(const QVariantMap &defaults) = 0;
    // The user's own values, without registered defaults.
    virtual QVariantMap persistentValues() const = 0;
    // False while a change is kept in memory only, because the store could not write it where
    // it keeps its values; a store that keeps nothing beyond the run is always saved.
    virtual bool changesSaved() const { return true; }
    // Why the last write failed, in a few words for the user; empty while changes are saved.
    virtual QString saveFailure() const { return {}; }

    // The kind of a value, or nothing for a value the store does not keep.
    static std::optional<Kind> kindOf(const QVariant &value);
    // True when `value` is a supported kind (nested dictionaries and lists checked too).
    static bool isStorable(const QVariant &value);
    // Reads a plain JSON object (as in the ":/AppDefaults.json" resource) into values of the
    // store's kinds: integral numbers become integers, arrays of text become text lists,
    // objects become dictionaries. Nothing for anything that is not such an object.
    static std::optional<QVariantMap> parsePlainJson(const QByteArray &json);

    // Queries.
    bool objectExists(const QString &key) const;
    std::optional<Kind> kind(const QString &key) const;
    bool isStoredBool(const QString &key) const;

    // Exact-kind lookups.
    std::optional<bool> storedBool(const QString &key) const;
    std::optional<qint64> storedInteger(const QString &key) const;
    std::optional<double> storedDouble(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QVariantMap> dictionary(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;

    // Converting lookups (missing or non-numeric: false / 0).
    bool boolValue(const QString &key) const;
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;

    // Typed writes.
    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setDictionary(const QString &key, const QVariantMap &value);
    void setDate(const QString &key, const QDateTime &value);

signals:
    // A user value was set or removed (emitted after the change is in place).
    void valueChanged(const QString &key);
    // changesSaved() turned to `saved` (a write failed, or a later one succeeded).
    void changesSavedChanged(bool saved);
};

} // namespace vanto
