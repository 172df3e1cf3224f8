#include "app/Views/Settings/PrivacySettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "core/Models/ProtectedApplicationCatalog.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

struct PrivacyWorld {
    explicit PrivacyWorld(const QStringList &stored = {})
    {
        defaults.setStringList(QStringLiteral("excludedAppBundleIds"), stored);
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        PrivacySettingsTab::Services tabServices;
        tabServices.lockHistory = [this] { ++locks; };
        tabServices.isModalPresented = [this] { return modal; };
        tabServices.setModalPresented = [this](bool value) {
            modal = value;
            modalDuringFlow = modalDuringFlow || value;
        };
        tabServices.chooseDesktopFile = [this](const QString &) { return chosen; };
        tabServices.showAlert = [this](const QString &message) { alerts.append(message); };
        tabServices.entryName = [](const QString &id) -> std::optional<QString> {
            if (id == QStringLiteral("org.example.Editor"))
                return QStringLiteral("Example Editor");
            if (id == QStringLiteral("nameless"))
                return QString();
            return std::nullopt;
        };
        tabServices.icon = [](const QString &) { return QImage(); };
        tab = std::make_unique<PrivacySettingsTab>(*settings, tabServices);
    }

    QString write(const QString &fileName, const QByteArray &contents)
    {
        const QString path = dir.filePath(fileName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }

    int count(const QWidget *list, const char *name) const
    {
        int n = 0;
        for (const QWidget *child : list->findChildren<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            n += child->isVisibleTo(const_cast<QWidget *>(list)) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PrivacySettingsTab> tab;
    std::optional<QString> chosen;
    QStringList alerts;
    bool modal = false;
    bool modalDuringFlow = false;
    int locks = 0;
};

const QByteArray application("[Desktop Entry]\nType=Application\nName=Thing\nExec=touch /tmp/never-run\n");

} // namespace

TEST(PrivacySettingsTabTest, AddingAnApplicationTakesTheIdFromThePathAndRefusesSilently)
{
    const QString builtIn = ProtectedApplicationCatalog::applications().front().id();
    struct Case {
        const char *name;
        QStringList stored;
        const char *fileName; // none: cancelled
        QByteArray contents;
        bool modalBefore;
        QStringList after;
        int alerts;
    };
    const QString thing = QStringLiteral("org.example.Thing");
    const Case cases[] = {
        {"cancelled", {}, nullptr, {}, false, {}, 0},
        {"no application entry", {}, "org.example.Thing.desktop", "[Desktop Entry]\nType=Link\nName=x\n", true, {}, 0},
        {"hidden entry", {}, "org.example.Thing.desktop", "[Desktop Entry]\nType=Application\nName=x\nHidden=true\n", false, {}, 0},
        {"not UTF-8", {}, "org.example.Thing.desktop", "[Desktop Entry]\nType=Application\nName=\xff\xfe\n", false, {}, 0},
        {"over the bound", {}, "org.example.Thing.desktop",
         application + QByteArray(int(PrivacySettingsTab::maximumDesktopFileSize), '#'), false, {}, 0},
        {"already excluded", {thing}, "org.example.Thing.desktop", application, false, {thing}, 0},
        {"built-in, even when stored", {builtIn}, nullptr, application, true, {builtIn}, 1},
        {"new, appended", {QStringLiteral("a")}, "org.example.Thing.desktop", application, false,
         {QStringLiteral("a"), thing}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrivacyWorld world(c.stored);
        world.modal = c.modalBefore;
        if (c.fileName)
            world.chosen = world.write(QString::fromLatin1(c.fileName), c.contents);
        else if (c.alerts)
            world.chosen = world.write(builtIn + QStringLiteral(".desktop"), c.contents);
        world.tab->addApplication();
        EXPECT_TRUE(world.modalDuringFlow);
        EXPECT_EQ(world.modal, c.modalBefore);
        EXPECT_EQ(world.settings->excludedAppBundleIds(), c.after);
        EXPECT_EQ(world.defaults.stringList(QStringLiteral("excludedAppBundleIds")).value_or(QStringList()), c.after);
        EXPECT_EQ(world.alerts.size(), c.alerts);
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/never-run")));
    }
}

TEST(PrivacySettingsTabTest, RemovalNamesAndLayoutOfTheExclusions)
{
    const QString builtIn = ProtectedApplicationCatalog::applications().front().id();
    PrivacyWorld world({QStringLiteral("x"), builtIn, QStringLiteral("org.example.Editor"), QStringLiteral("x"),
                        QStringLiteral("nameless")});
    EXPECT_EQ(world.tab->applicationName(QStringLiteral("org.example.Editor")), QStringLiteral("Example Editor"));
    EXPECT_EQ(world.tab->applicationName(QStringLiteral("nameless")), QStringLiteral("nameless"));
    EXPECT_EQ(world.tab->applicationName(QStringLiteral("x")), QStringLiteral("Unavailable application"));

    // x twice, the editor and nameless: four rows, four lines under them (the last is the closing one).
    QCoreApplication::processEvents();
    EXPECT_EQ(world.count(world.tab->exclusionsList(), PrivacySettingsTab::rowName), 4);
    EXPECT_EQ(world.count(world.tab->exclusionsList(), PrivacySettingsTab::dividerName), 4);

    world.tab->removeApplication({QStringLiteral("x")});
    EXPECT_EQ(world.settings->excludedAppBundleIds(),
              QStringList({builtIn, QStringLiteral("org.example.Editor"), QStringLiteral("nameless")}));
    world.tab->removeApplication({QStringLiteral("nameless")});
    world.tab->removeApplication({QStringLiteral("org.example.Editor")});
    EXPECT_EQ(world.settings->excludedAppBundleIds(), QStringList({builtIn}));
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return world.count(world.tab->exclusionsList(), PrivacySettingsTab::rowName) == 0;
    }));
    EXPECT_EQ(world.count(world.tab->exclusionsList(), PrivacySettingsTab::dividerName), 0);
    EXPECT_EQ(world.count(world.tab->exclusionsList(), "emptyExclusions"), 1);
}

TEST(PrivacySettingsTabTest, LockNowPopoverAndBuiltInList)
{
    PrivacyWorld world;
    ASSERT_FALSE(world.settings->requireHistoryAuthentication());
    world.tab->lockNowButton()->click();
    EXPECT_EQ(world.locks, 1);

    world.tab->show();
    world.tab->infoButton()->click();
    EXPECT_TRUE(world.modal);
    ASSERT_NE(world.tab->infoPopover(), nullptr);
    world.tab->infoButton()->click();
    EXPECT_FALSE(world.modal);
    world.tab->infoButton()->click();
    EXPECT_TRUE(world.modal);
    world.tab->teardown();
    EXPECT_FALSE(world.modal);

    const int applications = int(ProtectedApplicationCatalog::applications().size());
    EXPECT_EQ(world.tab->builtInCount()->text(), QString::number(applications) + QStringLiteral(" apps"));
    EXPECT_FALSE(world.tab->builtInList()->isVisibleTo(world.tab.get()));
    world.tab->builtInHeader()->click();
    EXPECT_TRUE(world.tab->builtInList()->isVisibleTo(world.tab.get()));
    EXPECT_EQ(world.count(world.tab->builtInList(), PrivacySettingsTab::rowName), applications);
    // One line above the list, then one between each two rows.
    EXPECT_EQ(world.count(world.tab->builtInList(), PrivacySettingsTab::dividerName), applications);
}
