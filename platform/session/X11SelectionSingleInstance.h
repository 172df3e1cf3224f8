#pragma once

#include "platform/session/SingleInstance.h"

#include <QByteArray>
#include <QPointer>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace vanto {

// One running copy per X display, whatever the session bus does. The running copy owns the
// selection "_NIMBRA_VANTO_S<screen>" of its display, as a window manager owns WM_S<screen>; a
// later start that finds it owned hands "--show" to the owner's window in a client message and
// ends. The owner's window goes with its connection, so a copy that ended, however it ended,
// leaves the selection free.
//
// A claim of the bus, when given, comes first and keeps its own hand-over; the selection then
// still stops a second copy next to one the bus does not know (started without a bus, or on
// another one). Without a display there is nothing to guard: the claim succeeds.
class X11SelectionSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    // The client message that asks the running copy to open its panel.
    static inline const QByteArray showMessageName = QByteArrayLiteral("_NIMBRA_VANTO_SHOW");

    // `displayName` empty: $DISPLAY. `bus` (not owned) is claimed first when given; its show
    // requests come out of this object too.
    explicit X11SelectionSingleInstance(SingleInstance *bus = nullptr, const QByteArray &displayName = {},
                                        QObject *parent = nullptr);
    ~X11SelectionSingleInstance() override;

    bool claimOrForward(bool show) override;

    // Whether this process holds the display's selection.
    bool ownsSelection() const { return m_ownsSelection; }
    // "_NIMBRA_VANTO_S0" on the first screen; empty until a claim reached the display.
    QByteArray selectionName() const { return m_selectionName; }

private:
    enum class Outcome { owned, forwarded, undecided };

    bool connectToDisplay();
    void disconnectFromDisplay();
    // A server time from our own window, for taking the selection as the X rules ask.
    bool fetchTimestamp();
    // Takes the free selection, or hands the show request to its owner, under a server grab
    // so that no other start or ending comes between the look and the act.
    Outcome takeOrForward(bool show);
    void drain();
    void refuseConversion(const void *request);

    QPointer<SingleInstance> m_bus;
    bool m_forwardingBusRequests = false;
    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_selectionName;
    quint32 m_root = 0;
    quint32 m_window = 0;
    quint32 m_selection = 0;
    quint32 m_showMessage = 0;
    quint32 m_timestamp = 0;
    bool m_ownsSelection = false;
};

} // namespace vanto
