/*
 * Builds the privacy, shortcuts and about tabs over in-memory settings and fakes, then walks their
 * child widgets to collect the symbols they show. The names found are checked two ways: the
 * expected ones must be present, and whatever is present must have a drawing that renders. A last
 * pass checks that certain buttons carry an icon and no substitute character.
 */
#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Views/Settings/AboutSettingsTab.h"
#include "app/Views/Settings/PrivacySettingsTab.h"
#include "app/Views/Settings/ShortcutsSettingsTab.h"
#include "app/Views/SettingsIcon.h"
#include "core/Views/SymbolImage.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

struct SettingsWorld {
    // The body runs after the members below are constructed, so the addresses handed to the
    // services are already those of live objects. The excluded app is stored before AppSettings is
    // built, and gives the privacy tab's list an entry whose remove button the test looks up.
    SettingsWorld()
    {
        defaults.setStringList(QStringLiteral("excludedAppBundleIds"), {QStringLiteral("org.example.Gone")});
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
    }

    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    // Takes loginItem, so it has to stay declared after it. settings comes last in the struct and
    // is therefore destroyed first, while the fakes it was given pointers to still exist.
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
};

// Every symbol name a tab draws, in boxed icons and plain symbols.
QList<SymbolName> symbolsOf(const QWidget *tab)
{
    QList<SymbolName> names;
    // findChildren searches the whole subtree, so nested icons are found without knowing the tab's
    // layout. A symbol used twice is listed twice, which does no harm to the checks.
    for (const SettingsIcon *icon : tab->findChildren<SettingsIcon *>())
        names.append(icon->name());
    for (const SymbolView *symbol : tab->findChildren<SymbolView *>())
        names.append(symbol->name());
    return names;
}

} // namespace

// The tabs name their symbols; every one of them is among our drawings, and the buttons that
// show a symbol draw it rather than a stand-in character.
TEST(SettingsSymbolsTest, EverySymbolTheTabsNameIsDrawn)
{
    SettingsWorld world;
    PrivacySettingsTab::Services privacyServices;
    // No name and an empty image stand for an app that cannot be looked up, so the excluded entry
    // has to be shown without either.
    privacyServices.entryName = [](const QString &) { return std::nullopt; };
    privacyServices.icon = [](const QString &) { return QImage(); };
    PrivacySettingsTab privacy(*world.settings, privacyServices);
    ShortcutRecorder::Services recorder;
    recorder.registration = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
    ShortcutsSettingsTab shortcuts(*world.settings, recorder);
    AboutSettingsTab::Services aboutServices;
    AboutSettingsTab about(*world.settings, aboutServices);

    struct Case {
        const char *tab;
        const QWidget *widget;
        QStringList named;
    };
    const Case cases[] = {
        {"privacy", &privacy,
         {QStringLiteral("lock.shield"), QStringLiteral("lock"), QStringLiteral("eye.slash"),
          QStringLiteral("info.circle"), QStringLiteral("app"), QStringLiteral("shield")}},
        {"shortcuts", &shortcuts, {QStringLiteral("command")}},
        {"about", &about,
         {QStringLiteral("link"), QStringLiteral("doc.text"), QStringLiteral("globe"), QStringLiteral("envelope"),
          QStringLiteral("heart.fill"), QStringLiteral("shield"), QStringLiteral("square.3.layers.3d"),
          QStringLiteral("chevron.right")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        const QList<SymbolName> shown = symbolsOf(c.widget);
        QStringList shownNames;
        for (const SymbolName name : shown)
            shownNames.append(name.toString());
        // This direction catches a symbol that disappeared from a tab. Extra symbols are allowed
        // here, but the loop after it still requires a drawing for them.
        for (const QString &name : c.named)
            EXPECT_TRUE(shownNames.contains(name)) << name.toStdString();
        for (const SymbolName name : shown) {
            EXPECT_TRUE(SymbolImage::exists(name)) << name.toString().toStdString();
            // A registered name is not enough: the drawing must also render at 16 to a pixmap that
            // is not null.
            EXPECT_FALSE(SymbolImage::pixmap(name, 16, Qt::black).isNull()) << name.toString().toStdString();
        }
    }

    const QList<const QPushButton *> buttons{
        privacy.infoButton(),
        privacy.exclusionsList()->findChild<QPushButton *>(QStringLiteral("removeButton")),
        privacy.exclusionsList()->findChild<QPushButton *>(QStringLiteral("addApplication")),
        shortcuts.recorderView()->recordButton(),
    };
    for (const QPushButton *button : buttons) {
        // Stops the test on a missing button, because the lines after it dereference the pointer.
        // findChild returns null when no child has the given object name.
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->objectName().toStdString() + " " + button->text().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        for (const QChar stand : {QChar(0x24D8), QChar(0x2296)})
            EXPECT_FALSE(button->text().contains(stand));
    }
}
