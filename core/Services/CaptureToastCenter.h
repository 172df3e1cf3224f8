#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace vanto {

class DelayedWorkItem;
class Scheduler;

// The one transient message shown over the history panel: a newer message replaces the current
// one at once, and the message goes away 2 seconds after the most recent show().
class CaptureToastCenter : public QObject {
    Q_OBJECT
public:
    static constexpr int displayMilliseconds = 2000;

    explicit CaptureToastCenter(Scheduler &scheduler, QObject *parent = nullptr);
    ~CaptureToastCenter() override;

    // The process-wide center, on the main queue's timers.
    static CaptureToastCenter &shared();

    // Takes a finished, localized text. From the main thread the text is visible in message()
    // when this returns; from another thread it is shown when the main queue gets to it.
    void show(const QString &text);

    // The text on screen; nothing when no toast is shown.
    std::optional<QString> message() const { return m_message; }

signals:
    // Emitted on every show(), even with the same text, and when the toast goes away.
    void messageChanged();

private:
    void display(const QString &text);

    Scheduler &m_scheduler;
    std::optional<QString> m_message;
    std::shared_ptr<DelayedWorkItem> m_clearWorkItem;
    std::optional<QUuid> m_activeToastID;
};

} // namespace vanto
