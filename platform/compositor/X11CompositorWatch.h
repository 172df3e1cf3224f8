#pragma once

#include "platform/compositor/CompositorWatch.h"

#include <QByteArray>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace vanto {

// Follows the owner of the screen's _NET_WM_CM_S<n> selection, which a compositing manager
// holds while it runs, through XFixes owner-change events on a connection of its own. Without a
// display, or when the server lacks XFixes, it reports no compositing and never changes.
class X11CompositorWatch : public CompositorWatch {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY.
    explicit X11CompositorWatch(const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~X11CompositorWatch() override;

    bool isCompositing() const override { return m_owner != 0; }
    bool isValid() const { return m_connection != nullptr; }
    // The selection followed, "_NET_WM_CM_S0" on the first screen.
    QByteArray selectionName() const { return m_selectionName; }

private:
    void drain();
    void setOwner(quint32 owner);

    xcb_connection_t *m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_selectionName;
    quint32 m_selection = 0;
    quint32 m_owner = 0;
    quint8 m_selectionNotifyEvent = 0;
};

} // namespace vanto
