#pragma once

#include "app/Views/Settings/SettingsWidgets.h"

#include <QList>

#include <functional>

namespace vanto {

class AccessibilityPermissionNotice;
class AppNavigationState;
class AppRestartController;
class AppSettings;
class CapturePauseController;
class ClipboardCoordinator;
class Clock;
class ClipboardHistorySettingsSection;
class DesktopPreferences;
class GettingStartedSettingsSection;
class MenuBarClickSelector;
class PasteHelper;
class SettingsSwitchRow;

// The General category: the paste-permission notice, the history section, the tray's click
// choice, the paste settings, those of start-up and quitting, and the tips. Every switch writes
// its setting at once; the tab saves nothing itself.
class GeneralSettingsTab : public SettingsTabView {
    Q_OBJECT
public:
    // What the tab drives besides the settings; the program's wiring sets the shared ones.
    struct Services {
        CapturePauseController *capturePause = nullptr;
        Clock *clock = nullptr;
        ClipboardCoordinator *coordinator = nullptr;
        // The paste permission the notice reads; none: counted as granted, no notice.
        PasteHelper *pasteHelper = nullptr;
        // Restarts for a permission granted meanwhile; none: no Restart App.
        AppRestartController *restartController = nullptr;
        // Reduce motion for the click selector; none: it animates.
        const DesktopPreferences *preferences = nullptr;
        // The list's modal flag, raised while the tab's alert is up and put back after.
        std::function<bool()> isModalPresented;
        std::function<void(bool)> setModalPresented;
        // Shows the launch-at-login failure; true when the user chose to open the settings.
        std::function<bool(const QString &title, const QString &message, const QString &openTitle)> showFailure;
        // Opens where login items are kept (the autostart folder here).
        std::function<void()> openLoginItemSettings;
    };
    static void setSharedServices(Services services);
    static const Services &sharedServices();

    GeneralSettingsTab(AppSettings &settings, AppNavigationState &navigation, QWidget *parent = nullptr);
    GeneralSettingsTab(AppSettings &settings, AppNavigationState &navigation, Services services,
                       QWidget *parent = nullptr);
    ~GeneralSettingsTab() override;

    // Shown while the paste permission is missing; none without a paste helper.
    AccessibilityPermissionNotice *permissionNotice() const { return m_notice; }
    ClipboardHistorySettingsSection *historySection() const { return m_history; }
    MenuBarClickSelector *clickSelector() const { return m_clickSelector; }
    // What the right click does, the other of the two actions.
    SettingsLabel *rightClickFooter() const { return m_rightClickFooter; }
    GettingStartedSettingsSection *gettingStartedSection() const { return m_gettingStarted; }
    SettingsSwitchRow *row(const QString &titleKey) const;
    bool isShowingLaunchAtLoginError() const { return m_showingLaunchAtLoginError; }
    void teardown() override;

private:
    QWidget *menuBarClicksCard(double offset);
    void launchAtLoginFailed();
    void refresh();

    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    Services m_services;
    AccessibilityPermissionNotice *m_notice = nullptr;
    ClipboardHistorySettingsSection *m_history = nullptr;
    MenuBarClickSelector *m_clickSelector = nullptr;
    SettingsLabel *m_rightClickFooter = nullptr;
    GettingStartedSettingsSection *m_gettingStarted = nullptr;
    QList<std::pair<SettingsSwitchRow *, bool (AppSettings::*)() const>> m_rows;
    bool m_showingLaunchAtLoginError = false;
};

} // namespace vanto
