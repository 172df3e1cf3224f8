/*
 * Checks what AppSettings makes of stored values when it is created, what its setters write and
 * signal, and how it deals with the login item, the hot-key check and the appearance services.
 * Most tests build a Harness, change a setting or a fake, and then compare the settings, the store
 * and the fakes' records. The store counts its writes, which lets a test prove that nothing was
 * saved. Themes reach the application fake on a later turn of the event loop, so those tests drain
 * the queue before they look. The damaged-file test works on a real JSON store in a temporary
 * directory instead.
 */
#include "app/Models/AppSettings.h"

#include "app/Models/LaunchAtLoginManager.h"
#include "core/Services/GettingStartedController.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vanto;

namespace {

// Work queued by one round gets a further round to run in; the fixed count keeps the wait bounded.
void drainMainQueue()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Owns the fakes around one settings object.
struct Harness {
    // The settings are created at once from the stored values. A test that needs a fake in a
    // certain state at creation sets the fake and then calls create again.
    explicit Harness(const QVariantMap &stored = {}, bool sync = false, const QString &resource = {})
        : defaults(stored)
    {
        create(sync, resource);
    }

    // Replaces the settings object but keeps the store and the fakes, as a restart of the program
    // over the same data would.
    void create(bool sync = false, const QString &resource = {})
    {
        // The old object goes first, so two settings objects never listen to the same fakes.
        settings.reset();
        AppSettings::Services services;
        services.launchAtLogin = &manager;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Captures this, so the harness must stay where it was built. Each check is recorded
        // before it is judged, refused ones included.
        services.canRegisterHotKey = [this](std::uint32_t keyCode, std::uint32_t modifiers) {
            checkedHotKeys.append({keyCode, modifiers});
            // A missing modifier is refused before the adjustable result is used, so a test gets
            // this error without setting anything up.
            if (modifiers == 0)
                return HotKeyResult::failure(HotKeyError::missingModifier());
            return hotKeyCheckResult;
        };
        settings = std::make_unique<AppSettings>(defaults, sync, resource, std::move(services));
    }

    // The settings use this store and the fakes below, so all of them are declared before the
    // settings pointer and destroyed after it.
    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    // Holds on to loginItem, which therefore has to be declared above it.
    LaunchAtLoginManager manager{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    // The answer for a shortcut that has a modifier; tests change it to play a shortcut that is
    // already taken.
    HotKeyResult hotKeyCheckResult = HotKeyResult::success();
    // Key code and modifiers of each check, in the order they were asked for.
    QList<QPair<std::uint32_t, std::uint32_t>> checkedHotKeys;
    // Last member, so it is destroyed first, while everything it points to still exists.
    std::unique_ptr<AppSettings> settings;
};

using Getter = std::function<QVariant(const AppSettings &)>;

// Turns the enum into its stored word, so the table of cases can compare it as plain text.
QVariant menuAction(const AppSettings &s)
{
    return MenuBarClickActions::rawValue(s.menuBarLeftClickAction());
}

QVariant presentation(const AppSettings &s)
{
    return ClipboardPresentations::rawValue(s.clipboardPresentation());
}

// An invalid QVariant stands for a key that is not in the store; the loop over the cases then
// inserts nothing.
const QVariant absentValue;

} // namespace

// Runs a table of stored values through newly created settings. A value that a rule refuses falls
// back to the default when read, but it must stay in the store as it was.
TEST(AppSettingsReadRules, EachKeyTakesOnlyValuesItsRuleAccepts)
{
    // Takes 64, 128 and 256; other numbers, such as 100 or 0, read as 128. The double 64.0 counts
    // as 64, while the text "64" and the Boolean true do not count.
    const Getter memoryLimit = [](const AppSettings &s) { return QVariant(s.historyMemoryLimitMB()); };
    // The range is 0 to 127: 127 is kept, while 128 and -1 give the default 9. Unlike the memory
    // limit, a double is refused, so 12.0 also gives 9.
    const Getter keyCode = [](const AppSettings &s) { return QVariant(uint(s.hotKeyKeyCode())); };
    // The widest accepted case, 0x1B00, is 0x1000 + 0x800 + 0x200 + 0x100. A value with a bit
    // outside these four, such as 0x2000 or 0x1201, reads as the default 0x1200, and so do zero
    // and a negative number.
    const Getter modifiers = [](const AppSettings &s) { return QVariant(uint(s.hotKeyModifiers())); };
    // Wraps a pointer to a Boolean getter as a Getter, so the two lists of keys below can share
    // the table's form.
    auto boolGetter = [](bool (AppSettings::*getter)() const) {
        return Getter([getter](const AppSettings &s) { return QVariant((s.*getter)()); });
    };
    // The list must hold text alone: one number among the entries makes the whole list read as
    // empty. The stored order is kept, so "b.app" stays before "a.app".
    const Getter excluded = [](const AppSettings &s) { return QVariant(s.excludedAppBundleIds()); };
    // Any text is taken, even an unknown word like "Solarized"; a number gives "system".
    const Getter theme = [](const AppSettings &s) { return QVariant(s.themeAppearance()); };
    // Also taken as it stands: "small" is not corrected to "Small" when read.
    const Getter fontScale = [](const AppSettings &s) { return QVariant(s.fontSizeScale()); };

    // A stored Boolean rule: missing or any other kind gives true.
    const std::pair<const char *, bool (AppSettings::*)() const> storedBooleans[] = {
        {"vanto.showClipboardOnLaunch", &AppSettings::showClipboardOnLaunch},
        {"vanto.confirmBeforeQuitting", &AppSettings::confirmBeforeQuitting},
        {"directPaste", &AppSettings::directPaste},
        {"closeAfterPaste", &AppSettings::closeAfterPaste},
        {"flashMenuBarIconOnCopy", &AppSettings::flashMenuBarIconOnCopy},
        {"ignoreSensitiveContent", &AppSettings::ignoreSensitiveContent},
        {"confirmDeletePinnedItem", &AppSettings::confirmDeletePinnedItem},
    };
    // A Boolean lookup: missing gives false; numbers convert; text does not.
    const std::pair<const char *, bool (AppSettings::*)() const> booleanLookups[] = {
        {"launchAtLogin", &AppSettings::launchAtLogin},
        {"vanto.requireHistoryAuthentication", &AppSettings::requireHistoryAuthentication},
        {"pasteAsPlainTextByDefault", &AppSettings::pasteAsPlainTextByDefault},
        {"playSoundOnPaste", &AppSettings::playSoundOnPaste},
        {"confirmDeleteAnyItem", &AppSettings::confirmDeleteAnyItem},
        {"hasDismissedAccessibilityBanner", &AppSettings::hasDismissedAccessibilityBanner},
    };

    // One stored value and what the getter must return for it. Each case gets its own settings, so
    // cases cannot affect each other.
    struct Case {
        QString key;
        QVariant stored;
        Getter get;
        QVariant expected;
    };
    // Words for the click action and the presentation must match exactly: "OpenClipboardHistory"
    // reads as showMenu and "Advanced" as simple.
    QList<Case> cases = {
        {"vanto.historyMemoryLimitMB", absentValue, memoryLimit, 128},
        {"vanto.historyMemoryLimitMB", qlonglong(64), memoryLimit, 64},
        {"vanto.historyMemoryLimitMB", qlonglong(256), memoryLimit, 256},
        {"vanto.historyMemoryLimitMB", qlonglong(100), memoryLimit, 128},
        {"vanto.historyMemoryLimitMB", qlonglong(0), memoryLimit, 128},
        {"vanto.historyMemoryLimitMB", 64.0, memoryLimit, 64},
        {"vanto.historyMemoryLimitMB", QString("64"), memoryLimit, 128},
        {"vanto.historyMemoryLimitMB", true, memoryLimit, 128},

        {"hotKeyKeyCode", absentValue, keyCode, 9u},
        {"hotKeyKeyCode", qlonglong(0), keyCode, 0u},
        {"hotKeyKeyCode", qlonglong(127), keyCode, 127u},
        {"hotKeyKeyCode", qlonglong(128), keyCode, 9u},
        {"hotKeyKeyCode", qlonglong(-1), keyCode, 9u},
        {"hotKeyKeyCode", QString("12"), keyCode, 9u},
        {"hotKeyKeyCode", true, keyCode, 9u},
        {"hotKeyKeyCode", 12.0, keyCode, 9u},

        {"hotKeyModifiers", absentValue, modifiers, 0x1200u},
        {"hotKeyModifiers", qlonglong(0), modifiers, 0x1200u},
        {"hotKeyModifiers", qlonglong(0x100), modifiers, 0x100u},
        {"hotKeyModifiers", qlonglong(0x1B00), modifiers, 0x1B00u},
        {"hotKeyModifiers", qlonglong(0x1300), modifiers, 0x1300u},
        {"hotKeyModifiers", qlonglong(0x2000), modifiers, 0x1200u},
        {"hotKeyModifiers", qlonglong(0x1201), modifiers, 0x1200u},
        {"hotKeyModifiers", qlonglong(-0x100), modifiers, 0x1200u},
        {"hotKeyModifiers", QString("4608"), modifiers, 0x1200u},

        {"vanto.menuBarLeftClickAction", absentValue, menuAction, "showMenu"},
        {"vanto.menuBarLeftClickAction", QString("openClipboardHistory"), menuAction, "openClipboardHistory"},
        {"vanto.menuBarLeftClickAction", QString("OpenClipboardHistory"), menuAction, "showMenu"},
        {"vanto.menuBarLeftClickAction", QString("showMenu"), menuAction, "showMenu"},
        {"vanto.menuBarLeftClickAction", qlonglong(1), menuAction, "showMenu"},

        {"vanto.clipboardPresentation", absentValue, presentation, "simple"},
        {"vanto.clipboardPresentation", QString("advanced"), presentation, "advanced"},
        {"vanto.clipboardPresentation", QString("Advanced"), presentation, "simple"},

        {"excludedAppBundleIds", absentValue, excluded, QStringList()},
        {"excludedAppBundleIds", QStringList{"b.app", "a.app"}, excluded, QStringList({"b.app", "a.app"})},
        {"excludedAppBundleIds", QString("a.app"), excluded, QStringList()},
        {"excludedAppBundleIds", QVariantList{qlonglong(1), QString("a.app")}, excluded, QStringList()},

        {"themeAppearance", absentValue, theme, "system"},
        {"themeAppearance", QString("dark"), theme, "dark"},
        {"themeAppearance", QString("Solarized"), theme, "Solarized"},
        {"themeAppearance", qlonglong(5), theme, "system"},

        {"fontSizeScale", absentValue, fontScale, "Normal"},
        {"fontSizeScale", QString("Huge"), fontScale, "Huge"},
        {"fontSizeScale", QString("small"), fontScale, "small"},
    };
    // Adds six cases for each key. Here the kind decides: the text "false" and the number 0 are
    // not Booleans, so both read as true.
    for (const auto &[key, getter] : storedBooleans) {
        const Getter get = boolGetter(getter);
        cases += {
            {key, absentValue, get, true},
            {key, false, get, false},
            {key, true, get, true},
            {key, QString("false"), get, true},
            {key, qlonglong(0), get, true},
            {key, QStringList{"no"}, get, true},
        };
    }
    // Adds five cases for each key. Here the number 1 reads as true, but the text "YES" reads as
    // false, the same as a missing key.
    for (const auto &[key, getter] : booleanLookups) {
        const Getter get = boolGetter(getter);
        cases += {
            {key, absentValue, get, false},
            {key, true, get, true},
            {key, false, get, false},
            {key, qlonglong(1), get, true},
            {key, QString("YES"), get, false},
        };
    }

    for (const Case &c : cases) {
        // The type name tells apart cases that print alike, such as the number 64 and the text
        // "64".
        SCOPED_TRACE((c.key + " = " + c.stored.toString() + " (" + c.stored.typeName() + ")").toStdString());
        QVariantMap stored;
        if (c.stored.isValid())
            stored.insert(c.key, c.stored);
        Harness h(stored);
        EXPECT_EQ(c.get(*h.settings), c.expected);
        // Creation writes nothing, and a value that was not taken stays in the store.
        EXPECT_EQ(h.defaults.writeCount(), 0);
        // The whole map is compared, so a default that was written back or a refused value that
        // was removed would both show.
        EXPECT_EQ(h.defaults.persistentValues(), stored);
    }
}

// Defaults from a resource file rank between the user's stored values and the built-in fallbacks.
TEST(AppSettingsReadRules, RegisteredDefaultsFromTheResourceTakePart)
{
    QTemporaryDir dir;
    const QString resource = dir.filePath("AppDefaults.json");
    {
        // The block closes the file, so its text is on disk before the settings read it.
        QFile file(resource);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"directPaste": false, "hotKeyKeyCode": 1, "playSoundOnPaste": true})");
    }
    // The key code is 2 in the store and 1 in the resource, so the result shows which of them
    // wins.
    Harness h({{"hotKeyKeyCode", qlonglong(2)}}, false, resource);
    EXPECT_FALSE(h.settings->directPaste());
    EXPECT_TRUE(h.settings->playSoundOnPaste());
    // The user's own value wins over a registered one.
    EXPECT_EQ(h.settings->hotKeyKeyCode(), 2u);
    // A registered default is used when reading but does not become one of the user's own values.
    EXPECT_FALSE(h.defaults.persistentValues().contains("directPaste"));

    // Three kinds of bad content: no JSON at all, an array where an object is needed, and an
    // object whose value is null. Each registers nothing, so directPaste falls back to true
    // instead of the false that was in the file before.
    for (const QByteArray &broken : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray("{\"a\": null}")}) {
        QFile file(resource);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
        // Closing flushes the text; without it the settings could read an empty file.
        file.close();
        Harness b({}, false, resource);
        EXPECT_TRUE(b.defaults.registeredDefaults().isEmpty());
        EXPECT_TRUE(b.settings->directPaste());
    }
    // A path with no file is treated like broken content: nothing is registered and creation goes
    // on.
    Harness missing({}, false, dir.filePath("absent.json"));
    EXPECT_TRUE(missing.defaults.registeredDefaults().isEmpty());
}

TEST(AppSettingsWriteThrough, EverySetterWritesItsKeyAtOnceAlsoWhenUnchanged)
{
    // A setter with fixed input, the key it must write, and the value with the exact type expected
    // in the store.
    struct Case {
        const char *key;
        std::function<void(AppSettings &)> set;
        QVariant expected;
    };
    // Some cases set what a new object already holds, such as directPaste to true; they must write
    // and signal as well.
    const Case cases[] = {
        {"vanto.showClipboardOnLaunch", [](AppSettings &s) { s.setShowClipboardOnLaunch(false); }, false},
        {"vanto.confirmBeforeQuitting", [](AppSettings &s) { s.setConfirmBeforeQuitting(true); }, true},
        {"hotKeyKeyCode", [](AppSettings &s) { s.setHotKeyKeyCode(11); }, qlonglong(11)},
        {"hotKeyModifiers", [](AppSettings &s) { s.setHotKeyModifiers(0x900); }, qlonglong(0x900)},
        {"vanto.requireHistoryAuthentication", [](AppSettings &s) { s.setRequireHistoryAuthentication(true); }, true},
        {"directPaste", [](AppSettings &s) { s.setDirectPaste(true); }, true},
        {"pasteAsPlainTextByDefault", [](AppSettings &s) { s.setPasteAsPlainTextByDefault(true); }, true},
        {"closeAfterPaste", [](AppSettings &s) { s.setCloseAfterPaste(false); }, false},
        {"playSoundOnPaste", [](AppSettings &s) { s.setPlaySoundOnPaste(true); }, true},
        {"flashMenuBarIconOnCopy", [](AppSettings &s) { s.setFlashMenuBarIconOnCopy(false); }, false},
        {"vanto.menuBarLeftClickAction",
         [](AppSettings &s) { s.setMenuBarLeftClickAction(MenuBarClickAction::openClipboardHistory); },
         QString("openClipboardHistory")},
        {"ignoreSensitiveContent", [](AppSettings &s) { s.setIgnoreSensitiveContent(false); }, false},
        {"excludedAppBundleIds", [](AppSettings &s) { s.setExcludedAppBundleIds({"z", "a"}); }, QStringList({"z", "a"})},
        {"themeAppearance", [](AppSettings &s) { s.setThemeAppearance("Neon"); }, QString("Neon")},
        {"fontSizeScale", [](AppSettings &s) { s.setFontSizeScale("Large"); }, QString("Large")},
        {"vanto.clipboardPresentation",
         [](AppSettings &s) { s.setClipboardPresentation(ClipboardPresentation::advanced); }, QString("advanced")},
        {"confirmDeletePinnedItem", [](AppSettings &s) { s.setConfirmDeletePinnedItem(false); }, false},
        {"confirmDeleteAnyItem", [](AppSettings &s) { s.setConfirmDeleteAnyItem(true); }, true},
        {"hasDismissedAccessibilityBanner", [](AppSettings &s) { s.setHasDismissedAccessibilityBanner(true); }, true},
        {"launchAtLogin", [](AppSettings &s) { s.setLaunchAtLogin(true); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh, empty store for each setter, so the key is absent until the setter writes it.
        Harness h;
        QSignalSpy changed(h.settings.get(), &AppSettings::changed);
        // Observers hear of the change before the store is written.
        QVariant storedWhenNotified = QVariant::fromValue(QString("<not notified>"));
        // Reads the store during the signal. If the signal never came, the valid text set above
        // would remain and fail the check below.
        QObject::connect(h.settings.get(), &AppSettings::changed, [&] { storedWhenNotified = h.defaults.object(c.key); });

        c.set(*h.settings);
        EXPECT_EQ(h.defaults.object(c.key), c.expected);
        // QVariant can compare numbers of different types as equal, so the type is checked on its
        // own: a key code must be stored as qlonglong.
        EXPECT_EQ(h.defaults.object(c.key).typeId(), c.expected.typeId());
        EXPECT_EQ(changed.count(), 1);
        // Invalid means that the key was still absent when the observer ran.
        EXPECT_FALSE(storedWhenNotified.isValid());

        const int writes = h.defaults.writeCount();
        c.set(*h.settings);
        // Setting the same value again must not be skipped; it writes at least once more and
        // signals once more.
        EXPECT_GT(h.defaults.writeCount(), writes);
        EXPECT_EQ(changed.count(), 2);
    }
}

TEST(AppSettingsWriteThrough, MemoryLimitIsStoredOnlyBySave)
{
    // The stored 100 is not one of the options, so the settings start at 128, which is 128 *
    // 1048576 = 134217728 bytes.
    Harness h({{"vanto.historyMemoryLimitMB", qlonglong(100)}});
    QSignalSpy spy(h.settings.get(), &AppSettings::historyMemoryLimitMBChanged);
    EXPECT_EQ(h.settings->historyMemoryLimitBytes(), 128 * 1048576);

    // Changes the value in use and signals it, but the store keeps its 100 until a save.
    h.settings->setHistoryMemoryLimitMB(64);
    EXPECT_EQ(h.settings->historyMemoryLimitMB(), 64);
    EXPECT_EQ(h.defaults.storedInteger("vanto.historyMemoryLimitMB"), 100);

    // Neither 100 nor 512 is an option. A refused save changes nothing: the limit stays 64,
    // nothing is written and no signal is sent.
    h.settings->saveHistoryMemoryLimit(100);
    h.settings->saveHistoryMemoryLimit(512);
    EXPECT_EQ(h.settings->historyMemoryLimitMB(), 64);
    EXPECT_EQ(h.defaults.writeCount(), 0);
    EXPECT_EQ(spy.count(), 1);

    h.settings->saveHistoryMemoryLimit(256);
    EXPECT_EQ(h.defaults.storedInteger("vanto.historyMemoryLimitMB"), 256);
    // Multiplied as qint64 to match a byte count: 256 * 1048576 = 268435456.
    EXPECT_EQ(h.settings->historyMemoryLimitBytes(), qint64(256) * 1048576);
    // Observers are told also when the value stays the same.
    h.settings->saveHistoryMemoryLimit(256);
    // One signal from the setter and one from each of the two accepted saves.
    EXPECT_EQ(spy.count(), 3);
}

TEST(AppSettingsLaunchAtLogin, StartTakesTheSystemStateWhenItIsKnown)
{
    {
        // The harness first creates its settings without a sync. The fake is then switched to
        // enabled, and the second creation does the sync that is tested.
        Harness h({{"launchAtLogin", false}});
        h.loginItem.currentStatus = LoginItemStatus::enabled;
        h.create(true);
        EXPECT_TRUE(h.settings->launchAtLogin());
        EXPECT_EQ(h.defaults.storedBool("launchAtLogin"), true);
        // One write, and no call to register: the system already has the entry, so its state is
        // copied and not requested again.
        EXPECT_EQ(h.defaults.writeCount(), 1);
        EXPECT_EQ(h.loginItem.registerCalls, 0);
    }
    // Both states leave the stored true alone, one because nothing is known and the other because
    // it agrees.
    for (const LoginItemStatus status : {LoginItemStatus::notFound, LoginItemStatus::enabled}) {
        // Unknown, or already what the store holds: nothing is written.
        Harness h({{"launchAtLogin", true}});
        h.loginItem.currentStatus = status;
        h.create(true);
        EXPECT_TRUE(h.settings->launchAtLogin());
        EXPECT_EQ(h.defaults.writeCount(), 0);
    }
    {
        // Without syncing the system is not asked.
        Harness h({{"launchAtLogin", true}});
        EXPECT_TRUE(h.settings->launchAtLogin());
        // Asking for the status is part of the sync, so creation without it must leave the count
        // at zero.
        EXPECT_EQ(h.loginItem.statusCalls, 0);
    }
}

// The launch-time sync once saved the whole store: a damaged file became a file holding only
// "launchAtLogin" before the user changed anything.
TEST(AppSettingsLaunchAtLogin, StartOverADamagedFileKeepsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // The JSON breaks off in the middle of a value, so it cannot be parsed as a whole.
    const QByteArray damaged = R"({"version":1,"values":{"vanto.showClipboardOnLaunch":{"type":"bool","value":fal)";
    // Plays one program start: puts the damaged file back, creates the settings over it with a
    // sync, and returns what they show. All objects end with the call, so a later read sees what
    // is left on disk. The check on opening is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    const auto start = [&](LoginItemStatus status) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        JsonUserDefaults defaults(path);
        FakeLoginItemService loginItem;
        loginItem.currentStatus = status;
        LaunchAtLoginManager manager(loginItem);
        FakeSystemAppearance system;
        FakeApplicationAppearance application;
        AppSettings::Services services;
        services.launchAtLogin = &manager;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Created last and so destroyed first, before the store and the services it uses.
        AppSettings settings(defaults, true, {}, std::move(services));
        return settings.launchAtLogin();
    };
    // Gives empty bytes if the file cannot be opened, which would not match the damaged text.
    const auto read = [](const QString &at) {
        QFile file(at);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // The system agrees with the default: the file is not touched.
    EXPECT_FALSE(start(LoginItemStatus::notRegistered));
    // Compared byte by byte: merely loading the store must not tidy up or rewrite the file.
    EXPECT_EQ(read(path), damaged);
    EXPECT_FALSE(QFile::exists(path + ".damaged"));

    // The system says otherwise: the new value is written, the damaged file kept beside it.
    EXPECT_TRUE(start(LoginItemStatus::enabled));
    EXPECT_EQ(read(path + ".damaged"), damaged);
    // A new store on the same path shows that the value reached the file and can be read back.
    EXPECT_EQ(JsonUserDefaults(path).storedBool("launchAtLogin"), true);
}

// A refused registration is undone step by step: the value goes back, the store follows, and the
// error handler runs last.
TEST(AppSettingsLaunchAtLogin, FailedRegistrationPutsThePreviousValueBack)
{
    Harness h;
    // Makes the fake refuse until it is reset further down.
    h.loginItem.registerFailure = LoginItemError{"not allowed"};
    QList<bool> seen;
    QObject::connect(h.settings.get(), &AppSettings::launchAtLoginChanged, [&](bool value) { seen.append(value); });
    int errors = 0;
    int successes = 0;
    QString message;
    h.settings->onLaunchAtLoginError = [&](const LoginItemError &error) {
        ++errors;
        message = error.localizedDescription;
        // The value is back before the handler runs.
        EXPECT_FALSE(h.settings->launchAtLogin());
    };
    h.settings->onLaunchAtLoginChanged = [&](bool) { ++successes; };

    h.settings->setLaunchAtLogin(true);
    // Observers see both steps: the new value at once, then the old one when registration fails.
    EXPECT_EQ(seen, QList<bool>({true, false}));
    EXPECT_FALSE(h.settings->launchAtLogin());
    // The store must not keep the true that was refused, or the next start would show it.
    EXPECT_EQ(h.defaults.storedBool("launchAtLogin"), false);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(message, "not allowed");
    // The success handler is not called for the value that was put back either.
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(h.loginItem.registerCalls, 1);
    // Putting the value back must not go through the system again: nothing was registered, so
    // there is nothing to remove.
    EXPECT_EQ(h.loginItem.unregisterCalls, 0);

    // A later successful change registers and reports the new value.
    h.loginItem.registerFailure.reset();
    QList<bool> changedTo;
    h.settings->onLaunchAtLoginChanged = [&](bool value) { changedTo.append(value); };
    h.settings->setLaunchAtLogin(true);
    // After the failure the same setter works normally, and the handler gets the new value once.
    EXPECT_EQ(changedTo, QList<bool>{true});
    EXPECT_EQ(h.loginItem.currentStatus, LoginItemStatus::enabled);
    EXPECT_EQ(errors, 1);
}

// A sync follows the system. It must not act on it, or removing the entry elsewhere would lead to
// another request.
TEST(AppSettingsLaunchAtLogin, SyncTakesAnOutsideChangeWithoutRegistering)
{
    Harness h({{"launchAtLogin", true}});
    h.loginItem.currentStatus = LoginItemStatus::enabled;
    int callbacks = 0;
    h.settings->onLaunchAtLoginChanged = [&](bool) { ++callbacks; };
    h.settings->onLaunchAtLoginError = [&](const LoginItemError &) { ++callbacks; };

    // The user removed the entry elsewhere.
    h.loginItem.currentStatus = LoginItemStatus::notRegistered;
    h.settings->syncLaunchAtLoginStatus();
    EXPECT_FALSE(h.settings->launchAtLogin());
    EXPECT_EQ(h.defaults.storedBool("launchAtLogin"), false);
    // The sum is zero only if neither call was made, as counts cannot be negative.
    EXPECT_EQ(h.loginItem.unregisterCalls + h.loginItem.registerCalls, 0);
    // The handlers are for changes made through the setter; a value taken over by a sync calls
    // neither.
    EXPECT_EQ(callbacks, 0);

    // Not found, or already equal: nothing happens.
    const int writes = h.defaults.writeCount();
    // The first call finds both sides equal, the second finds the system state unknown; neither
    // may write.
    h.settings->syncLaunchAtLoginStatus();
    h.loginItem.currentStatus = LoginItemStatus::notFound;
    h.settings->syncLaunchAtLoginStatus();
    EXPECT_EQ(h.defaults.writeCount(), writes);
}

// A shortcut is a pair, so the handler must not run while one half is new and the other old.
TEST(AppSettingsHotKey, UpdateStoresBothValuesBeforeReRegisteringOnce)
{
    Harness h;
    QList<QPair<std::uint32_t, std::uint32_t>> registeredWith;
    // Reads settings and store at the moment of the call. Run between the two changes, it would
    // see key 8 with the old modifiers 0x1200.
    h.settings->onHotKeyChanged = [&] {
        registeredWith.append({h.settings->hotKeyKeyCode(), h.settings->hotKeyModifiers()});
        EXPECT_EQ(h.defaults.storedInteger("hotKeyKeyCode"), h.settings->hotKeyKeyCode());
        EXPECT_EQ(h.defaults.storedInteger("hotKeyModifiers"), h.settings->hotKeyModifiers());
    };

    ASSERT_TRUE(h.settings->updateHotKey(8, 0x900));
    // The pair is checked once as a whole, before anything is stored.
    EXPECT_EQ(h.checkedHotKeys.size(), 1);
    EXPECT_EQ(registeredWith, (QList<QPair<std::uint32_t, std::uint32_t>>{{8, 0x900}}));
    // The modifiers 0x900 are 0x800 + 0x100 and show as two symbols; key code 8 shows as C.
    EXPECT_EQ(h.settings->hotKeyDisplayString(), QString::fromUtf8("⌥⌘C"));
    EXPECT_EQ(h.settings->hotKeySymbols(), QStringList({QString::fromUtf8("⌥"), QString::fromUtf8("⌘"), "C"}));

    // Setting one value alone re-registers at once.
    h.settings->setHotKeyModifiers(0x1200);
    // The setter for a single value has no partner to wait for, so it calls the handler itself.
    EXPECT_EQ(registeredWith.size(), 2);
}

// Both refusals come from the check, which runs before any change, so the old shortcut remains in
// use and in the store.
TEST(AppSettingsHotKey, RefusedShortcutStoresNothing)
{
    Harness h;
    int runs = 0;
    h.settings->onHotKeyChanged = [&] { ++runs; };
    EXPECT_EQ(h.settings->hotKeyDisplayString(), QString::fromUtf8("⌃⇧V"));

    // Zero modifiers: the harness refuses this with missingModifier before it looks at the
    // adjustable result.
    const auto missing = h.settings->updateHotKey(9, 0);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), HotKeyError::missingModifier());

    // From here on the check refuses each shortcut that has a modifier, as if another program held
    // it.
    h.hotKeyCheckResult = HotKeyResult::failure(HotKeyError::inUse());
    const auto taken = h.settings->updateHotKey(1, 0x100);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), HotKeyError::inUse());

    EXPECT_EQ(runs, 0);
    // Not even the half of the pair that might have been acceptable is written.
    EXPECT_EQ(h.defaults.writeCount(), 0);
    EXPECT_EQ(h.settings->hotKeyKeyCode(), 9u);
    EXPECT_EQ(h.settings->hotKeyModifiers(), 0x1200u);
}

TEST(AppSettingsAppearance, EffectiveDarkAndTextSizeFollowTheExactWords)
{
    Harness h;
    // The words match by exact case: "Dark" is not "dark", so it follows the system, as does the
    // empty text.
    const struct {
        const char *theme;
        bool systemDark;
        bool expected;
    } themes[] = {
        {"light", true, false}, {"dark", false, true},    {"system", true, true},
        {"system", false, false}, {"Dark", false, false}, {"Dark", true, true},
        {"", true, true},
    };
    for (const auto &t : themes) {
        SCOPED_TRACE(std::string(t.theme) + (t.systemDark ? " / system dark" : " / system bright"));
        // The fake is set first, so the expected value depends on the theme alone when the word is
        // an unknown one.
        h.system.setDark(t.systemDark);
        h.settings->setThemeAppearance(t.theme);
        EXPECT_EQ(h.settings->isEffectiveDark(), t.expected);
    }

    // The four known words give -1, 0, 2 and 4. Anything else, also a known word in lower case,
    // gives 0 like "Normal".
    const std::pair<const char *, double> scales[] = {
        {"Small", -1}, {"Normal", 0}, {"Large", 2}, {"Huge", 4}, {"small", 0}, {"huge", 0}, {"", 0}, {"Tiny", 0}};
    for (const auto &[scale, offset] : scales) {
        h.settings->setFontSizeScale(scale);
        EXPECT_EQ(h.settings->fontScaleOffset(), offset) << scale;
    }
}

// Follows one settings object through a series of themes and counts the steps that reach the
// application, draining the queue between them.
TEST(AppSettingsAppearance, ThemeIsAppliedOnALaterTurnOfTheMainQueue)
{
    Harness h({{"themeAppearance", QString("dark")}});
    // Creation schedules the first application; nothing happens inline.
    EXPECT_TRUE(h.application.applied.empty());
    // Runs the step that creation queued; it applies the stored theme, dark.
    drainMainQueue();
    ASSERT_EQ(h.application.applied.size(), 1u);
    EXPECT_EQ(h.application.applied.back(), Appearance::dark);

    // With a forced theme a system change is ignored.
    QSignalSpy changed(h.settings.get(), &AppSettings::changed);
    h.system.setDark(false);
    drainMainQueue();
    // With dark forced, the look does not depend on the system, so there is neither a signal nor a
    // new step.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(h.application.applied.size(), 1u);

    // Following the system clears the forced appearance, on the next turn.
    h.settings->setThemeAppearance("system");
    // Still one: the setter queues the step and returns before it runs.
    EXPECT_EQ(h.application.applied.size(), 1u);
    drainMainQueue();
    ASSERT_EQ(h.application.applied.size(), 2u);
    // An empty value means that no appearance is forced and the system decides.
    EXPECT_EQ(h.application.applied.back(), std::nullopt);

    // Now a system change notifies and applies again.
    const int before = changed.count();
    h.system.setDark(true);
    // The signal is sent inside setDark, before the queue runs; applying the theme again waits for
    // the next turn.
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_TRUE(h.settings->isEffectiveDark());
    drainMainQueue();
    ASSERT_EQ(h.application.applied.size(), 3u);
    // The step still applies an empty value, not dark: the application follows the system by
    // itself.
    EXPECT_EQ(h.application.applied.back(), std::nullopt);

    h.settings->setThemeAppearance("light");
    drainMainQueue();
    EXPECT_EQ(h.application.applied.back(), Appearance::light);
    // An unknown word is handled like "system", so the forced light appearance is cleared.
    h.settings->setThemeAppearance("Sepia");
    drainMainQueue();
    EXPECT_EQ(h.application.applied.back(), std::nullopt);
    // A step applies the theme of the moment it runs.
    h.settings->setThemeAppearance("dark");
    h.settings->setThemeAppearance("light");
    drainMainQueue();
    // Five steps ran before: dark, system, the system's change, light and Sepia. The two setters
    // add one each, and both apply light, since a step reads the theme when it runs and not when
    // it is queued.
    ASSERT_EQ(h.application.applied.size(), 7u);
    EXPECT_EQ(h.application.applied[5], Appearance::light);
    EXPECT_EQ(h.application.applied[6], Appearance::light);
}

// Two ways for a queued theme step to come to nothing: no application to apply it to, and settings
// that end before it runs.
TEST(AppSettingsAppearance, NothingIsScheduledWithoutAnApplicationOrAfterTheSettingsAreGone)
{
    {
        Harness h;
        h.application.exists = false;
        // The settings must be created again, because the first ones were made while the
        // application still existed.
        h.create();
        h.settings->setThemeAppearance("dark");
        // Asking directly for the theme makes no difference without an application.
        h.settings->applyTheme();
        drainMainQueue();
        EXPECT_TRUE(h.application.applied.empty());
    }
    {
        Harness h;
        h.settings->setThemeAppearance("dark");
        // Destroys the settings while their steps are still queued. The steps must not touch the
        // object any more when the queue runs.
        h.settings.reset();
        drainMainQueue();
        EXPECT_TRUE(h.application.applied.empty());
    }
}

TEST(AppSettingsGettingStarted, OneControllerOverTheSettingsStore)
{
    Harness h;
    GettingStartedController &controller = h.settings->gettingStarted();
    // The same object is returned on each call, so the progress of the tip is held in one place.
    EXPECT_EQ(&controller, &h.settings->gettingStarted());
    EXPECT_EQ(controller.persistenceKey(), "vanto.gettingStartedTip");
    controller.advance();
    // The key is found in the harness's store, which shows that the controller writes to the store
    // of the settings and not to one of its own.
    EXPECT_EQ(h.defaults.string("vanto.gettingStartedTip"), QString("paste"));
}

// Pins the order of the cases and the exact stored words; changing a word would make existing
// stores read as the default.
TEST(AppSettingsTypes, RawValuesAndOpposites)
{
    EXPECT_EQ(MenuBarClickActions::allCases[0], MenuBarClickAction::showMenu);
    EXPECT_EQ(MenuBarClickActions::allCases[1], MenuBarClickAction::openClipboardHistory);
    // With two actions, taking the opposite twice leads back to the start.
    EXPECT_EQ(MenuBarClickActions::opposite(MenuBarClickAction::showMenu), MenuBarClickAction::openClipboardHistory);
    EXPECT_EQ(MenuBarClickActions::opposite(MenuBarClickAction::openClipboardHistory), MenuBarClickAction::showMenu);
    EXPECT_EQ(MenuBarClickActions::fromRawValue("showMenu"), MenuBarClickAction::showMenu);
    // Parsing is exact in case and gives an empty result for an unknown word; the settings then
    // choose the default, as the read rules above show.
    EXPECT_EQ(MenuBarClickActions::fromRawValue("ShowMenu"), std::nullopt);
    EXPECT_EQ(ClipboardPresentations::fromRawValue("advanced"), ClipboardPresentation::advanced);
    EXPECT_EQ(ClipboardPresentations::fromRawValue("simple"), ClipboardPresentation::simple);
    EXPECT_EQ(ClipboardPresentations::fromRawValue("Simple"), std::nullopt);
    // The same three values that the read rules and saveHistoryMemoryLimit accept.
    EXPECT_EQ(AppSettings::memoryLimitOptions, QList<int>({64, 128, 256}));
}
