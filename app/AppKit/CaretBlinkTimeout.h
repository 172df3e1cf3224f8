#pragma once

#include <QObject>

#include <chrono>
#include <memory>

namespace vanto {

class DelayedWorkItem;
class Scheduler;

// Carets stop blinking after a while without input, as the desktop's own do: a caret left
// blinking in an open window wakes the program twice a second for as long as the window stays.
// A key or mouse press starts the blinking again at the desktop's rate. Main thread only; it
// sets the application's cursor flash time, which Qt's text fields follow at once.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    // Watches the application's input from now on; the scheduler must outlive it.
    explicit CaretBlinkTimeout(Scheduler &scheduler, std::chrono::milliseconds timeout = defaultTimeout,
                               QObject *parent = nullptr);
    ~CaretBlinkTimeout() override;

    // One for the process, over the main queue.
    static void install();

    bool isBlinking() const { return m_blinking; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restart();

    Scheduler &m_scheduler;
    std::chrono::milliseconds m_timeout;
    // The desktop's flash time, given back when input comes.
    int m_flashTime = 0;
    bool m_blinking = true;
    std::shared_ptr<DelayedWorkItem> m_stop;
};

} // namespace vanto
