#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QJsonObject>

class QTimer;

#include <optional>

namespace vanto {

// The user-defaults store on Linux: typed JSON at
// $XDG_CONFIG_HOME/com.nimbra.vanto/defaults.json, read once at creation and written atomically
// after every change. Each value is stored with its kind, so Booleans, integers and dates come
// back as they went in.
//
// The file is untrusted: a missing, unreadable, oversized or corrupt file gives an empty store
// (the registered defaults show through) and is left as it is until a value is next set; that
// first write keeps the damaged file beside the new one as "defaults.json.damaged". An entry
// of the wrong shape is skipped (its key reads the default) and written back unchanged. A path
// that is not a regular file (a FIFO, a device, a folder) is never opened for long, read or
// written: the values then live in memory only.
//
// A write that cannot be completed (a full disk, a read-only folder, a folder put in the file's
// place) leaves the old file as it was and is logged once; the values stay in memory, the store
// reports its changes unsaved (changesSavedChanged), and the whole store is written again at the
// next change, on a timer that waits longer after each failure, and when the application quits.
// The path is looked at afresh at each write: once it is a regular file again, or nothing is
// there, the values are written.
class JsonUserDefaults : public UserDefaults {
    Q_OBJECT
public:
    // Files above this size are not read.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    // The first wait before a failed write is tried again, and the longest: each failure doubles it.
    static constexpr int firstRetryMs = 1000;
    static constexpr int longestRetryMs = 60000;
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
    bool changesSaved() const override { return !m_unsaved; }
    QString saveFailure() const override { return m_unsaved ? m_saveFailure : QString(); }

    // False when the file existed but could not be read as a store.
    bool loadedCleanly() const { return m_loadedCleanly; }
    // False when the path was something other than a regular file when last looked at: nothing
    // is written there.
    bool isWritable() const { return m_writable; }
    // Where a damaged file is kept at the first write: the path with ".damaged" appended.
    QString damagedFilePath() const { return m_filePath + QStringLiteral(".damaged"); }
    // False after a failed write (the values stay in memory).
    bool lastWriteSucceeded() const { return m_lastWriteSucceeded; }
    // Writes the store when a change has not reached the file yet; true when nothing waits.
    // Runs by itself when the application quits.
    bool synchronize();
    // The waits between tries of a failed write (tests shorten them).
    void setRetryDelays(int firstMs, int longestMs);
    // How long the next try waits; 0 while none waits.
    int retryDelay() const;

    // The typed form of one value, and back (nothing for a malformed entry).
    static QJsonObject encodeValue(const QVariant &value);
    static std::optional<QVariant> decodeValue(const QJsonValue &entry);

private:
    void load();
    bool save();
    // Writes the whole store; on failure says why in `failure`.
    bool write(QString &failure);
    void retry();
    // Reads the whole file when the path names a regular file, never waiting on the path.
    std::optional<QByteArray> readRegularFile();

    QString m_filePath;
    QVariantMap m_values;
    // Entries this version cannot read, kept so that a write does not lose them.
    QJsonObject m_unreadable;
    QVariantMap m_registered;
    bool m_loadedCleanly = true;
    bool m_writable = true;
    // Set while a damaged file waits to be kept aside by the first write.
    bool m_keepDamagedFile = false;
    bool m_lastWriteSucceeded = true;
    // A change that is not in the file yet.
    bool m_unsaved = false;
    QString m_saveFailure;
    // The failing writes since the last success are logged once.
    bool m_failureLogged = false;
    QTimer *m_retry = nullptr;
    int m_firstRetryMs = firstRetryMs;
    int m_longestRetryMs = longestRetryMs;
    int m_nextRetryMs = firstRetryMs;
};

} // namespace vanto
