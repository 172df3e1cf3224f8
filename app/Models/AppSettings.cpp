#include "app/Models/AppSettings.h"

#include "app/Models/LaunchAtLoginManager.h"
#include "core/Services/GettingStartedController.h"
#include "base/MainQueue.h"
#include "platform/appearance/ApplicationAppearance.h"
#include "platform/appearance/SystemAppearance.h"
#include "platform/defaults/UserDefaults.h"

#include <QFile>
#include <QPointer>

namespace vanto {

namespace {

// Settings keys. Both forms, with the "vanto." prefix and without it, are in use.
const QString kShowClipboardOnLaunch = QStringLiteral("vanto.showClipboardOnLaunch");
const QString kConfirmBeforeQuitting = QStringLiteral("vanto.confirmBeforeQuitting");
const QString kHotKeyKeyCode = QStringLiteral("hotKeyKeyCode");
const QString kHotKeyModifiers = QStringLiteral("hotKeyModifiers");
const QString kRequireHistoryAuthentication = QStringLiteral("vanto.requireHistoryAuthentication");
const QString kDirectPaste = QStringLiteral("directPaste");
const QString kPasteAsPlainTextByDefault = QStringLiteral("pasteAsPlainTextByDefault");
const QString kCloseAfterPaste = QStringLiteral("closeAfterPaste");
const QString kPlaySoundOnPaste = QStringLiteral("playSoundOnPaste");
const QString kFlashMenuBarIconOnCopy = QStringLiteral("flashMenuBarIconOnCopy");
const QString kMenuBarLeftClickAction = QStringLiteral("vanto.menuBarLeftClickAction");
const QString kIgnoreSensitiveContent = QStringLiteral("ignoreSensitiveContent");
const QString kExcludedAppBundleIds = QStringLiteral("excludedAppBundleIds");
const QString kThemeAppearance = QStringLiteral("themeAppearance");
const QString kFontSizeScale = QStringLiteral("fontSizeScale");
const QString kClipboardPresentation = QStringLiteral("vanto.clipboardPresentation");
const QString kConfirmDeletePinnedItem = QStringLiteral("confirmDeletePinnedItem");
const QString kConfirmDeleteAnyItem = QStringLiteral("confirmDeleteAnyItem");
const QString kHasDismissedAccessibilityBanner = QStringLiteral("hasDismissedAccessibilityBanner");

constexpr qint64 kMaxHotKeyKeyCode = 127;
constexpr qint64 kHotKeyModifierBits = 0x1B00;
// The defaults resource is ours, but a damaged build should not make start-up slow.
constexpr qint64 kMaxDefaultsResourceBytes = 1024 * 1024;

AppSettings::SharedPlatform &sharedPlatform()
{
    static AppSettings::SharedPlatform platform;
    return platform;
}

} // namespace

QString MenuBarClickActions::rawValue(MenuBarClickAction action)
{
    return action == MenuBarClickAction::openClipboardHistory ? QStringLiteral("openClipboardHistory")
                                                               : QStringLiteral("showMenu");
}

std::optional<MenuBarClickAction> MenuBarClickActions::fromRawValue(const QString &raw)
{
    for (MenuBarClickAction action : allCases) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

MenuBarClickAction MenuBarClickActions::opposite(MenuBarClickAction action)
{
    return action == MenuBarClickAction::showMenu ? MenuBarClickAction::openClipboardHistory
                                                  : MenuBarClickAction::showMenu;
}

QString ClipboardPresentations::rawValue(ClipboardPresentation presentation)
{
    return presentation == ClipboardPresentation::advanced ? QStringLiteral("advanced") : QStringLiteral("simple");
}

std::optional<ClipboardPresentation> ClipboardPresentations::fromRawValue(const QString &raw)
{
    if (raw == QLatin1String("simple"))
        return ClipboardPresentation::simple;
    if (raw == QLatin1String("advanced"))
        return ClipboardPresentation::advanced;
    return std::nullopt;
}

const QList<int> AppSettings::memoryLimitOptions{64, 128, 256};

AppSettings::AppSettings(UserDefaults &defaults, bool syncSystemPreferences, const QString &defaultsResourcePath,
                         Services services, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
{
    Q_ASSERT(m_services.launchAtLogin && m_services.systemAppearance && m_services.applicationAppearance);
    registerResourceDefaults(defaultsResourcePath);
    readSettings(syncSystemPreferences);
    applyTheme();
    followSystemAppearance();
}

AppSettings::~AppSettings() = default;

void AppSettings::configureShared(SharedPlatform platform)
{
    sharedPlatform() = std::move(platform);
}

AppSettings &AppSettings::shared()
{
    // Never destroyed: users may reach for the settings until the process ends.
    static AppSettings *instance = [] {
        const SharedPlatform &platform = sharedPlatform();
        if (!platform.defaults || !platform.systemAppearance || !platform.applicationAppearance)
            qFatal("AppSettings::shared() before configureShared()");
        UserDefaults &defaults = platform.defaults();
        ApplicationAppearance &applicationAppearance = platform.applicationAppearance();
        Services services;
        services.launchAtLogin = &LaunchAtLoginManager::shared();
        services.systemAppearance = &platform.systemAppearance();
        services.applicationAppearance = &applicationAppearance;
        services.canRegisterHotKey = [](std::uint32_t keyCode, std::uint32_t modifiers) {
            return HotKeyManager::canRegister(keyCode, modifiers);
        };
        return new AppSettings(defaults, true, defaultsResource, std::move(services));
    }();
    return *instance;
}

bool AppSettings::isSystemDark()
{
    const SharedPlatform &platform = sharedPlatform();
    return platform.systemAppearance && platform.systemAppearance().isDark();
}

void AppSettings::registerResourceDefaults(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDefaultsResourceBytes)
        return;
    if (const auto values = UserDefaults::parsePlainJson(file.read(kMaxDefaultsResourceBytes)))
        m_defaults.registerDefaults(*values);
}

void AppSettings::readSettings(bool syncSystemPreferences)
{
    const qint64 limit = m_defaults.integer(historyMemoryLimitKey);
    if (memoryLimitOptions.contains(limit))
        m_historyMemoryLimitMB = int(limit);

    std::optional<bool> systemLaunchAtLogin;
    if (syncSystemPreferences)
        systemLaunchAtLogin = m_services.launchAtLogin->syncStatus();
    if (systemLaunchAtLogin) {
        m_launchAtLogin = *systemLaunchAtLogin;
        // Only a change is written: a store that could not be read stays as it is until the
        // user changes something.
        if (m_defaults.boolValue(launchAtLoginKey) != m_launchAtLogin)
            m_defaults.setBool(launchAtLoginKey, m_launchAtLogin);
    } else {
        m_launchAtLogin = m_defaults.boolValue(launchAtLoginKey);
    }

    m_showClipboardOnLaunch = m_defaults.storedBool(kShowClipboardOnLaunch).value_or(true);
    m_confirmBeforeQuitting = m_defaults.storedBool(kConfirmBeforeQuitting).value_or(true);

    const auto keyCode = m_defaults.storedInteger(kHotKeyKeyCode);
    if (keyCode && *keyCode >= 0 && *keyCode <= kMaxHotKeyKeyCode)
        m_hotKeyKeyCode = std::uint32_t(*keyCode);
    const auto modifiers = m_defaults.storedInteger(kHotKeyModifiers);
    if (modifiers && *modifiers > 0 && (*modifiers & ~kHotKeyModifierBits) == 0)
        m_hotKeyModifiers = std::uint32_t(*modifiers);

    m_requireHistoryAuthentication = m_defaults.boolValue(kRequireHistoryAuthentication);
    m_directPaste = m_defaults.storedBool(kDirectPaste).value_or(true);
    m_pasteAsPlainTextByDefault = m_defaults.boolValue(kPasteAsPlainTextByDefault);
    m_closeAfterPaste = m_defaults.storedBool(kCloseAfterPaste).value_or(true);
    m_playSoundOnPaste = m_defaults.boolValue(kPlaySoundOnPaste);
    m_flashMenuBarIconOnCopy = m_defaults.storedBool(kFlashMenuBarIconOnCopy).value_or(true);
    m_menuBarLeftClickAction = m_defaults.string(kMenuBarLeftClickAction) == QLatin1String("openClipboardHistory")
        ? MenuBarClickAction::openClipboardHistory
        : MenuBarClickAction::showMenu;
    m_ignoreSensitiveContent = m_defaults.storedBool(kIgnoreSensitiveContent).value_or(true);
    m_excludedAppBundleIds = m_defaults.stringList(kExcludedAppBundleIds).value_or(QStringList());
    m_themeAppearance = m_defaults.string(kThemeAppearance).value_or(QStringLiteral("system"));
    m_fontSizeScale = m_defaults.string(kFontSizeScale).value_or(QStringLiteral("Normal"));
    m_clipboardPresentation = m_defaults.string(kClipboardPresentation) == QLatin1String("advanced")
        ? ClipboardPresentation::advanced
        : ClipboardPresentation::simple;
    m_confirmDeletePinnedItem = m_defaults.storedBool(kConfirmDeletePinnedItem).value_or(true);
    m_confirmDeleteAnyItem = m_defaults.boolValue(kConfirmDeleteAnyItem);
    m_hasDismissedAccessibilityBanner = m_defaults.boolValue(kHasDismissedAccessibilityBanner);
}

void AppSettings::followSystemAppearance()
{
    connect(m_services.systemAppearance, &SystemAppearance::changed, this, [this] {
        if (m_themeAppearance != QLatin1String("system"))
            return;
        emit changed();
        applyTheme();
    });
}

void AppSettings::setBoolSetting(bool &member, bool value, const QString &key, void (AppSettings::*signal)(bool))
{
    member = value;
    emit(this->*signal)(value);
    emit changed();
    m_defaults.setBool(key, value);
}

void AppSettings::setHistoryMemoryLimitMB(int mb)
{
    m_historyMemoryLimitMB = mb;
    emit historyMemoryLimitMBChanged(mb);
    emit changed();
}

void AppSettings::saveHistoryMemoryLimit(int mb)
{
    if (!memoryLimitOptions.contains(mb))
        return;
    setHistoryMemoryLimitMB(mb);
    m_defaults.setInteger(historyMemoryLimitKey, mb);
}

void AppSettings::setLaunchAtLogin(bool enabled)
{
    const bool previous = m_launchAtLogin;
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged(enabled);
    emit changed();
    m_defaults.setBool(launchAtLoginKey, enabled);
    if (m_isSyncingLaunchAtLogin)
        return;

    const LoginItemResult result = m_services.launchAtLogin->setEnabled(enabled);
    if (!result) {
        m_isSyncingLaunchAtLogin = true;
        setLaunchAtLogin(previous);
        m_defaults.setBool(launchAtLoginKey, previous);
        m_isSyncingLaunchAtLogin = false;
        if (onLaunchAtLoginError)
            onLaunchAtLoginError(result.error());
        return;
    }
    if (onLaunchAtLoginChanged)
        onLaunchAtLoginChanged(enabled);
}

void AppSettings::syncLaunchAtLoginStatus()
{
    const std::optional<bool> status = m_services.launchAtLogin->syncStatus();
    if (!status || *status == m_launchAtLogin)
        return;
    m_isSyncingLaunchAtLogin = true;
    setLaunchAtLogin(*status);
    m_defaults.setBool(launchAtLoginKey, *status);
    m_isSyncingLaunchAtLogin = false;
}

void AppSettings::setShowClipboardOnLaunch(bool value)
{
    setBoolSetting(m_showClipboardOnLaunch, value, kShowClipboardOnLaunch, &AppSettings::showClipboardOnLaunchChanged);
}

void AppSettings::setConfirmBeforeQuitting(bool value)
{
    setBoolSetting(m_confirmBeforeQuitting, value, kConfirmBeforeQuitting, &AppSettings::confirmBeforeQuittingChanged);
}

void AppSettings::storeHotKeyKeyCode(std::uint32_t keyCode)
{
    m_hotKeyKeyCode = keyCode;
    emit hotKeyKeyCodeChanged(keyCode);
    emit changed();
    m_defaults.setInteger(kHotKeyKeyCode, keyCode);
}

void AppSettings::storeHotKeyModifiers(std::uint32_t modifiers)
{
    m_hotKeyModifiers = modifiers;
    emit hotKeyModifiersChanged(modifiers);
    emit changed();
    m_defaults.setInteger(kHotKeyModifiers, modifiers);
}

void AppSettings::setHotKeyKeyCode(std::uint32_t keyCode)
{
    storeHotKeyKeyCode(keyCode);
    if (onHotKeyChanged)
        onHotKeyChanged();
}

void AppSettings::setHotKeyModifiers(std::uint32_t modifiers)
{
    storeHotKeyModifiers(modifiers);
    if (onHotKeyChanged)
        onHotKeyChanged();
}

HotKeyResult AppSettings::updateHotKey(std::uint32_t keyCode, std::uint32_t modifiers)
{
    const HotKeyResult check = m_services.canRegisterHotKey
        ? m_services.canRegisterHotKey(keyCode, modifiers)
        : HotKeyResult::failure(HotKeyError::registrationFailed(-1));
    if (!check)
        return check;
    // Both values first, then one re-registration with the final pair: registering after the
    // key code alone would grab the new key with the old modifiers for a moment.
    storeHotKeyKeyCode(keyCode);
    storeHotKeyModifiers(modifiers);
    if (onHotKeyChanged)
        onHotKeyChanged();
    return HotKeyResult::success();
}

QString AppSettings::hotKeyDisplayString() const
{
    return KeyHelper::carbonModifiersToString(m_hotKeyModifiers) + KeyHelper::keyCodeToString(m_hotKeyKeyCode);
}

QStringList AppSettings::hotKeySymbols() const
{
    return KeyHelper::shortcutKeySymbols(m_hotKeyKeyCode, m_hotKeyModifiers);
}

void AppSettings::setRequireHistoryAuthentication(bool value)
{
    setBoolSetting(m_requireHistoryAuthentication, value, kRequireHistoryAuthentication,
                   &AppSettings::requireHistoryAuthenticationChanged);
}

void AppSettings::setDirectPaste(bool value)
{
    setBoolSetting(m_directPaste, value, kDirectPaste, &AppSettings::directPasteChanged);
}

void AppSettings::setPasteAsPlainTextByDefault(bool value)
{
    setBoolSetting(m_pasteAsPlainTextByDefault, value, kPasteAsPlainTextByDefault,
                   &AppSettings::pasteAsPlainTextByDefaultChanged);
}

void AppSettings::setCloseAfterPaste(bool value)
{
    setBoolSetting(m_closeAfterPaste, value, kCloseAfterPaste, &AppSettings::closeAfterPasteChanged);
}

void AppSettings::setPlaySoundOnPaste(bool value)
{
    setBoolSetting(m_playSoundOnPaste, value, kPlaySoundOnPaste, &AppSettings::playSoundOnPasteChanged);
}

void AppSettings::setFlashMenuBarIconOnCopy(bool value)
{
    setBoolSetting(m_flashMenuBarIconOnCopy, value, kFlashMenuBarIconOnCopy, &AppSettings::flashMenuBarIconOnCopyChanged);
}

void AppSettings::setMenuBarLeftClickAction(MenuBarClickAction action)
{
    m_menuBarLeftClickAction = action;
    emit menuBarLeftClickActionChanged();
    emit changed();
    m_defaults.setString(kMenuBarLeftClickAction, MenuBarClickActions::rawValue(action));
}

void AppSettings::setIgnoreSensitiveContent(bool value)
{
    setBoolSetting(m_ignoreSensitiveContent, value, kIgnoreSensitiveContent, &AppSettings::ignoreSensitiveContentChanged);
}

void AppSettings::setExcludedAppBundleIds(const QStringList &ids)
{
    m_excludedAppBundleIds = ids;
    emit excludedAppBundleIdsChanged(ids);
    emit changed();
    m_defaults.setStringList(kExcludedAppBundleIds, ids);
}

void AppSettings::setThemeAppearance(const QString &theme)
{
    m_themeAppearance = theme;
    emit themeAppearanceChanged(theme);
    emit changed();
    m_defaults.setString(kThemeAppearance, theme);
    applyTheme();
}

void AppSettings::setFontSizeScale(const QString &scale)
{
    m_fontSizeScale = scale;
    emit fontSizeScaleChanged(scale);
    emit changed();
    m_defaults.setString(kFontSizeScale, scale);
}

void AppSettings::setClipboardPresentation(ClipboardPresentation presentation)
{
    m_clipboardPresentation = presentation;
    emit clipboardPresentationChanged();
    emit changed();
    m_defaults.setString(kClipboardPresentation, ClipboardPresentations::rawValue(presentation));
}

void AppSettings::setConfirmDeletePinnedItem(bool value)
{
    setBoolSetting(m_confirmDeletePinnedItem, value, kConfirmDeletePinnedItem, &AppSettings::confirmDeletePinnedItemChanged);
}

void AppSettings::setConfirmDeleteAnyItem(bool value)
{
    setBoolSetting(m_confirmDeleteAnyItem, value, kConfirmDeleteAnyItem, &AppSettings::confirmDeleteAnyItemChanged);
}

void AppSettings::setHasDismissedAccessibilityBanner(bool value)
{
    setBoolSetting(m_hasDismissedAccessibilityBanner, value, kHasDismissedAccessibilityBanner,
                   &AppSettings::hasDismissedAccessibilityBannerChanged);
}

void AppSettings::applyTheme()
{
    ApplicationAppearance *appearance = m_services.applicationAppearance;
    if (!appearance->applicationExists())
        return;
    MainQueue::async([settings = QPointer<AppSettings>(this), appearance] {
        if (!settings)
            return;
        const QString &theme = settings->m_themeAppearance;
        if (theme == QLatin1String("light"))
            appearance->setAppearance(Appearance::light);
        else if (theme == QLatin1String("dark"))
            appearance->setAppearance(Appearance::dark);
        else
            appearance->setAppearance(std::nullopt);
    });
}

bool AppSettings::isEffectiveDark() const
{
    if (m_themeAppearance == QLatin1String("light"))
        return false;
    if (m_themeAppearance == QLatin1String("dark"))
        return true;
    return m_services.systemAppearance->isDark();
}

double AppSettings::fontScaleOffset() const
{
    if (m_fontSizeScale == QLatin1String("Small"))
        return -1;
    if (m_fontSizeScale == QLatin1String("Large"))
        return 2;
    if (m_fontSizeScale == QLatin1String("Huge"))
        return 4;
    return 0;
}

GettingStartedController &AppSettings::gettingStarted()
{
    if (!m_gettingStarted)
        m_gettingStarted = std::make_unique<GettingStartedController>(m_defaults, gettingStartedKey);
    return *m_gettingStarted;
}

} // namespace vanto
