/*
 * The tests run PrivacySettingsTab against in-memory settings and callbacks that stand in for the
 * file chooser, the alert, the modal flag and the lock. PrivacyWorld holds both ends: a test sets
 * inputs such as chosen and folders, triggers the tab, then reads what the callbacks recorded and
 * what the settings now contain. Desktop entries are real files in temporary folders. The layout
 * tests build a second tab from the same callbacks after changing the font size.
 */
#include "app/Views/Settings/PrivacySettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "core/Models/ProtectedApplicationCatalog.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/workspace/WorkspaceDesktopEntries.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vanto;

namespace {

struct PrivacyWorld {
    // The exclusions are put into the defaults before AppSettings is built on them, so the
    // settings and the tab start out with the stored list.
    explicit PrivacyWorld(const QStringList &stored = {})
    {
        defaults.setStringList(QStringLiteral("excludedAppBundleIds"), stored);
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Every hot key is reported as available, without registering anything on the desktop.
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        PrivacySettingsTab::Services tabServices;
        tabServices.lockHistory = [this] { ++locks; };
        tabServices.isModalPresented = [this] { return modal; };
        // The modal value follows the latest call, while modalDuringFlow stays true once it has
        // been raised. A test can therefore tell, after a flow has ended, that the flag was up in
        // the middle of it.
        tabServices.setModalPresented = [this](bool value) {
            modal = value;
            modalDuringFlow = modalDuringFlow || value;
        };
        tabServices.applicationFolders = [this] { return folders; };
        // The chooser answers at once with whatever the test put in chosen; an empty optional
        // means the user cancelled. The window and folders it was given are kept for checking.
        tabServices.chooseDesktopFile = [this](QWidget *window, const QStringList &offered) {
            chooserWindow = window;
            offeredFolders = offered;
            return chosen;
        };
        tabServices.showAlert = [this](QWidget *, const QString &message) { alerts.append(message); };
        // Three different answers are needed: an entry with a name, an entry whose name is empty,
        // and no entry at all. The tab shows each of them differently.
        tabServices.entryName = [](const QString &id) -> std::optional<QString> {
            if (id == QStringLiteral("org.example.Editor"))
                return QStringLiteral("Example Editor");
            if (id == QStringLiteral("nameless"))
                return QString();
            return std::nullopt;
        };
        tabServices.icon = [](const QString &) { return QImage(); };
        // A copy is kept for tests that build another tab. The callbacks capture this world, so
        // such a tab must not use them once the world is gone.
        privacyServices = tabServices;
        tab = std::make_unique<PrivacySettingsTab>(*settings, tabServices);
    }

    // The file is flushed and closed when the QFile goes out of scope, so its contents are on disk
    // before the path is handed to the tab.
    QString write(const QString &fileName, const QByteArray &contents)
    {
        const QString path = dir.filePath(fileName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }

    // Only direct children count, so widgets nested inside a row are left out. Visibility is asked
    // relative to the list, which gives the right number even when the tab was never shown or the
    // list itself is collapsed.
    int count(const QWidget *list, const char *name) const
    {
        int n = 0;
        for (const QWidget *child : list->findChildren<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            n += child->isVisibleTo(const_cast<QWidget *>(list)) ? 1 : 0;
        return n;
    }

    // The order of these members matters: the settings are built on the defaults and fakes above
    // them, and the tab on the settings. Destruction runs backwards, so the tab goes first.
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    PrivacySettingsTab::Services privacyServices;
    std::unique_ptr<PrivacySettingsTab> tab;
    std::optional<QString> chosen;
    QStringList folders;
    QWidget *chooserWindow = nullptr;
    QStringList offeredFolders;
    QStringList alerts;
    bool modal = false;
    bool modalDuringFlow = false;
    int locks = 0;
};

// A valid entry whose Exec line would create a file if it were run. The test that adds
// applications checks that this file does not exist, which shows that adding an entry does not
// launch it.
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
    // Each refusal leaves the list as it was, and only the built-in application raises an alert.
    // The entry over the bound is the valid one followed by the maximum number of '#' bytes, so it
    // is too long by the length of the entry itself, and only its size can be the reason to refuse
    // it. In the UTF-8 case, 0xff and 0xfe are bytes that cannot occur in that encoding.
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
        // Two cases have no file name. The one that expects an alert gets a file named after the
        // built-in id; the other leaves chosen empty and so counts as cancelled.
        if (c.fileName)
            world.chosen = world.write(QString::fromLatin1(c.fileName), c.contents);
        else if (c.alerts)
            world.chosen = world.write(builtIn + QStringLiteral(".desktop"), c.contents);
        world.tab->addApplication();
        EXPECT_TRUE(world.modalDuringFlow);
        // The flag has to return to its earlier value, not simply to false: two of the cases start
        // with it already raised.
        EXPECT_EQ(world.modal, c.modalBefore);
        EXPECT_EQ(world.settings->excludedAppBundleIds(), c.after);
        // The stored list is compared as well as the one in memory. A key that was never written
        // reads as an empty list.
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
    // The name falls back in two steps: an entry with an empty name is shown by its id, and an id
    // without an entry gets the fixed text.
    EXPECT_EQ(world.tab->applicationName(QStringLiteral("org.example.Editor")), QStringLiteral("Example Editor"));
    EXPECT_EQ(world.tab->applicationName(QStringLiteral("nameless")), QStringLiteral("nameless"));
    EXPECT_EQ(world.tab->applicationName(QStringLiteral("x")), QStringLiteral("Unavailable application"));

    // x twice, the editor and nameless: four rows, four lines under them (the last is the closing one).
    QCoreApplication::processEvents();
    // Five ids are stored, but the built-in one gets no row here although it stays in the
    // settings.
    EXPECT_EQ(world.count(world.tab->exclusionsList(), PrivacySettingsTab::rowName), 4);
    EXPECT_EQ(world.count(world.tab->exclusionsList(), PrivacySettingsTab::dividerName), 4);

    // One call removes both copies of x. The others keep their order, and the built-in id is not
    // dropped along the way.
    world.tab->removeApplication({QStringLiteral("x")});
    EXPECT_EQ(world.settings->excludedAppBundleIds(),
              QStringList({builtIn, QStringLiteral("org.example.Editor"), QStringLiteral("nameless")}));
    world.tab->removeApplication({QStringLiteral("nameless")});
    world.tab->removeApplication({QStringLiteral("org.example.Editor")});
    EXPECT_EQ(world.settings->excludedAppBundleIds(), QStringList({builtIn}));
    // A removed row can remain a child of the list until its deferred deletion is handled. The
    // condition sends those events itself, so the count does not depend on an event loop getting
    // to them.
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return world.count(world.tab->exclusionsList(), PrivacySettingsTab::rowName) == 0;
    }));
    EXPECT_EQ(world.count(world.tab->exclusionsList(), PrivacySettingsTab::dividerName), 0);
    // The built-in id is still stored at this point, yet the list shows its empty state, since
    // that id has no row.
    EXPECT_EQ(world.count(world.tab->exclusionsList(), "emptyExclusions"), 1);
}

TEST(PrivacySettingsTabTest, LockNowPopoverAndBuiltInList)
{
    PrivacyWorld world;
    // Authentication is off here, and the button must still lock the history.
    ASSERT_FALSE(world.settings->requireHistoryAuthentication());
    world.tab->lockNowButton()->click();
    EXPECT_EQ(world.locks, 1);

    world.tab->show();
    world.tab->infoButton()->click();
    EXPECT_TRUE(world.modal);
    ASSERT_NE(world.tab->infoPopover(), nullptr);
    // The same button closes the popover again, and the modal flag follows it both ways.
    world.tab->infoButton()->click();
    EXPECT_FALSE(world.modal);
    // Opened once more so that teardown() runs with the popover up. It has to give back the modal
    // flag, or the flag would stay raised after the tab is gone.
    world.tab->infoButton()->click();
    EXPECT_TRUE(world.modal);
    world.tab->teardown();
    EXPECT_FALSE(world.modal);

    const int applications = int(ProtectedApplicationCatalog::applications().size());
    EXPECT_EQ(world.tab->builtInCount()->text(), QString::number(applications) + QStringLiteral(" apps"));
    // The list starts collapsed, and one click on the header opens it.
    EXPECT_FALSE(world.tab->builtInList()->isVisibleTo(world.tab.get()));
    world.tab->builtInHeader()->click();
    EXPECT_TRUE(world.tab->builtInList()->isVisibleTo(world.tab.get()));
    EXPECT_EQ(world.count(world.tab->builtInList(), PrivacySettingsTab::rowName), applications);
    // One line above the list, then one between each two rows.
    EXPECT_EQ(world.count(world.tab->builtInList(), PrivacySettingsTab::dividerName), applications);
}

// An entry in a sub-folder of an applications folder is excluded under the id the workspace gives
// the running application (kde/thing.desktop is kde-thing), else its copies would still be kept.
TEST(PrivacySettingsTabTest, AnEntryInASubFolderIsExcludedUnderTheWorkspacesId)
{
    // The first two are passed to the tab as applications folders; the third is not, so that a
    // file outside all of them can be tried.
    QTemporaryDir home, system, elsewhere;
    struct Case {
        const char *name;
        QString path;
        QString stored;
    };
    // The id is the path below the applications folder, with slashes turned into hyphens and the
    // suffix dropped: a/b/thing.desktop becomes a-b-thing. Outside these folders only the file
    // name counts, so sub/thing.desktop is thing and not sub-thing.
    const Case cases[] = {
        {"user folder", home.filePath("org.example.Thing.desktop"), QStringLiteral("org.example.Thing")},
        {"system sub-folder", system.filePath("kde/thing.desktop"), QStringLiteral("kde-thing")},
        {"nested sub-folders", system.filePath("a/b/thing.desktop"), QStringLiteral("a-b-thing")},
        {"outside every folder", elsewhere.filePath("sub/thing.desktop"), QStringLiteral("thing")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening a QFile for writing does not create missing folders, so the sub-folders are made
        // first.
        QDir().mkpath(QFileInfo(c.path).absolutePath());
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(application);
        // Closed here so that the contents are written out before the tab reads the file.
        file.close();
        PrivacyWorld world;
        world.folders = {home.path(), system.path()};
        world.chosen = c.path;
        world.tab->addApplication();
        EXPECT_EQ(world.offeredFolders, world.folders);
        EXPECT_EQ(world.chooserWindow, world.tab->window());
        EXPECT_EQ(world.settings->excludedAppBundleIds().join(u' ').toStdString(), c.stored.toStdString());
        // The workspace finds the entry under that id: the row is not "Unavailable application".
        if (c.stored != QStringLiteral("thing")) {
            // This goes the other way, from the id back to the file. The case outside both folders
            // is skipped, as a search in those folders cannot reach its file.
            const auto entry = WorkspaceDesktopEntries(world.folders).entry(c.stored);
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->name, QStringLiteral("Thing"));
        }
    }
}

// Each built-in row shows the application's name and the identifiers a Linux desktop knows it by,
// under a header whose chevron and accessible value follow its state and whose title is not cut.
TEST(PrivacySettingsTabTest, TheBuiltInListShowsLinuxIdentifiersUnderAWholeDisclosureHeader)
{
    for (const char *size : {"Normal", "Huge"}) {
        SCOPED_TRACE(size);
        PrivacyWorld world;
        world.settings->setFontSizeScale(QString::fromLatin1(size));
        const double offset = world.settings->fontScaleOffset();
        // The world's own tab was built before the font size changed; this one is laid out at the
        // new size from the start.
        PrivacySettingsTab tab(*world.settings, world.privacyServices);
        // As narrow as the panel's settings get: the title may take two lines.
        tab.resize(300, 1400);
        tab.show();
        // Pending layout work is done here, before any geometry is read.
        QCoreApplication::processEvents();

        PrivacySettingsTabDisclosure *header = tab.builtInHeader();
        SettingsLabel *title = tab.builtInTitle();
        // The title's rectangle is moved into the header's coordinates, so a title that sticks out
        // on any side fails the check below.
        const QRect titleInHeader(title->mapTo(header, QPoint(0, 0)), title->size());
        EXPECT_TRUE(header->rect().contains(titleInHeader)) << titleInHeader.y() << "+" << titleInHeader.height()
                                                             << " in " << header->height();
        // The title needs the height its text takes when wrapped at its present width. The next
        // check still demands one full line should heightForWidth() give no useful value, such as
        // -1.
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        EXPECT_GE(title->height(), QFontMetrics(title->font()).height());
        // With an offset of 0 the header must be at least 44 high; a larger offset raises that
        // bound by its whole part.
        EXPECT_GE(header->height(), 20 + int(offset) + 24);

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(header);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Built-in Protected Apps"));
        EXPECT_EQ(accessible->childCount(), 0); // the chevron is not read out
        // Each pass checks the state first and then presses the header through its accessibility
        // action. The first press expands the list for the second pass, and the last one collapses
        // it again.
        for (bool expanded : {false, true}) {
            EXPECT_EQ(header->isExpanded(), expanded);
            EXPECT_EQ(accessible->text(QAccessible::Value), expanded ? "Expanded" : "Collapsed");
            EXPECT_TRUE(accessible->state().expandable);
            EXPECT_EQ(bool(accessible->state().expanded), expanded);
            EXPECT_EQ(header->chevronName(), expanded ? "chevron.down" : "chevron.right");
            EXPECT_EQ(tab.builtInList()->isVisibleTo(&tab), expanded);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
    }

    PrivacyWorld world;
    const auto &catalogue = ProtectedApplicationCatalog::applications();
    // Rows are matched to the catalogue by index below, so the list must be built in catalogue
    // order.
    const QList<QWidget *> rows = world.tab->builtInList()->findChildren<QWidget *>(QString::fromLatin1(PrivacySettingsTab::rowName));
    ASSERT_EQ(rows.size(), qsizetype(catalogue.size()));
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(catalogue[i].name.toStdString());
        auto *name = rows[qsizetype(i)]->findChild<QLabel *>(QStringLiteral("applicationName"));
        auto *ids = rows[qsizetype(i)]->findChild<QLabel *>(QStringLiteral("applicationIds"));
        ASSERT_TRUE(name && ids);
        EXPECT_EQ(name->text(), catalogue[i].name);
        EXPECT_EQ(ids->text().toStdString(), catalogue[i].linuxIDs.join(u'\n').toStdString());
        // An application without Linux identifiers still has the label, but hidden, so it takes no
        // empty line in the row.
        EXPECT_EQ(ids->isVisibleTo(rows[qsizetype(i)]), !catalogue[i].linuxIDs.isEmpty());
    }
    // Visibility is relative to the list, which is still collapsed here, so only labels hidden
    // inside it are left out. The line break after each text keeps two neighbours from joining
    // into a false match.
    QString shown;
    for (QLabel *label : world.tab->builtInList()->findChildren<QLabel *>())
        if (label->isVisibleTo(world.tab->builtInList()))
            shown += label->text() + u'\n';
    for (const char *elsewhere : {"com.1password.safari", "com.strongbox.mac", "com.apple.keychainaccess",
                                  "com.agilebits.onepassword7"})
        EXPECT_FALSE(shown.contains(QLatin1String(elsewhere))) << elsewhere;
    // These look for a part of the collected text; the exact identifiers of each row were compared
    // above.
    for (const char *here : {"1password", "org.keepassxc.KeePassXC", "keepassxc", "com.bitwarden.desktop"})
        EXPECT_TRUE(shown.contains(QLatin1String(here))) << here;
}

// Titles with room beside them stay on one line at the panel's width: "Built-in Protected Apps"
// beside its count, "Lock Clipboard History" beside its information button.
TEST(PrivacySettingsTabTest, TitlesWithRoomBesideThemKeepToOneLine)
{
    for (const char *size : {"Small", "Normal", "Large"}) {
        SCOPED_TRACE(size);
        PrivacyWorld world;
        world.settings->setFontSizeScale(QString::fromLatin1(size));
        PrivacySettingsTab tab(*world.settings, world.privacyServices);
        // The page's width in the panel, less its margins and a scroll bar.
        const int width = int(SettingsLayout::windowWidth(world.settings->fontScaleOffset())) - 2 * 28 - 16;
        // The width is 72 less than the window's, from 2 * 28 + 16. The larger of the two heights
        // is used so that a lack of vertical room cannot squeeze the titles and hide a second
        // line.
        tab.resize(width, std::max(tab.heightForWidth(width), tab.sizeHint().height()));
        tab.show();
        QCoreApplication::processEvents();
        for (const SettingsLabel *title : {tab.builtInTitle(), tab.findChild<SettingsLabel *>(QStringLiteral("history.access.lock"))}) {
            ASSERT_NE(title, nullptr);
            SCOPED_TRACE(title->text().toStdString());
            const QFontMetrics metrics(title->font());
            // Both checks are needed: the first shows that the whole text fits across the title,
            // the second that the title is less than two lines high. With a line spacing of 17 it
            // would have to stay under 34.
            EXPECT_GE(title->width(), metrics.horizontalAdvance(title->text())) << "at a page " << width << " wide";
            EXPECT_LT(title->height(), 2 * metrics.lineSpacing());
        }
    }
}
