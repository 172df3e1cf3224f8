#pragma once

#include "app/Views/Settings/SettingsLabelSet.h"
#include "app/Views/Settings/PrivacySettingsTabDisclosure.h"
#include "app/Views/Settings/SettingsWidgets.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace vanto {

class AppSettings;
class SettingsSwitch;

// The Privacy & Security category: the history lock, the sensitive-content filter, the built-in
// protected applications and the user's excluded applications (desktop-entry ids).
class PrivacySettingsTab : public SettingsTabView {
    Q_OBJECT
public:
    struct Services {
        std::function<void()> lockHistory;
        std::function<bool()> isModalPresented;
        std::function<void(bool)> setModalPresented;
        // The folders of application entries, most important first.
        std::function<QStringList()> applicationFolders;
        // A desktop file the user picked in a dialog over `window` (transient for it) that offers
        // the folders; none when cancelled.
        std::function<std::optional<QString>(QWidget *window, const QStringList &folders)> chooseDesktopFile;
        std::function<void(QWidget *window, const QString &message)> showAlert;
        // The installed entry's Name (empty when it has none); none when no entry has the id.
        std::function<std::optional<QString>(const QString &id)> entryName;
        std::function<QImage(const QString &id)> icon;
    };
    // The program's services; the panel's start-up supplies the lock and the modal flag.
    static Services systemServices();
    static void configureSystemServices(std::function<void()> lockHistory, std::function<bool()> isModalPresented,
                                        std::function<void(bool)> setModalPresented);

    // Desktop files larger than this are not read.
    static constexpr qint64 maximumDesktopFileSize = 64 * 1024;

    explicit PrivacySettingsTab(AppSettings &settings, Services services = systemServices(), QWidget *parent = nullptr);
    ~PrivacySettingsTab() override;

    void teardown() override;

    // The add flow: the modal flag is raised while the dialog (and alert) is up, then restored.
    void addApplication();
    void removeApplication(const QStringList &bundleIDs);
    QString applicationName(const QString &bundleId) const;

    QPushButton *lockNowButton() const { return m_lockNow; }
    QPushButton *infoButton() const { return m_infoButton; }
    QWidget *infoPopover() const { return m_popover; }
    PrivacySettingsTabDisclosure *builtInHeader() const { return m_builtInHeader; }
    SettingsLabel *builtInTitle() const { return m_builtInTitle; }
    SettingsLabel *builtInCount() const { return m_builtInCount; }
    QWidget *builtInList() const { return m_builtInList; }
    QWidget *exclusionsList() const { return m_exclusions; }
    SettingsSwitch *requireAuthenticationSwitch() const { return m_requireSwitch; }
    SettingsSwitch *sensitiveSwitch() const { return m_sensitiveSwitch; }

    // Names of the children that draw a row, a divider, the empty text and the closing line.
    static constexpr const char *rowName = "applicationRow";
    static constexpr const char *dividerName = "divider";

private:
    void setInfoShown(bool shown);
    void rebuildExclusions();
    QWidget *applicationRow(const QString &name, const QStringList &bundleIDs, bool builtIn);

    AppSettings &m_settings;
    Services m_services;
    bool m_infoShown = false;
    SettingsSwitch *m_requireSwitch = nullptr;
    SettingsSwitch *m_sensitiveSwitch = nullptr;
    QPushButton *m_lockNow = nullptr;
    QPushButton *m_infoButton = nullptr;
    QPointer<QWidget> m_popover;
    PrivacySettingsTabDisclosure *m_builtInHeader = nullptr;
    SettingsLabel *m_builtInTitle = nullptr;
    SettingsLabel *m_builtInCount = nullptr;
    QWidget *m_builtInList = nullptr;
    QWidget *m_exclusions = nullptr;
    SettingsLabelSet m_labels;
};

} // namespace vanto
