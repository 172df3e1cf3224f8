#pragma once

#include "app/Views/Settings/SettingsWidgets.h"

#include <QList>

#include <functional>

namespace vanto {

class AppNavigationState;
class AppSettings;
class CapturePauseController;
class ClipboardCoordinator;
class Clock;
class ClipboardHistorySettingsSection;
class SettingsSwitchRow;

// The General category: the history section, the paste settings and those of start-up and
// quitting. Every switch writes its setting at once; the tab saves nothing itself.
class GeneralSettingsTab : public SettingsTabView {
    Q_OBJECT
public:
    // What the tab drives besides the settings; the program's wiring sets the shared ones.
    struct Services {
        CapturePauseController *capturePause = nullptr;
        Clock *clock = nullptr;
        ClipboardCoordinator *coordinator = nullptr;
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

    ClipboardHistorySettingsSection *historySection() const { return m_history; }
    SettingsSwitchRow *row(const QString &titleKey) const;
    bool isShowingLaunchAtLoginError() const { return m_showingLaunchAtLoginError; }
    void teardown() override;

private:
    void launchAtLoginFailed();
    void refresh();

    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    Services m_services;
    ClipboardHistorySettingsSection *m_history = nullptr;
    QList<std::pair<SettingsSwitchRow *, bool (AppSettings::*)() const>> m_rows;
    bool m_showingLaunchAtLoginError = false;
};

} // namespace vanto
