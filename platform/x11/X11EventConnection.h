#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace vanto {

// The clipboard layer's own X connection on the GUI thread. It follows CLIPBOARD owner changes
// (XFixes) and _NET_ACTIVE_WINDOW on the root window in server order, and keeps the change
// counter of the general pasteboard: one step for every owner change by another client.
// Owner changes by this application's own Qt connection are told apart by their window ids.
class X11EventConnection : public QObject {
    Q_OBJECT
public:
    struct SelectionChange {
        qint64 changeCount = 0;
        quint32 owner = 0;         // 0 when the selection has no owner now
        quint32 selectionTime = 0; // the owner's acquisition time
        // The previous owner went away (its window destroyed, its client closed) and took the
        // contents of changeCount - 1 along; an owner that empties the selection on purpose
        // sets owner 0 without this.
        bool ownerGone = false;
    };

    // Connects to the display of the Qt application. Invalid when the application does not
    // run on xcb or the display cannot be reached.
    explicit X11EventConnection(QObject *parent = nullptr);
    ~X11EventConnection() override;

    // The process-wide connection, created on first use; null without an X display.
    static X11EventConnection *shared();

    bool isValid() const { return m_connection != nullptr; }
    // The DISPLAY name this connection and the reader threads connect to.
    QByteArray displayName() const { return m_displayName; }
    xcb_connection_t *connection() const { return m_connection; }
    quint32 rootWindow() const { return m_root; }
    quint32 atom(const QByteArray &name);

    // One round trip to the server, then every event it sent before is handled. Inside an
    // event's handling (an observer asking for the count) it does nothing, so that observers
    // see the state as of that event.
    void sync();
    bool isDispatching() const { return m_dispatching; }
    // Handles the events already received, without a round trip (nothing inside an event's
    // handling, as for sync()).
    void handleReceivedEvents() { drain(); }
    // To be called after our own requests on this connection outside sync(): events that xcb
    // read while waiting for a reply no longer wake the socket notifier, so they are handled
    // from the event loop soon after (never inside the caller's call).
    void scheduleEventHandling();

    // The count as of the events handled so far.
    qint64 changeCount() const { return m_changeCount; }
    // Our own clearContents(): one step, no event involved.
    qint64 raiseChangeCount() { return ++m_changeCount; }
    // The latest server time seen (refreshed by every sync()).
    quint32 serverTime() const { return m_serverTime; }
    // Whether the CLIPBOARD owner, as of the events handled, is a window of this application.
    bool ownsClipboard() const { return m_ownsClipboard; }
    quint32 clipboardOwner() const { return m_owner; }
    // Whether a window was created by this application's Qt connection.
    bool isApplicationWindow(quint32 window) const;

    // Called while events are handled, in server order.
    std::function<void(const SelectionChange &)> onForeignSelectionChange;
    std::function<void()> onActiveWindowChanged;

private:
    void drain();
    void handleEvent(const void *event);
    void updateServerTime(quint32 time);

    xcb_connection_t *m_connection = nullptr;
    QByteArray m_displayName;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<QByteArray, quint32> m_atoms;
    quint32 m_root = 0;
    quint32 m_window = 0;
    quint32 m_clipboardAtom = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_timeAtom = 0;
    quint8 m_xfixesFirstEvent = 0;
    quint32 m_applicationIdBase = 0;
    quint32 m_applicationIdMask = 0;
    quint32 m_owner = 0;
    quint32 m_serverTime = 0;
    qint64 m_changeCount = 0;
    bool m_ownsClipboard = false;
    bool m_dispatching = false;
    bool m_handlingScheduled = false;
};

} // namespace vanto
