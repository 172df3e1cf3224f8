#pragma once

#include <QObject>

#include <functional>

namespace vanto {

// Whether pasting into other applications is allowed, as the history views read it. The panel
// binds it to the paste helper; left unbound (as in the views' tests) the permission counts as
// granted and refresh() does nothing.
class PastePermissionStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasPermission() const { return m_hasPermission; }
    void setHasPermission(bool granted)
    {
        if (m_hasPermission == granted)
            return;
        m_hasPermission = granted;
        emit hasPermissionChanged(granted);
    }

    // Reads the permission again.
    std::function<void()> onRefresh;
    void refresh()
    {
        if (onRefresh)
            onRefresh();
    }

signals:
    void hasPermissionChanged(bool hasPermission);

private:
    bool m_hasPermission = true;
};

} // namespace vanto
