#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QDBusServiceWatcher;

namespace vanto {

class AtSpiFocusListener;

// The last element each application reported as focused, for toolkits whose tree cannot be
// searched for the focused state. Lives on the GUI thread; read from any thread.
class AtSpiFocusEvents : public QObject {
    Q_OBJECT
public:
    static constexpr const char *eventName = "object:state-changed:focused";
    static constexpr qsizetype maxApplications = 256;

    // An application's last report: the element, whether it gained or lost the focus, and when.
    struct Report {
        QString path;
        bool focused = false;
        std::chrono::steady_clock::time_point at;
        // The elements it last reported gaining the focus, newest first, each once, and when each
        // reported losing it since. LibreOffice reports its root pane after the paragraph the keys
        // go to whenever its window regains the keyboard, though only the paragraph has the focus.
        struct Gain {
            QString path;
            std::optional<std::chrono::steady_clock::time_point> lost;
        };
        QList<Gain> gained;
    };
    static constexpr qsizetype maxGained = 4;

    explicit AtSpiFocusEvents(QObject *parent = nullptr);
    ~AtSpiFocusEvents() override;

    // Listens on this connection from now on, forgetting what came over an earlier one, and
    // asks the registry to have applications send the event, again whenever the registry
    // changes hands. Never waits for the bus.
    void attach(const QDBusConnection &accessibilityBus);
    // The application's last report over that connection: its element is the one it last reported
    // as focused, kept when it reported losing the focus (or, with no earlier report, the one it
    // lost it from): a candidate to check, not an answer.
    std::optional<Report> lastReport(const QString &connectionName, const QString &service) const;
    // The applications whose report holds over that connection.
    QStringList reportingServices(const QString &connectionName) const;

    // Reports taken in so far; waitForReport sleeps until there are more than `seen` or the
    // time-out passes, and says whether there are.
    quint64 reports() const;
    bool waitForReport(quint64 seen, int timeoutMs) const;

private:
    friend class AtSpiFocusListener;
    void record(const QString &connectionName, const QDBusMessage &message);
    void registerEvent();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_reported;
    QString m_connectionName;
    QHash<QString, Report> m_focused;
    quint64 m_reports = 0;
    // GUI thread only.
    std::unique_ptr<AtSpiFocusListener> m_listener;
    std::unique_ptr<QDBusServiceWatcher> m_registry;
};

} // namespace vanto
