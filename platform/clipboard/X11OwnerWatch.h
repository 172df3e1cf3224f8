#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace vanto {

// Tells when one window of another client is destroyed (the client quit or closed it), over a
// connection of its own on the main thread: the clipboard layer watches the owner that has just
// emptied the clipboard, to tell a quitting owner from a deliberate clear.
class X11OwnerWatch : public QObject {
    Q_OBJECT
public:
    explicit X11OwnerWatch(const QByteArray &displayName, QObject *parent = nullptr);
    ~X11OwnerWatch() override;

    bool isValid() const { return m_connection != nullptr; }
    // Watches `window`, replacing the previous watch. onGone runs from the event loop once it is
    // destroyed, also when it was gone already.
    void watch(quint32 window);
    void stop();
    bool isWatching() const { return m_window != 0; }

    std::function<void()> onGone;

private:
    void handleEvents();
    void reportGone();

    xcb_connection_t *m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    quint32 m_window = 0;
    quint64 m_generation = 0;
};

} // namespace vanto
