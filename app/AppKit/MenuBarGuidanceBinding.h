#pragma once

#include <QObject>
#include <QPointer>

namespace vanto {

class AppNavigationState;
class ClipboardHistoryAccessController;
class ClipboardViewModel;
class GettingStartedController;
class MenuBarController;

// Turns the tray icon's getting-started ring on and off from what it depends on: the current
// tip, the history session, the panel's mode, the list's modal flag and the previewed item.
// Lives as a child of the tray controller; any of the observed objects may go first.
class MenuBarGuidanceBinding : public QObject {
    Q_OBJECT
public:
    MenuBarGuidanceBinding(MenuBarController &menuBar, GettingStartedController &tips,
                           ClipboardHistoryAccessController &access, AppNavigationState &navigation,
                           ClipboardViewModel &viewModel);

    // Reads the five inputs again and sets the ring.
    void update();

private:
    QPointer<MenuBarController> m_menuBar;
    QPointer<GettingStartedController> m_tips;
    QPointer<ClipboardHistoryAccessController> m_access;
    QPointer<AppNavigationState> m_navigation;
    QPointer<ClipboardViewModel> m_viewModel;
};

} // namespace vanto
