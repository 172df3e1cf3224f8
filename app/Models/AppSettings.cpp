/*
 * Holds the user's settings in memory, backed by a defaults store, and announces each change.
 * Construction registers the resource defaults, reads every setting once, applies the theme and
 * then follows the system appearance; after that the members are the working copy and the setters
 * write through to the store. A setter usually updates the member, emits its own signal and
 * changed(), then stores the value. Launch at login, the hot key and the theme also act on the
 * system through the injected services or callbacks. The shared instance needs configureShared()
 * first.
 */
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
const QString showClipboardOnLaunchKey = QStringLiteral("vanto.showClipboardOnLaunch");
// readSettings() and the setters meet only through these strings. Renaming one would orphan the
// value users have already stored, and the setting would fall back to its default.
const QString confirmBeforeQuittingKey = QStringLiteral("vanto.confirmBeforeQuitting");
const QString hotKeyKeyCodeKey = QStringLiteral("hotKeyKeyCode");
const QString hotKeyModifiersKey = QStringLiteral("hotKeyModifiers");
const QString requireHistoryAuthenticationKey = QStringLiteral("vanto.requireHistoryAuthentication");
const QString directPasteKey = QStringLiteral("directPaste");
const QString pasteAsPlainTextByDefaultKey = QStringLiteral("pasteAsPlainTextByDefault");
const QString closeAfterPasteKey = QStringLiteral("closeAfterPaste");
const QString playSoundOnPasteKey = QStringLiteral("playSoundOnPaste");
const QString flashMenuBarIconOnCopyKey = QStringLiteral("flashMenuBarIconOnCopy");
const QString menuBarLeftClickActionKey = QStringLiteral("vanto.menuBarLeftClickAction");
const QString ignoreSensitiveContentKey = QStringLiteral("ignoreSensitiveContent");
const QString excludedAppBundleIdsKey = QStringLiteral("excludedAppBundleIds");
const QString themeAppearanceKey = QStringLiteral("themeAppearance");
const QString fontSizeScaleKey = QStringLiteral("fontSizeScale");
const QString clipboardPresentationKey = QStringLiteral("vanto.clipboardPresentation");
const QString confirmDeletePinnedItemKey = QStringLiteral("confirmDeletePinnedItem");
const QString confirmDeleteAnyItemKey = QStringLiteral("confirmDeleteAnyItem");
const QString hasDismissedAccessibilityBannerKey = QStringLiteral("hasDismissedAccessibilityBanner");

constexpr qint64 maxHotKeyKeyCode = 127;
// A mask of the modifier bits a stored hot key may use: 0x1000, 0x0800, 0x0200 and 0x0100.
// readSettings() rejects a value with a bit outside it.
constexpr qint64 hotKeyModifierBits = 0x1B00;
// The defaults resource is ours, but a damaged build should not make start-up slow.
constexpr qint64 maxDefaultsResourceBytes = 1024 * 1024;

AppSettings::SharedPlatform &sharedPlatform()
{
    // A function-local static is built on first use, so configureShared() can be called early
    // without depending on the initialization order of other globals.
    static AppSettings::SharedPlatform platform;
    return platform;
}

} // namespace

// These strings are what is written to the store, so they must stay as they are. Any action other
// than openClipboardHistory maps to showMenu, which a third action would have to change.
QString MenuBarClickActions::rawValue(MenuBarClickAction action)
{
    return action == MenuBarClickAction::openClipboardHistory ? QStringLiteral("openClipboardHistory")
                                                               : QStringLiteral("showMenu");
}

// Searches through rawValue(), so both directions share one spelling. The match is exact and
// case-sensitive, and an unknown string gives no value instead of a default.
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

// The stored form of the presentation. The two literals are repeated in fromRawValue() and partly
// in readSettings(), so a change here has to be made there as well.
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

// The only limits accepted from the store or by saveHistoryMemoryLimit(). A value such as 100 is
// ignored in both places.
const QList<int> AppSettings::memoryLimitOptions{64, 128, 256};

AppSettings::AppSettings(UserDefaults &defaults, bool syncSystemPreferences, const QString &defaultsResourcePath,
                         Services services, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
{
    // The order below matters. The services must be set because reading may query the login item
    // and the theme needs the appearance; the resource defaults must be registered before the
    // single read that could use them; and the theme can be applied only once it has been read.
    Q_ASSERT(m_services.launchAtLogin && m_services.systemAppearance && m_services.applicationAppearance);
    registerResourceDefaults(defaultsResourcePath);
    readSettings(syncSystemPreferences);
    applyTheme();
    followSystemAppearance();
}

AppSettings::~AppSettings() = default;

void AppSettings::configureShared(SharedPlatform platform)
{
    // Must run before the first shared() call, which takes its services from here once. A later
    // call leaves the existing instance as it is, though isSystemDark() would use the new
    // platform.
    sharedPlatform() = std::move(platform);
}

AppSettings &AppSettings::shared()
{
    // Never destroyed: users may reach for the settings until the process ends.
    static AppSettings *instance = [] {
        // The initializer of a static runs once, so the platform functions are called for the
        // first user only. A platform without any one of the three stops the process here, before
        // an empty function could be called.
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

// Needs only the platform, not the settings instance, so it can be asked before shared() exists.
// Without a configured system appearance it answers false.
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
    // An unreadable, oversized or unparsable resource is skipped silently, and start-up goes on
    // with what the store holds and the fallbacks in readSettings(). The read is capped at the
    // same size as the check.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxDefaultsResourceBytes)
        return;
    if (const auto values = UserDefaults::parsePlainJson(file.read(maxDefaultsResourceBytes)))
        m_defaults.registerDefaults(*values);
}

void AppSettings::readSettings(bool syncSystemPreferences)
{
    // An unlisted limit leaves the member at its initial value, and the stored number isn't
    // corrected.
    const qint64 limit = m_defaults.integer(historyMemoryLimitKey);
    if (memoryLimitOptions.contains(limit))
        m_historyMemoryLimitMB = int(limit);

    std::optional<bool> systemLaunchAtLogin;
    // The system's own state wins over the stored one when it can be determined. With false stored
    // and the login item on, the member becomes true and true is written back. If syncing is off
    // or gives no status, the stored value is used.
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

    // Settings read with value_or(true) are on until the user has turned them off. Members are
    // assigned directly here, without signals, because the object is still being constructed.
    m_showClipboardOnLaunch = m_defaults.storedBool(showClipboardOnLaunchKey).value_or(true);
    m_confirmBeforeQuitting = m_defaults.storedBool(confirmBeforeQuittingKey).value_or(true);

    const auto keyCode = m_defaults.storedInteger(hotKeyKeyCodeKey);
    // Zero is a valid key code, while the modifiers below must not be zero. The range check also
    // keeps the narrowing cast from turning a damaged value into another key.
    if (keyCode && *keyCode >= 0 && *keyCode <= maxHotKeyKeyCode)
        m_hotKeyKeyCode = std::uint32_t(*keyCode);
    const auto modifiers = m_defaults.storedInteger(hotKeyModifiersKey);
    // At least one modifier is required and no bit outside the mask is allowed. For example 0x0900
    // passes, while 0x0500 fails because 0x0400 remains after masking. Key code and modifiers are
    // checked separately, so one can come from the store while the other keeps its initial value.
    if (modifiers && *modifiers > 0 && (*modifiers & ~hotKeyModifierBits) == 0)
        m_hotKeyModifiers = std::uint32_t(*modifiers);

    m_requireHistoryAuthentication = m_defaults.boolValue(requireHistoryAuthenticationKey);
    m_directPaste = m_defaults.storedBool(directPasteKey).value_or(true);
    m_pasteAsPlainTextByDefault = m_defaults.boolValue(pasteAsPlainTextByDefaultKey);
    m_closeAfterPaste = m_defaults.storedBool(closeAfterPasteKey).value_or(true);
    m_playSoundOnPaste = m_defaults.boolValue(playSoundOnPasteKey);
    m_flashMenuBarIconOnCopy = m_defaults.storedBool(flashMenuBarIconOnCopyKey).value_or(true);
    // An absent or unknown string falls back to showMenu, just as the presentation below falls
    // back to simple.
    m_menuBarLeftClickAction = m_defaults.string(menuBarLeftClickActionKey) == QLatin1String("openClipboardHistory")
        ? MenuBarClickAction::openClipboardHistory
        : MenuBarClickAction::showMenu;
    m_ignoreSensitiveContent = m_defaults.storedBool(ignoreSensitiveContentKey).value_or(true);
    m_excludedAppBundleIds = m_defaults.stringList(excludedAppBundleIdsKey).value_or(QStringList());
    // Theme and font scale are kept as free strings. An unknown one isn't rejected here;
    // applyTheme() treats it like the system theme and fontScaleOffset() gives it 0.
    m_themeAppearance = m_defaults.string(themeAppearanceKey).value_or(QStringLiteral("system"));
    m_fontSizeScale = m_defaults.string(fontSizeScaleKey).value_or(QStringLiteral("Normal"));
    m_clipboardPresentation = m_defaults.string(clipboardPresentationKey) == QLatin1String("advanced")
        ? ClipboardPresentation::advanced
        : ClipboardPresentation::simple;
    m_confirmDeletePinnedItem = m_defaults.storedBool(confirmDeletePinnedItemKey).value_or(true);
    m_confirmDeleteAnyItem = m_defaults.boolValue(confirmDeleteAnyItemKey);
    m_hasDismissedAccessibilityBanner = m_defaults.boolValue(hasDismissedAccessibilityBannerKey);
}

void AppSettings::followSystemAppearance()
{
    connect(m_services.systemAppearance, &SystemAppearance::changed, this, [this] {
        // With a fixed light or dark theme the system's change makes no difference. With the
        // system theme no setting changes either, but isEffectiveDark() may now answer
        // differently, so observers are told through changed().
        if (m_themeAppearance != QLatin1String("system"))
            return;
        emit changed();
        applyTheme();
    });
}

// The common path of the plain switches. The member is set before the signals so that a slot
// reading the getter sees the new value, and the store is written last, after the slots have run.
// There is no check for an equal value: setting true twice signals and stores twice.
void AppSettings::setBoolSetting(bool &member, bool value, const QString &key, void (AppSettings::*signal)(bool))
{
    member = value;
    emit(this->*signal)(value);
    emit changed();
    m_defaults.setBool(key, value);
}

// Changes the running value only: it neither checks the number nor stores it.
// saveHistoryMemoryLimit() does both.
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

// Announces and stores the new value first, then asks the system to follow. If the system refuses,
// everything is rolled back, so observers may see two changes: turning it on and failing signals
// true, then false. onLaunchAtLoginChanged is called only when the system accepted.
void AppSettings::setLaunchAtLogin(bool enabled)
{
    const bool previous = m_launchAtLogin;
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged(enabled);
    emit changed();
    m_defaults.setBool(launchAtLoginKey, enabled);
    // During a rollback or a sync the value comes from the system's side, so handing it back
    // through setEnabled() would be wrong and, after a failure, could recurse again.
    if (m_isSyncingLaunchAtLogin)
        return;

    const LoginItemResult result = m_services.launchAtLogin->setEnabled(enabled);
    if (!result) {
        // The nested call sets, signals and stores the previous value, then stops at the check
        // above. The flag is lowered before the error callback, so a setLaunchAtLogin() made from
        // there reaches the system again.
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

// Picks up a change made outside the app. An unknown status or an equal one does nothing, so no
// signals are sent; otherwise the setter runs with the sync flag raised, which updates and stores
// the value without calling the system or the two launch callbacks.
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
    setBoolSetting(m_showClipboardOnLaunch, value, showClipboardOnLaunchKey, &AppSettings::showClipboardOnLaunchChanged);
}

void AppSettings::setConfirmBeforeQuitting(bool value)
{
    setBoolSetting(m_confirmBeforeQuitting, value, confirmBeforeQuittingKey, &AppSettings::confirmBeforeQuittingChanged);
}

// Stores and signals without calling onHotKeyChanged, so that updateHotKey() can change both
// halves before anything is registered again.
void AppSettings::storeHotKeyKeyCode(std::uint32_t keyCode)
{
    m_hotKeyKeyCode = keyCode;
    emit hotKeyKeyCodeChanged(keyCode);
    emit changed();
    m_defaults.setInteger(hotKeyKeyCodeKey, keyCode);
}

void AppSettings::storeHotKeyModifiers(std::uint32_t modifiers)
{
    m_hotKeyModifiers = modifiers;
    emit hotKeyModifiersChanged(modifiers);
    emit changed();
    m_defaults.setInteger(hotKeyModifiersKey, modifiers);
}

// Notifies at once, with the modifiers as they stand. To change both halves together use
// updateHotKey(), which also checks the pair first.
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
    // Without a check function the pair counts as refused. A refusal returns before anything is
    // stored, so the previous hot key stays in place.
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
    // Modifiers come first, then the key, from the current members.
    return KeyHelper::carbonModifiersToString(m_hotKeyModifiers) + KeyHelper::keyCodeToString(m_hotKeyKeyCode);
}

QStringList AppSettings::hotKeySymbols() const
{
    return KeyHelper::shortcutKeySymbols(m_hotKeyKeyCode, m_hotKeyModifiers);
}

void AppSettings::setRequireHistoryAuthentication(bool value)
{
    setBoolSetting(m_requireHistoryAuthentication, value, requireHistoryAuthenticationKey,
                   &AppSettings::requireHistoryAuthenticationChanged);
}

void AppSettings::setDirectPaste(bool value)
{
    setBoolSetting(m_directPaste, value, directPasteKey, &AppSettings::directPasteChanged);
}

void AppSettings::setPasteAsPlainTextByDefault(bool value)
{
    setBoolSetting(m_pasteAsPlainTextByDefault, value, pasteAsPlainTextByDefaultKey,
                   &AppSettings::pasteAsPlainTextByDefaultChanged);
}

void AppSettings::setCloseAfterPaste(bool value)
{
    setBoolSetting(m_closeAfterPaste, value, closeAfterPasteKey, &AppSettings::closeAfterPasteChanged);
}

void AppSettings::setPlaySoundOnPaste(bool value)
{
    setBoolSetting(m_playSoundOnPaste, value, playSoundOnPasteKey, &AppSettings::playSoundOnPasteChanged);
}

void AppSettings::setFlashMenuBarIconOnCopy(bool value)
{
    setBoolSetting(m_flashMenuBarIconOnCopy, value, flashMenuBarIconOnCopyKey, &AppSettings::flashMenuBarIconOnCopyChanged);
}

// Written out because setBoolSetting() takes only bool members. The signal carries no value, so a
// listener reads the getter, which is already up to date.
void AppSettings::setMenuBarLeftClickAction(MenuBarClickAction action)
{
    m_menuBarLeftClickAction = action;
    emit menuBarLeftClickActionChanged();
    emit changed();
    m_defaults.setString(menuBarLeftClickActionKey, MenuBarClickActions::rawValue(action));
}

void AppSettings::setIgnoreSensitiveContent(bool value)
{
    setBoolSetting(m_ignoreSensitiveContent, value, ignoreSensitiveContentKey, &AppSettings::ignoreSensitiveContentChanged);
}

void AppSettings::setExcludedAppBundleIds(const QStringList &ids)
{
    m_excludedAppBundleIds = ids;
    emit excludedAppBundleIdsChanged(ids);
    emit changed();
    m_defaults.setStringList(excludedAppBundleIdsKey, ids);
}

// Takes any string; one that is neither light nor dark behaves like the system theme. The theme is
// applied last, once the member holds the new value.
void AppSettings::setThemeAppearance(const QString &theme)
{
    m_themeAppearance = theme;
    emit themeAppearanceChanged(theme);
    emit changed();
    m_defaults.setString(themeAppearanceKey, theme);
    applyTheme();
}

void AppSettings::setFontSizeScale(const QString &scale)
{
    m_fontSizeScale = scale;
    emit fontSizeScaleChanged(scale);
    emit changed();
    m_defaults.setString(fontSizeScaleKey, scale);
}

void AppSettings::setClipboardPresentation(ClipboardPresentation presentation)
{
    m_clipboardPresentation = presentation;
    emit clipboardPresentationChanged();
    emit changed();
    m_defaults.setString(clipboardPresentationKey, ClipboardPresentations::rawValue(presentation));
}

void AppSettings::setConfirmDeletePinnedItem(bool value)
{
    setBoolSetting(m_confirmDeletePinnedItem, value, confirmDeletePinnedItemKey, &AppSettings::confirmDeletePinnedItemChanged);
}

void AppSettings::setConfirmDeleteAnyItem(bool value)
{
    setBoolSetting(m_confirmDeleteAnyItem, value, confirmDeleteAnyItemKey, &AppSettings::confirmDeleteAnyItemChanged);
}

void AppSettings::setHasDismissedAccessibilityBanner(bool value)
{
    setBoolSetting(m_hasDismissedAccessibilityBanner, value, hasDismissedAccessibilityBannerKey,
                   &AppSettings::hasDismissedAccessibilityBannerChanged);
}

void AppSettings::applyTheme()
{
    ApplicationAppearance *appearance = m_services.applicationAppearance;
    // Without an application object there is nothing to style, and no work is queued.
    if (!appearance->applicationExists())
        return;
    // Runs later on the main queue and reads the theme then, not now, so after several quick
    // changes the final one wins. The QPointer covers settings destroyed meanwhile; the appearance
    // is held as a plain pointer and must outlive the queued block.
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

// Only a theme that is not fixed asks the system. The answer comes from the settings themselves,
// so it is right even before the queued block of applyTheme() has run.
bool AppSettings::isEffectiveDark() const
{
    if (m_themeAppearance == QLatin1String("light"))
        return false;
    if (m_themeAppearance == QLatin1String("dark"))
        return true;
    return m_services.systemAppearance->isDark();
}

// The steps are uneven: Small gives -1, Large 2 and Huge 4. Normal and any unknown or differently
// capitalized name give 0.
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
    // Created on first use and owned by the settings, so the returned reference is valid only as
    // long as this object. Later calls return the same controller.
    if (!m_gettingStarted)
        m_gettingStarted = std::make_unique<GettingStartedController>(m_defaults, gettingStartedKey);
    return *m_gettingStarted;
}

} // namespace vanto
