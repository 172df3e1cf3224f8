#pragma once

#include "core/Services/HotKeyManager.h"
#include "core/Services/KeyHelper.h"
#include "platform/login/LoginItemService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class ApplicationAppearance;
class GettingStartedController;
class LaunchAtLoginManager;
class SystemAppearance;
class UserDefaults;

// What a plain left click on the status item does.
enum class MenuBarClickAction { showMenu, openClipboardHistory };

namespace MenuBarClickActions {
inline constexpr std::array<MenuBarClickAction, 2> allCases{MenuBarClickAction::showMenu,
                                                            MenuBarClickAction::openClipboardHistory};
QString rawValue(MenuBarClickAction action);
// Exact, case-sensitive match of a raw value.
std::optional<MenuBarClickAction> fromRawValue(const QString &raw);
// The other case: what the secondary click does.
MenuBarClickAction opposite(MenuBarClickAction action);
} // namespace MenuBarClickActions

// Layout of the history window.
enum class ClipboardPresentation { simple, advanced };

namespace ClipboardPresentations {
QString rawValue(ClipboardPresentation presentation);
std::optional<ClipboardPresentation> fromRawValue(const QString &raw);
} // namespace ClipboardPresentations

// The application's settings. Every value is read from the user defaults once at creation
// and written back under its own key in the same call that sets it (but the memory limit,
// which only saveHistoryMemoryLimit() stores). Each setter tells its observers (the property's
// own signal, then changed()) before it writes, also when the value is unchanged.
// Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int historyMemoryLimitMB READ historyMemoryLimitMB WRITE setHistoryMemoryLimitMB NOTIFY historyMemoryLimitMBChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool showClipboardOnLaunch READ showClipboardOnLaunch WRITE setShowClipboardOnLaunch NOTIFY showClipboardOnLaunchChanged)
    Q_PROPERTY(bool confirmBeforeQuitting READ confirmBeforeQuitting WRITE setConfirmBeforeQuitting NOTIFY confirmBeforeQuittingChanged)
    Q_PROPERTY(uint hotKeyKeyCode READ hotKeyKeyCode WRITE setHotKeyKeyCode NOTIFY hotKeyKeyCodeChanged)
    Q_PROPERTY(uint hotKeyModifiers READ hotKeyModifiers WRITE setHotKeyModifiers NOTIFY hotKeyModifiersChanged)
    Q_PROPERTY(bool requireHistoryAuthentication READ requireHistoryAuthentication WRITE setRequireHistoryAuthentication NOTIFY requireHistoryAuthenticationChanged)
    Q_PROPERTY(bool directPaste READ directPaste WRITE setDirectPaste NOTIFY directPasteChanged)
    Q_PROPERTY(bool pasteAsPlainTextByDefault READ pasteAsPlainTextByDefault WRITE setPasteAsPlainTextByDefault NOTIFY pasteAsPlainTextByDefaultChanged)
    Q_PROPERTY(bool closeAfterPaste READ closeAfterPaste WRITE setCloseAfterPaste NOTIFY closeAfterPasteChanged)
    Q_PROPERTY(bool playSoundOnPaste READ playSoundOnPaste WRITE setPlaySoundOnPaste NOTIFY playSoundOnPasteChanged)
    Q_PROPERTY(bool flashMenuBarIconOnCopy READ flashMenuBarIconOnCopy WRITE setFlashMenuBarIconOnCopy NOTIFY flashMenuBarIconOnCopyChanged)
    Q_PROPERTY(bool ignoreSensitiveContent READ ignoreSensitiveContent WRITE setIgnoreSensitiveContent NOTIFY ignoreSensitiveContentChanged)
    Q_PROPERTY(QStringList excludedAppBundleIds READ excludedAppBundleIds WRITE setExcludedAppBundleIds NOTIFY excludedAppBundleIdsChanged)
    Q_PROPERTY(QString themeAppearance READ themeAppearance WRITE setThemeAppearance NOTIFY themeAppearanceChanged)
    Q_PROPERTY(QString fontSizeScale READ fontSizeScale WRITE setFontSizeScale NOTIFY fontSizeScaleChanged)
    Q_PROPERTY(bool confirmDeletePinnedItem READ confirmDeletePinnedItem WRITE setConfirmDeletePinnedItem NOTIFY confirmDeletePinnedItemChanged)
    Q_PROPERTY(bool confirmDeleteAnyItem READ confirmDeleteAnyItem WRITE setConfirmDeleteAnyItem NOTIFY confirmDeleteAnyItemChanged)
    Q_PROPERTY(bool hasDismissedAccessibilityBanner READ hasDismissedAccessibilityBanner WRITE setHasDismissedAccessibilityBanner NOTIFY hasDismissedAccessibilityBannerChanged)
    Q_PROPERTY(bool isEffectiveDark READ isEffectiveDark NOTIFY changed)
    Q_PROPERTY(double fontScaleOffset READ fontScaleOffset NOTIFY changed)

public:
    using HotKeyCheck = std::function<HotKeyResult(std::uint32_t keyCode, std::uint32_t modifiers)>;

    // The services the settings keep in step with; each must outlive the settings.
    struct Services {
        LaunchAtLoginManager *launchAtLogin = nullptr;
        SystemAppearance *systemAppearance = nullptr;
        ApplicationAppearance *applicationAppearance = nullptr;
        // Whether a shortcut can be registered; HotKeyManager::canRegister in the application.
        HotKeyCheck canRegisterHotKey;
    };

    // Keys, as stored.
    static inline const QString historyMemoryLimitKey = QStringLiteral("vanto.historyMemoryLimitMB");
    static inline const QString launchAtLoginKey = QStringLiteral("launchAtLogin");
    static inline const QString gettingStartedKey = QStringLiteral("vanto.gettingStartedTip");
    static inline const QString defaultsResource = QStringLiteral(":/AppDefaults.json");

    static const QList<int> memoryLimitOptions;

    // Registers the defaults of `defaultsResourcePath` (a plain JSON object; a missing or broken
    // file registers nothing), reads every setting, takes the login-item state from the system
    // when `syncSystemPreferences` is set, applies the theme and starts following the system
    // appearance. Never fails.
    AppSettings(UserDefaults &defaults, bool syncSystemPreferences, const QString &defaultsResourcePath,
                Services services, QObject *parent = nullptr);
    ~AppSettings() override;

    // What shared() is built over besides the login item and the global hot key; each is
    // reached on first use.
    struct SharedPlatform {
        std::function<UserDefaults &()> defaults;
        std::function<SystemAppearance &()> systemAppearance;
        std::function<ApplicationAppearance &()> applicationAppearance;
    };

    // Over the system's store and appearance, the login item and the global hot key.
    static AppSettings &shared();
    // Names the system's side of shared(); the start-up calls it before the first shared().
    static void configureShared(SharedPlatform platform);
    // Whether the desktop prefers dark, as the system appearance last heard; false before the
    // start-up named one.
    static bool isSystemDark();

    UserDefaults &defaults() const { return m_defaults; }

    int historyMemoryLimitMB() const { return m_historyMemoryLimitMB; }
    // Changes the value for this run only; nothing is stored.
    void setHistoryMemoryLimitMB(int mb);
    // Sets and stores a limit that is one of memoryLimitOptions; ignores any other.
    void saveHistoryMemoryLimit(int mb);
    qint64 historyMemoryLimitBytes() const { return qint64(m_historyMemoryLimitMB) * 1048576; }

    bool launchAtLogin() const { return m_launchAtLogin; }
    // Stores the value and registers or unregisters the login item; on failure the previous
    // value comes back and onLaunchAtLoginError is told.
    void setLaunchAtLogin(bool enabled);
    // Takes a change of the login item made outside the application, without registering.
    void syncLaunchAtLoginStatus();

    bool showClipboardOnLaunch() const { return m_showClipboardOnLaunch; }
    void setShowClipboardOnLaunch(bool value);
    bool confirmBeforeQuitting() const { return m_confirmBeforeQuitting; }
    void setConfirmBeforeQuitting(bool value);

    std::uint32_t hotKeyKeyCode() const { return m_hotKeyKeyCode; }
    // Stores the value, then runs onHotKeyChanged.
    void setHotKeyKeyCode(std::uint32_t keyCode);
    std::uint32_t hotKeyModifiers() const { return m_hotKeyModifiers; }
    void setHotKeyModifiers(std::uint32_t modifiers);
    // Checks the shortcut; when it can be registered stores both values and then runs
    // onHotKeyChanged once, so that the shortcut is registered with the final pair only.
    HotKeyResult updateHotKey(std::uint32_t keyCode, std::uint32_t modifiers);
    // "⌃⇧V" for the defaults.
    QString hotKeyDisplayString() const;
    QStringList hotKeySymbols() const;

    bool requireHistoryAuthentication() const { return m_requireHistoryAuthentication; }
    void setRequireHistoryAuthentication(bool value);
    bool directPaste() const { return m_directPaste; }
    void setDirectPaste(bool value);
    bool pasteAsPlainTextByDefault() const { return m_pasteAsPlainTextByDefault; }
    void setPasteAsPlainTextByDefault(bool value);
    bool closeAfterPaste() const { return m_closeAfterPaste; }
    void setCloseAfterPaste(bool value);
    bool playSoundOnPaste() const { return m_playSoundOnPaste; }
    void setPlaySoundOnPaste(bool value);
    bool flashMenuBarIconOnCopy() const { return m_flashMenuBarIconOnCopy; }
    void setFlashMenuBarIconOnCopy(bool value);
    MenuBarClickAction menuBarLeftClickAction() const { return m_menuBarLeftClickAction; }
    void setMenuBarLeftClickAction(MenuBarClickAction action);
    bool ignoreSensitiveContent() const { return m_ignoreSensitiveContent; }
    void setIgnoreSensitiveContent(bool value);
    QStringList excludedAppBundleIds() const { return m_excludedAppBundleIds; }
    void setExcludedAppBundleIds(const QStringList &ids);

    // "system", "light" or "dark"; any other text is kept and treated like "system".
    QString themeAppearance() const { return m_themeAppearance; }
    // Stores the text, then applies the theme.
    void setThemeAppearance(const QString &theme);
    // "Small", "Normal", "Large" or "Huge"; any other text is kept and means "Normal".
    QString fontSizeScale() const { return m_fontSizeScale; }
    void setFontSizeScale(const QString &scale);
    ClipboardPresentation clipboardPresentation() const { return m_clipboardPresentation; }
    void setClipboardPresentation(ClipboardPresentation presentation);

    bool confirmDeletePinnedItem() const { return m_confirmDeletePinnedItem; }
    void setConfirmDeletePinnedItem(bool value);
    bool confirmDeleteAnyItem() const { return m_confirmDeleteAnyItem; }
    void setConfirmDeleteAnyItem(bool value);
    bool hasDismissedAccessibilityBanner() const { return m_hasDismissedAccessibilityBanner; }
    void setHasDismissedAccessibilityBanner(bool value);

    // Sets the application's appearance from themeAppearance on a later turn of the main
    // queue; does nothing before the GUI application exists.
    void applyTheme();
    // Whether the dark appearance is in effect now.
    bool isEffectiveDark() const;
    // Points added to every base font size: -1, 0, +2 or +4.
    double fontScaleOffset() const;

    // The tip controller over these defaults, created on first use.
    GettingStartedController &gettingStarted();

    // Told the new value after a successful login-item change.
    std::function<void(bool)> onLaunchAtLoginChanged;
    // Told the error after a failed login-item change (the value has already been put back).
    std::function<void(const LoginItemError &)> onLaunchAtLoginError;
    // Run after a shortcut value was stored.
    std::function<void()> onHotKeyChanged;

signals:
    // Sent on every setting change and when the system appearance changes while the theme
    // follows the system: whatever reads isEffectiveDark or fontScaleOffset redraws.
    void changed();

    void historyMemoryLimitMBChanged(int mb);
    void launchAtLoginChanged(bool enabled);
    void showClipboardOnLaunchChanged(bool value);
    void confirmBeforeQuittingChanged(bool value);
    void hotKeyKeyCodeChanged(uint keyCode);
    void hotKeyModifiersChanged(uint modifiers);
    void requireHistoryAuthenticationChanged(bool value);
    void directPasteChanged(bool value);
    void pasteAsPlainTextByDefaultChanged(bool value);
    void closeAfterPasteChanged(bool value);
    void playSoundOnPasteChanged(bool value);
    void flashMenuBarIconOnCopyChanged(bool value);
    void menuBarLeftClickActionChanged();
    void ignoreSensitiveContentChanged(bool value);
    void excludedAppBundleIdsChanged(const QStringList &ids);
    void themeAppearanceChanged(const QString &theme);
    void fontSizeScaleChanged(const QString &scale);
    void clipboardPresentationChanged();
    void confirmDeletePinnedItemChanged(bool value);
    void confirmDeleteAnyItemChanged(bool value);
    void hasDismissedAccessibilityBannerChanged(bool value);

private:
    void registerResourceDefaults(const QString &path);
    void readSettings(bool syncSystemPreferences);
    void followSystemAppearance();
    void storeHotKeyKeyCode(std::uint32_t keyCode);
    void storeHotKeyModifiers(std::uint32_t modifiers);
    void setBoolSetting(bool &member, bool value, const QString &key, void (AppSettings::*signal)(bool));

    int m_historyMemoryLimitMB = 128;
    UserDefaults &m_defaults;
    std::unique_ptr<GettingStartedController> m_gettingStarted;
    bool m_isSyncingLaunchAtLogin = false;
    bool m_launchAtLogin = false;
    bool m_showClipboardOnLaunch = true;
    bool m_confirmBeforeQuitting = true;
    std::uint32_t m_hotKeyKeyCode = KeyHelper::defaultHotKeyKeyCode;
    std::uint32_t m_hotKeyModifiers = KeyHelper::defaultHotKeyModifiers;
    bool m_requireHistoryAuthentication = false;
    bool m_directPaste = true;
    bool m_pasteAsPlainTextByDefault = false;
    bool m_closeAfterPaste = true;
    bool m_playSoundOnPaste = false;
    bool m_flashMenuBarIconOnCopy = true;
    MenuBarClickAction m_menuBarLeftClickAction = MenuBarClickAction::showMenu;
    bool m_ignoreSensitiveContent = true;
    QStringList m_excludedAppBundleIds;
    QString m_themeAppearance = QStringLiteral("system");
    QString m_fontSizeScale = QStringLiteral("Normal");
    ClipboardPresentation m_clipboardPresentation = ClipboardPresentation::simple;
    bool m_confirmDeletePinnedItem = true;
    bool m_confirmDeleteAnyItem = false;
    bool m_hasDismissedAccessibilityBanner = false;

    Services m_services;
};

} // namespace vanto
