#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct xcb_connection_t;

namespace vanto {

// Fetches the CLIPBOARD contents of another client on a thread of its own, over its own X
// connection, in two steps: first the type list (with the value of the password-manager hint
// when the owner lists one), then, only when asked, the data of the types that capture uses,
// within one byte budget and one time budget for the whole copy. Each conversion has a
// time-out; a target that is refused, sent empty or not answered in time is left out of the
// data (absent), never waited for again. A newer request abandons the one under way.
class X11SelectionReader {
public:
    // Real applications offer fewer than a hundred targets; the rest of a longer list is ignored.
    static constexpr int maxTargets = 1000;

    struct Snapshot {
        qint64 changeCount = 0;
        quint32 selectionTime = 0;
        // The owner's targets, protocol targets left out, in the owner's order.
        QStringList targets;
        QHash<QString, quint32> atoms;
        // Type names as the pasteboard lists them.
        QStringList types;
        bool passwordHintIsSecret = false;
        // Fetched data by type name: the password-manager hint after the first step, the
        // content after the second.
        QHash<QString, QByteArray> data;
        // The second step ran.
        bool hasContents = false;
    };

    explicit X11SelectionReader(const QByteArray &displayName);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader &) = delete;
    X11SelectionReader &operator=(const X11SelectionReader &) = delete;

    bool isValid() const { return m_connection != nullptr; }

    // Starts fetching the type list of the given change; replaces any request under way.
    // selectionTime is the owner's acquisition time (0 for "current").
    void requestTypes(qint64 changeCount, quint32 selectionTime, int timeoutMs);
    // Starts fetching the content of a change whose type list is known, within the budget.
    void requestContents(const std::shared_ptr<const Snapshot> &types, qint64 byteBudget, int timeoutMs);
    // Abandons the request under way and forgets the last snapshot.
    void cancel();
    // The owner of this change went away: the representation on its way is broken off (absent),
    // nothing more is asked for it, and what arrived whole is kept.
    void ownerGone(qint64 changeCount);
    // Abandons the request under way and drops the fetched content of the given change,
    // keeping its type list.
    void discardContents(qint64 changeCount);
    // The last finished snapshot.
    std::shared_ptr<const Snapshot> latest() const;

    // Runs on the reader thread after a snapshot is finished.
    std::function<void(qint64 changeCount)> onFinished;

    // How a list of X targets (or of our own representation types) is listed as types.
    static QStringList listedTypes(const QStringList &targets, bool passwordHintIsSecret);
    static bool isPlainTextTarget(const QString &name);
    static bool isRtfTarget(const QString &name);

private:
    struct Request {
        quint64 serial = 0;
        qint64 changeCount = 0;
        quint32 selectionTime = 0;
        int timeoutMs = 1000;
        // No answer is waited for beyond this (steady clock, ms).
        qint64 endByMs = std::numeric_limits<qint64>::max();
        qint64 byteBudget = 0;
        // Set for the second step: the type list it fetches the content of.
        std::shared_ptr<const Snapshot> types;
    };
    enum class Outcome { Ok, Refused, TimedOut, Cancelled, Failed };
    struct Conversion {
        Outcome outcome = Outcome::Failed;
        QByteArray data;
        quint32 type = 0;
        bool truncated = false;
    };

    void run();
    void post(Request request);
    void wake();
    void discardLatestContents(qint64 changeCount);
    // Whether a file list names at least one local file (capture then reads nothing else).
    bool listsLocalFile(const Request &request, const QByteArray &list) const;
    // False once the text holds a visible ASCII character.
    static bool mayBeBlank(QByteArrayView utf8);
    Snapshot fetchTypes(const Request &request);
    Snapshot fetchContents(const Request &request);
    // What the owner gives for `target`; failed, never thrown, when memory runs out.
    Conversion convert(const Request &request, quint32 target, qint64 byteLimit);
    Conversion receive(const Request &request, quint32 target, qint64 byteLimit);
    bool readProperty(QByteArray *data, quint32 *type, qint64 byteLimit, bool *truncated);
    // The first event that matches, to be released with free(); null on time-out or cancellation.
    void *waitForEvent(const Request &request, const std::function<bool(const void *)> &match, qint64 deadlineMs);
    bool cancelled(const Request &request) const;
    bool ownerLeft(const Request &request) const { return m_goneCount.load() >= request.changeCount; }
    void renewWindow();
    // Names of the atoms; empty when the request was abandoned on the way.
    QHash<quint32, QString> atomNames(const Request &request, const QList<quint32> &atoms);

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_window = 0;
    quint32 m_clipboardAtom = 0;
    quint32 m_targetsAtom = 0;
    quint32 m_incrAtom = 0;
    quint32 m_propertyAtom = 0;
    QHash<quint32, QString> m_atomNames;
    int m_wakeFds[2] = {-1, -1};

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::optional<Request> m_pending;
    std::shared_ptr<const Snapshot> m_latest;
    std::atomic<quint64> m_serial{0};
    // The newest change whose owner went away.
    std::atomic<qint64> m_goneCount{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace vanto
