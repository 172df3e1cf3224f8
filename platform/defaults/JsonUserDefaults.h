#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QJsonObject>

#include <optional>

namespace vanto {

// The user-defaults store on Linux: typed JSON at
// $XDG_CONFIG_HOME/com.nimbra.vanto/defaults.json, read once at creation and written atomically
// after every change. Each value is stored with its kind, so Booleans, integers and dates come
// back as they went in.
//
// The file is untrusted: a missing, unreadable, oversized or corrupt file gives an empty store
// (the registered defaults show through) and is left as it is until a value is next set; an
// entry of the wrong shape is skipped (its key reads the default) and written back unchanged.
class JsonUserDefaults : public UserDefaults {
    Q_OBJECT
public:
    // Files above this size are not read.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    // Text values above this length, and lists or dictionaries above this many elements, are
    // skipped when reading.
    static constexpr qsizetype maxTextLength = 1024 * 1024;
    static constexpr qsizetype maxElements = 100000;

    explicit JsonUserDefaults(const QString &filePath = defaultFilePath(), QObject *parent = nullptr);

    // $XDG_CONFIG_HOME/com.nimbra.vanto/defaults.json.
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    QVariant object(const QString &key) const override;
    void setObject(const QString &key, const QVariant &value) override;
    void removeObject(const QString &key) override;
    void registerDefaults(const QVariantMap &defaults) override;
    QVariantMap persistentValues() const override;

    // False when the file existed but could not be read as a store.
    bool loadedCleanly() const { return m_loadedCleanly; }
    // False after a failed write (the values stay in memory).
    bool lastWriteSucceeded() const { return m_lastWriteSucceeded; }

    // Reads a plain JSON object (as in the ":/AppDefaults.json" resource) into values of the
    // store's kinds: integral numbers become integers, arrays of text become text lists,
    // objects become dictionaries. Nothing for anything that is not such an object.
    static std::optional<QVariantMap> parsePlainJson(const QByteArray &json);

    // The typed form of one value, and back (nothing for a malformed entry).
    static QJsonObject encodeValue(const QVariant &value);
    static std::optional<QVariant> decodeValue(const QJsonValue &entry);

private:
    void load();
    bool save();

    QString m_filePath;
    QVariantMap m_values;
    // Entries this version cannot read, kept so that a write does not lose them.
    QJsonObject m_unreadable;
    QVariantMap m_registered;
    bool m_loadedCleanly = true;
    bool m_lastWriteSucceeded = true;
};

} // namespace vanto
