/*
 * Drives the About page of the settings as real widgets, against fakes for the update feed, login
 * item and appearance. AboutWorld holds the settings, update manager and link configuration;
 * makeTab hands them to the tab, and the tests click its widgets and then read what the world
 * recorded: feed requests, opened addresses and counters. The update tests turn on whether a
 * manager exists and accepts its feed, since that decides the checkbox, the button and the notice.
 * The others check the version line, link rows, layout and text sizes, and that the settings
 * container shows this page.
 */
#include "app/Views/Settings/AboutSettingsTab.h"

#include "app/Updates/UpdateManager.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "app/Views/Settings/UpdatesSettingsSection.h"
#include "app/Models/AppNavigationState.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/ViewAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/links/ExternalLinks.h"
#include "platform/updates/UpdateBuildConstants.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/TextContrast.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/updates/FakeUpdateFeedClient.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using namespace vanto::updates;

namespace {

const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());

// Owns what a tab under test points to. The callbacks it gives out capture `this`, so the world
// has to outlive its tabs; the tests declare it first.
struct AboutWorld {
    // `feed`: none builds no update manager at all.
    explicit AboutWorld(std::optional<QString> feed = std::nullopt, const char *textSize = "Normal",
                        const QByteArray &linksJson = QByteArray())
        : links(linksJson)
    {
        // Written before AppSettings is built on the same defaults, so the size is in place when
        // the settings read it.
        defaults.setString(QStringLiteral("fontSizeScale"), QString::fromLatin1(textSize));
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Reports success for any key combination without asking the system.
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        // nullopt leaves `manager` null, while an empty string still builds one that has no usable
        // feed; the tests use both.
        if (feed) {
            // The feed offers 1.0.0, the same version the manager is given as its own, so an
            // answered check finds nothing newer.
            client.answer = {"<rss><channel><item><version>1.0.0</version></item></channel></rss>", {}};
            UpdateManager::Presenter presenter;
            presenter.unconfigured = [this] { ++unconfiguredAlerts; };
            // The manager gets its own defaults, apart from those of the settings; the tests read
            // and write the automatic-check setting there.
            manager = std::make_unique<UpdateManager>(UpdateManager::Setup{
                BundleInfo{*feed, key32, std::nullopt}, QStringLiteral("1.0.0"), &updateDefaults, &client,
                [](const QUrl &) { return true; }, presenter});
        }
    }

    AboutSettingsTab::Services services(const QVariant &version = QStringLiteral("2.5.1"))
    {
        AboutSettingsTab::Services result;
        // Null when the world was built without a feed, so the tab has to cope with having no
        // manager.
        result.updateManager = [this] { return manager.get(); };
        result.links = &links;
        result.openUrl = [this](const QUrl &url) { opened << url; };
        result.showLicenses = [this] { ++licenceShows; };
        result.version = version;
        result.appIcon = [] { return QImage(); };
        return result;
    }

    std::unique_ptr<AboutSettingsTab> makeTab(const QVariant &version = QStringLiteral("2.5.1"))
    {
        auto tab = std::make_unique<AboutSettingsTab>(*settings, services(version));
        tab->resize(620, 900);
        return tab;
    }

    // The order of the members matters: they are destroyed in reverse, so the manager goes before
    // the client and the settings before the objects they were built on.
    MemoryUserDefaults defaults;
    MemoryUserDefaults updateDefaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    FakeUpdateFeedClient client;
    std::unique_ptr<UpdateManager> manager;
    ExternalLinksConfiguration links;
    QList<QUrl> opened;
    int licenceShows = 0;
    int unconfiguredAlerts = 0;
};

// Built from the build constant, so the address follows the host this build treats as official.
QString officialFeed()
{
    return QStringLiteral("https://%1/vanto/appcast.xml").arg(QLatin1String(build::officialUpdateHost));
}

// The default point (-1, -1) lies outside the widget and stands for its centre.
void click(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Three ways of having no usable update channel have to look the same: no manager, an empty feed
// address, and a feed over plain http, which is refused.
TEST(UpdatesSettingsSectionTest, WithoutAnUpdateChannelTheCheckboxIsOffAndDisabledAndTheButtonDimAndInert)
{
    struct Case {
        const char *what;
        std::optional<QString> feed;
    };
    for (const Case &c : {Case{"no manager", std::nullopt}, Case{"no feed configured", QString()},
                          Case{"a refused feed", QStringLiteral("http://example.org/appcast.xml")}}) {
        SCOPED_TRACE(c.what);
        AboutWorld world(c.feed);
        // With the stored setting on, an unchecked box shows that the missing channel outranks it.
        if (world.manager)
            world.updateDefaults.setBool(UpdateManager::automaticChecksKey, true);
        auto tab = world.makeTab();
        tab->show();
        UpdatesSettingsSection *section = tab->updatesSection();
        EXPECT_FALSE(section->checkBox()->isChecked());
        EXPECT_FALSE(section->checkBox()->isEnabled());
        EXPECT_FALSE(section->checkButton()->isEnabled());
        click(section->checkButton());
        click(section->checkBox());
        EXPECT_FALSE(section->checkBox()->isChecked());
        EXPECT_TRUE(world.client.requests.isEmpty());
        // The button is inert, so not even the manager's alert about a missing configuration
        // appears.
        EXPECT_EQ(world.unconfiguredAlerts, 0);
    }
}

TEST(UpdatesSettingsSectionTest, TheButtonsTextReadsWhetherOrNotACheckCanStart)
{
    for (const bool dark : {false, true}) {
        for (const bool canCheck : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (canCheck ? ", enabled" : ", disabled"));
            AboutWorld world(canCheck ? std::optional<QString>(officialFeed()) : std::nullopt);
            auto tab = world.makeTab();
            // The contrast is measured on the rendered button, so the tab has to paint the HUD
            // background of the tested appearance itself; without the fill, the text could be
            // measured against some other colour.
            QPalette palette = tab->palette();
            palette.setColor(QPalette::Window, DesignTokens::hudBackground().resolved(dark));
            tab->setPalette(palette);
            tab->setAutoFillBackground(true);
            ViewAppearance::set(tab.get(), dark);
            tab->show();
            QPushButton *button = tab->updatesSection()->checkButton();
            // Makes sure the case really has the intended state before its contrast is judged; the
            // disabled button must reach 4.5 as well.
            ASSERT_EQ(button->isEnabled(), canCheck);
            const test::MeasuredContrast measured = test::renderedContrast(button);
            EXPECT_GE(measured.ratio, 4.5) << measured.text.name().toStdString() << " on "
                                           << measured.background.name().toStdString();
        }
    }
}

TEST(UpdatesSettingsSectionTest, TheButtonFollowsWhetherACheckCanStart)
{
    AboutWorld world(officialFeed());
    // Holds the feed's answer back, so the state during a check lasts until release() and can be
    // tested.
    world.client.holdAnswers = true;
    auto tab = world.makeTab();
    tab->show();
    UpdatesSettingsSection *section = tab->updatesSection();
    EXPECT_TRUE(section->checkBox()->isEnabled());
    ASSERT_TRUE(section->checkButton()->isEnabled());

    click(section->checkButton());
    ASSERT_EQ(world.client.requests.size(), 1);
    EXPECT_FALSE(world.manager->canCheckForUpdates());
    EXPECT_FALSE(section->checkButton()->isEnabled());
    click(section->checkButton());
    EXPECT_EQ(world.client.requests.size(), 1);

    world.client.release();
    // Waits because the button may be enabled only after the answer has passed through the event
    // loop.
    ASSERT_TRUE(test::waitUntil([&] { return section->checkButton()->isEnabled(); }));
}

TEST(UpdatesSettingsSectionTest, TheCheckboxWritesTheSettingAndTurningItOnIdentifiesForTheRun)
{
    AboutWorld world(officialFeed());
    auto tab = world.makeTab();
    tab->show();
    UpdatesSettingsSection *section = tab->updatesSection();
    ASSERT_FALSE(section->checkBox()->isChecked());
    ASSERT_FALSE(world.manager->identifyUpdateChecks());

    // The texts beside the checkbox are not its label.
    click(section->titleLabel());
    click(section->descriptionLabel());
    EXPECT_FALSE(section->checkBox()->isChecked());
    EXPECT_FALSE(world.updateDefaults.boolValue(UpdateManager::automaticChecksKey));

    click(section->checkBox());
    EXPECT_TRUE(section->checkBox()->isChecked());
    EXPECT_TRUE(world.updateDefaults.boolValue(UpdateManager::automaticChecksKey));
    EXPECT_TRUE(world.manager->identifyUpdateChecks());

    click(section->checkBox());
    EXPECT_FALSE(section->checkBox()->isChecked());
    EXPECT_FALSE(world.updateDefaults.boolValue(UpdateManager::automaticChecksKey));
    // Stays true although the box is off again: once the setting has been turned on,
    // identification lasts for the run.
    EXPECT_TRUE(world.manager->identifyUpdateChecks());

    // A change made elsewhere shows too.
    world.manager->setAutomaticallyChecksForUpdates(true);
    // Read without waiting, so the section has to update the box before the setter returns.
    EXPECT_TRUE(section->checkBox()->isChecked());
}

// QVariant(3) could be converted to "3", yet "Version 1.0.0" is expected: the version has to be a
// string, and a value of another type counts as none.
TEST(AboutSettingsTabTest, TheVersionLineReadsTheBuildVersionAndOtherwiseOneZeroZero)
{
    struct Case {
        const char *what;
        QVariant version;
        QString shown;
    };
    for (const Case &c : {Case{"a version", QStringLiteral("2.5.1"), QStringLiteral("Version 2.5.1")},
                          Case{"none", QVariant(), QStringLiteral("Version 1.0.0")},
                          Case{"a number", QVariant(3), QStringLiteral("Version 1.0.0")}}) {
        SCOPED_TRACE(c.what);
        AboutWorld world;
        auto tab = world.makeTab(c.version);
        EXPECT_EQ(tab->versionLabel()->text(), c.shown);
    }
}

// The notice said every build's update checks send an installation ID; only the official feed of a
// production build gets one, and a build without a feed checks nothing at all.
TEST(AboutSettingsTabTest, TheUpdateNoticeSaysWhatThisBuildsChecksSend)
{
    const QString noChannel = QStringLiteral("This build has no update channel: it never checks for updates.");
    struct Case {
        const char *what;
        std::optional<QString> feed;
        QString notice;
    };
    // Two of the feeds are accepted: the official one, whose notice mentions the installation ID,
    // and another https one, whose host is put into the text. A refused feed reads the same as
    // having no manager.
    const Case cases[] = {
        {"no update manager", std::nullopt, noChannel},
        {"a feed that is refused", QStringLiteral("http://feeds.example.org/a.xml"), noChannel},
        {"the official feed", officialFeed(),
         QStringLiteral("Update checks include a random installation ID so we can measure active installations and "
                        "update adoption.")},
        {"another feed", QStringLiteral("https://feeds.example.org/a.xml"),
         QStringLiteral("Update checks ask feeds.example.org for the newest version and include no installation ID.")},
    };
    for (const Case &c : cases) {
        AboutWorld world(c.feed);
        const auto tab = world.makeTab();
        // Found by its object name, so renaming the object in the tab breaks this test.
        const auto *notice = tab->findChild<SettingsLabel *>(QStringLiteral("settings.about.update_stats_notice"));
        ASSERT_TRUE(notice) << c.what;
        EXPECT_EQ(notice->text().toStdString(), c.notice.toStdString()) << c.what;
    }
}

TEST(AboutSettingsTabTest, EachRowOpensItsAddressOrTheBuiltInOneWhenTheConfiguredHostIsRefused)
{
    using Link = ExternalLinksConfiguration::Link;
    // The first three addresses use https on the allowed host and are opened as given. The terms
    // address names a host that is not on the list, and the privacy address uses http on the
    // allowed host; both fall back to the built-in address.
    const QByteArray configured = R"({"externalLinks": {
        "website": "https://nimbravanto.app/configured-home",
        "contact": "https://nimbravanto.app/configured-contact",
        "coffee": "https://nimbravanto.app/configured-coffee",
        "terms": "https://evil.example.org/terms",
        "privacy": "http://nimbravanto.app/privacy"},
        "allowedExternalHosts": ["nimbravanto.app"]})";
    AboutWorld world(std::nullopt, "Normal", configured);
    auto tab = world.makeTab();
    tab->show();
    const QList<AboutLinkRow *> rows = tab->linkRows();
    ASSERT_EQ(rows.size(), 6);
    // Anywhere on the row: the icon column, the texts and the space before the chevron.
    click(rows[0], QPoint(10, rows[0]->height() / 2));
    click(rows[1]);
    click(rows[2], QPoint(rows[2]->width() - 30, rows[2]->height() / 2));
    click(rows[3]);
    click(rows[4]);
    EXPECT_EQ(world.opened, QList<QUrl>({QUrl(QStringLiteral("https://nimbravanto.app/configured-home")),
                                         QUrl(QStringLiteral("https://nimbravanto.app/configured-contact")),
                                         QUrl(QStringLiteral("https://nimbravanto.app/configured-coffee")),
                                         ExternalLinksConfiguration::fallback(Link::Terms),
                                         ExternalLinksConfiguration::fallback(Link::Privacy)}));
    EXPECT_EQ(world.licenceShows, 0);
    // The sixth row shows the licences through its callback and opens no address, so the list
    // stays at five.
    click(rows[5]);
    EXPECT_EQ(world.licenceShows, 1);
    EXPECT_EQ(world.opened.size(), 5);
}

TEST(AboutSettingsTabTest, TheLegalRowsStandOnOneLineWhenTheyFitAndWrapOtherwise)
{
    AboutWorld world;
    auto tab = world.makeTab();
    AboutRowTexts *legal = tab->linkRows().at(3)->texts();
    ASSERT_TRUE(legal->isInlineStyle());
    // A row of the tab's Legal group, on its own so that any width can be given.
    AboutLinkRow row(tab->linkRows().at(3)->icon()->name(), legal->titleLabel()->text(), legal->detailLabel()->text(), 0,
                     true, DesignTokens::hudSecondaryText(), {});
    row.show();
    AboutRowTexts *texts = row.texts();
    // The second 700 shows that the row returns to one line after having wrapped at 220.
    for (int width : {700, 220, 700}) {
        SCOPED_TRACE(width);
        row.resize(width, row.heightForWidth(width));
        // Lays the row out at once; otherwise the geometries read next could still be those of the
        // previous width.
        row.layout()->activate();
        const QRect title = texts->titleLabel()->geometry();
        const QRect detail = texts->detailLabel()->geometry();
        // The width one line needs: the title, a gap of 16 and the unwrapped detail. The ASSERTs
        // below use it to check that, with the font in use, the texts really fit at 700 and do not
        // at 220.
        const int needed = title.width() + 16 + texts->detailLabel()->fontMetrics().horizontalAdvance(
                                                      texts->detailLabel()->text());
        if (width == 700) {
            ASSERT_LE(needed, texts->width());
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a title at
            // left 0 with width 50 has right() 49, and the detail starts at 66.
            EXPECT_EQ(detail.left(), title.right() + 1 + 16);
            EXPECT_NEAR(detail.center().y(), title.center().y(), 1);
        } else {
            ASSERT_GT(needed, texts->width());
            EXPECT_EQ(detail.left(), title.left());
            EXPECT_GE(detail.top(), title.bottom());
            // Wrapped texts get the height of all their lines.
            EXPECT_GT(detail.height(), texts->detailLabel()->fontMetrics().height());
            // Both texts and a gap of 2 between them have to fit.
            EXPECT_GE(texts->height(), title.height() + 2 + detail.height());
        }
    }
    // The standard rows always stack their texts.
    tab->show();
    AboutRowTexts *website = tab->linkRows().at(0)->texts();
    EXPECT_FALSE(website->isInlineStyle());
    EXPECT_GT(website->detailLabel()->geometry().top(), website->titleLabel()->geometry().top());
}

// The offset is added to each base size, so a heading symbol of 16 becomes 15, 16 or 20. The frame
// around it stays at 20 for Small and Normal and grows to 24 for Huge, where the symbol alone
// would fill the old frame.
TEST(AboutSettingsTabTest, IconsAndHeadingFramesFollowTheTextSizeAndTheRowStyle)
{
    struct Case {
        const char *textSize;
        double offset;
        int headingFrame;
    };
    for (const Case &c : {Case{"Small", -1, 20}, Case{"Normal", 0, 20}, Case{"Huge", 4, 24}}) {
        SCOPED_TRACE(c.textSize);
        AboutWorld world(officialFeed(), c.textSize);
        auto tab = world.makeTab();
        tab->show();
        ASSERT_EQ(tab->headingIcons().size(), 2);
        for (SymbolView *icon : tab->headingIcons()) {
            EXPECT_EQ(icon->width(), c.headingFrame);
            EXPECT_EQ(icon->symbolSize(), 16 + c.offset);
            EXPECT_TRUE(SymbolImage::exists(icon->name())) << icon->name().toString().toStdString();
        }
        UpdatesSettingsSection *section = tab->updatesSection();
        EXPECT_EQ(section->titleLabel()->fontSize(), 13 + c.offset);
        EXPECT_EQ(section->descriptionLabel()->fontSize(), 11 + c.offset);
        EXPECT_EQ(tab->versionLabel()->fontSize(), 12 + c.offset);
        const QList<AboutLinkRow *> rows = tab->linkRows();
        ASSERT_EQ(rows.size(), 6);
        for (int i = 0; i < rows.size(); ++i) {
            // The first three rows have a title size of 13 and the legal rows 12, so Huge gives 17
            // and 16, with the details at 15.
            EXPECT_EQ(rows[i]->texts()->titleLabel()->fontSize(), (i < 3 ? 13 : 12) + c.offset);
            EXPECT_EQ(rows[i]->texts()->detailLabel()->fontSize(), 11 + c.offset);
            EXPECT_TRUE(SymbolImage::exists(rows[i]->icon()->name())) << rows[i]->icon()->name().toString().toStdString();
        }
        // Both sides are resolved against the same row, so the comparison does not depend on
        // whether the appearance is light or dark.
        const auto colourOf = [&](int row) { return rows[row]->iconColor().resolved(rows[row]); };
        EXPECT_EQ(colourOf(0), DesignTokens::hudAccent().resolved(rows[0]));
        EXPECT_EQ(colourOf(1), DesignTokens::hudAccent().resolved(rows[1]));
        EXPECT_EQ(colourOf(2), DesignTokens::hudDestructive().resolved(rows[2]));
        for (int row : {3, 4, 5})
            EXPECT_EQ(colourOf(row), DesignTokens::hudSecondaryText().resolved(rows[row]));
    }
}

TEST(AboutSettingsTabTest, ANewTextSizeDrawsTheTabAgainAtThatSize)
{
    AboutWorld world;
    auto tab = world.makeTab();
    tab->show();
    world.settings->setFontSizeScale(QStringLiteral("Huge"));
    // The label is fetched again on each try and checked for null, because drawing the tab again
    // can replace it; a pointer kept from before could dangle. The expected 16 is the base size 12
    // plus 4 for Huge.
    ASSERT_TRUE(test::waitUntil([&] { return tab->versionLabel() && tab->versionLabel()->fontSize() == 16; }));
    EXPECT_EQ(tab->headingIcons().at(0)->width(), 24);
    EXPECT_EQ(tab->linkRows().size(), 6);
}

// The About category of the settings shows this tab, not an empty page.
TEST(AboutSettingsTabTest, TheSettingsContainerShowsTheTabForAbout)
{
    test::CoordinatorHarness h;
    // Set before the container is built, so that it opens on About.
    h.navigation->setLastSettingsSection(SettingsCategory::about);
    SettingsContainerView container(*h.settings, *h.navigation);
    container.resize(620, 700);
    container.show();
    // qobject_cast gives null for a page of another type, so the ASSERT both checks the type and
    // guards the calls after it.
    auto *about = qobject_cast<AboutSettingsTab *>(container.currentTab());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->linkRows().size(), 6);
    EXPECT_NE(about->updatesSection(), nullptr);
}
