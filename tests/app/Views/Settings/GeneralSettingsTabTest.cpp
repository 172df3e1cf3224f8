/*
 * Checks the General settings tab: the capture pause row, the switches with the settings behind
 * them, a refused launch at login, the clear button and the drawing of the controls. A click runs
 * through the tab into the settings, the pause controller or the coordinator, and the tests read
 * the outcome from the widgets and from the stored values. The pause controller and the tab share
 * one fake clock, so advancing it moves the countdown and ends a pause together. Effects that come
 * later are waited for; the others have to hold as soon as the click returns.
 */
#include "app/Views/Settings/GeneralSettingsTab.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Settings/ClipboardHistorySettingsSection.h"
#include "core/Services/CapturePauseController.h"
#include "core/Views/TooltipAnchor.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/login/XdgAutostartLoginItem.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "app/Views/DesignTokens.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using namespace vanto::test;
using namespace std::chrono_literals;

namespace {

// The General tab over the coordinator harness and a pause controller with a store of its own. The
// modal flag is a plain bool here, so a test can see when the tab raises and lowers it.
struct GeneralWorld {
    explicit GeneralWorld(std::function<void(GeneralSettingsTab::Services &)> adjust = {})
    {
        GeneralSettingsTab::Services services;
        services.capturePause = &pause;
        services.clock = &time;
        services.coordinator = &h.coordinator();
        // Reading and writing work on the same flag, so the tab gets back what it wrote itself.
        services.isModalPresented = [this] { return modal; };
        services.setModalPresented = [this](bool presented) {
            modal = presented;
            modalWrites.push_back(presented);
        };
        if (adjust)
            adjust(services);
        tab = std::make_unique<GeneralSettingsTab>(*h.settings, *h.navigation, std::move(services));
    }
    ClipboardHistorySettingsSection &section() const { return *tab->historySection(); }
    CapturePauseRow &row() const { return *section().capturePauseRow(); }

    CoordinatorHarness h;
    FakeTime time;
    MemoryUserDefaults pauseDefaults;
    // Refers to pauseDefaults and time, so both have to be declared above it. The two callbacks do
    // nothing, since the tests read the state from the controller and the row.
    CapturePauseController pause{pauseDefaults, [] {}, [] {}, time, time};
    bool modal = false;
    std::vector<bool> modalWrites;
    // Declared last and so destroyed first, while the controller, the clock and the settings it
    // uses still exist.
    std::unique_ptr<GeneralSettingsTab> tab;
};

// Gives the entries in menu order with "-" for a separator, so a comparison also covers where the
// separators stand.
QStringList menuTexts(QToolButton *button)
{
    QStringList texts;
    for (QAction *action : button->menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Triggers the entry without popping the menu up. It returns after the first match, so actions
// that the trigger may have replaced are not touched. A missing text is a failure that lets the
// test go on.
void choose(QToolButton *button, const QString &text)
{
    for (QAction *action : button->menu()->actions())
        if (action->text() == text) {
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

// A widget without an anchor gives an empty text, just like an anchor with an empty message: the
// callers only ask whether there is help to show.
QString tooltipOf(QWidget *widget)
{
    TooltipAnchor *anchor = TooltipAnchor::find(widget);
    return anchor ? anchor->attachment().tooltip.message : QString();
}

} // namespace

TEST(GeneralSettingsTabTest, TheCountdownRoundsUpAndNeverGoesBelowZero)
{
    GeneralWorld world;
    world.pause.restoreAtLaunch();
    // The pause is given in seconds, so 300 reads as 05:00.
    world.pause.pause(300);
    EXPECT_EQ(world.row().countdownLabel()->text(), QStringLiteral("Resumes in 05:00"));
    world.time.advance(1s);
    EXPECT_EQ(world.row().countdownLabel()->text(), QStringLiteral("Resumes in 04:59"));

    // Taken after the advance, so that the ends built from it below count from the clock's present
    // time.
    const QDateTime now = world.time.now();
    struct Case {
        qint64 msecsLeft;
        QString text;
    };
    // Below an hour the text has minutes and seconds, from an hour on hours as well. A started
    // second counts in full: 5399 s and 1 ms become 5400 s, so 1:30:00 and not 1:29:59. An end
    // already past is held at 00:00.
    const Case cases[] = {
        {3599 * 1000, QStringLiteral("Resumes in 59:59")},
        {5400 * 1000, QStringLiteral("Resumes in 1:30:00")},
        {5399 * 1000 + 1, QStringLiteral("Resumes in 1:30:00")},
        {0, QStringLiteral("Resumes in 00:00")},
        {-5000, QStringLiteral("Resumes in 00:00")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(world.row().countdownText(now.addMSecs(c.msecsLeft)), c.text) << c.msecsLeft;
}

TEST(GeneralSettingsTabTest, ThePauseRowOffersTheMenusOfEachStateAndFollowsPausesMadeElsewhere)
{
    GeneralWorld world;
    // The pause store is empty, so restoring leaves the recording on, as the first checks show.
    world.pause.restoreAtLaunch();
    CapturePauseRow &row = world.row();
    // isVisibleTo asks whether a widget would show if the row did, so it works with no window
    // open. The order is countdown, pause, resume, pause longer.
    const auto visible = [&row] {
        return QList<bool>{row.countdownLabel()->isVisibleTo(&row), row.pauseForButton()->isVisibleTo(&row),
                           row.resumeButton()->isVisibleTo(&row), row.pauseLongerButton()->isVisibleTo(&row)};
    };

    EXPECT_EQ(row.statusLabel()->text(), QStringLiteral("Recording new clipboard items"));
    EXPECT_EQ(visible(), (QList<bool>{false, true, false, false}));
    EXPECT_EQ(menuTexts(row.pauseForButton()), (QStringList{QStringLiteral("5 minutes"), QStringLiteral("30 minutes"),
                                                            QStringLiteral("1 hour"), QStringLiteral("-"),
                                                            QStringLiteral("Until I Resume")}));
    EXPECT_EQ(menuTexts(row.pauseLongerButton()).last(), QStringLiteral("Pause Indefinitely"));

    choose(row.pauseForButton(), QStringLiteral("5 minutes"));
    EXPECT_EQ(row.statusLabel()->text(), QStringLiteral("Not recording new clipboard items"));
    // A timed pause can be ended or made longer, so those two buttons take the place of the first
    // menu.
    EXPECT_EQ(visible(), (QList<bool>{true, false, true, true}));
    choose(row.pauseLongerButton(), QStringLiteral("30 minutes"));
    // The clock has not moved, so the 30 minutes go on top of the 5 still left. A pause started
    // anew would read 30:00.
    EXPECT_EQ(row.countdownLabel()->text(), QStringLiteral("Resumes in 35:00"));

    choose(row.pauseLongerButton(), QStringLiteral("Pause Indefinitely"));
    EXPECT_EQ(row.statusLabel()->text(), QStringLiteral("Paused until you resume"));
    // A pause without an end has nothing to count down and cannot be made longer, so the resume
    // button alone remains.
    EXPECT_EQ(visible(), (QList<bool>{false, false, true, false}));

    QTest::mouseClick(row.resumeButton(), Qt::LeftButton);
    EXPECT_FALSE(world.pause.isPaused());
    EXPECT_EQ(visible(), (QList<bool>{false, true, false, false}));

    // A pause started elsewhere (the tray) shows at once, and so does its end.
    world.pause.pause(3600);
    EXPECT_EQ(row.countdownLabel()->text(), QStringLiteral("Resumes in 1:00:00"));
    // The clock lands exactly on the end, and that is already enough to end the pause.
    world.time.advance(3600s);
    EXPECT_EQ(row.statusLabel()->text(), QStringLiteral("Recording new clipboard items"));
    EXPECT_EQ(visible(), (QList<bool>{false, true, false, false}));
}

TEST(GeneralSettingsTabTest, TurningThePinnedConfirmationOffHidesAndClearsTheConfirmationForAnyItem)
{
    struct Case {
        bool pinnedAtStart;
        int rows;
    };
    // The dependent row, which asks before any item is deleted, is counted only while the pinned
    // confirmation is on: 6 rows with it, 5 without.
    for (const Case c : {Case{true, 6}, Case{false, 5}}) {
        SCOPED_TRACE(c.pinnedAtStart);
        GeneralWorld world;
        // Both values are set before the new tab is built, because this part checks the state a
        // tab opens with. The tab made by the world's constructor is replaced.
        world.h.settings->setConfirmDeletePinnedItem(c.pinnedAtStart);
        world.h.settings->setConfirmDeleteAnyItem(false);
        GeneralSettingsTab::Services services;
        services.capturePause = &world.pause;
        services.clock = &world.time;
        world.tab = std::make_unique<GeneralSettingsTab>(*world.h.settings, *world.h.navigation, services);
        ClipboardHistorySettingsSection &section = world.section();
        EXPECT_EQ(section.visibleRowCount(), c.rows);
        EXPECT_EQ(section.dependentRow()->isHidden(), !c.pinnedAtStart);
    }

    GeneralWorld world;
    ClipboardHistorySettingsSection &section = world.section();
    SettingsSwitchRow *pinned = section.row(QStringLiteral("settings.general.confirm_delete_pinned"));
    // From here on the clicks act on an open tab. The pinned confirmation has to be on at the
    // start, otherwise the click further down would turn it on instead of off.
    ASSERT_TRUE(pinned && pinned->switchButton()->isChecked());
    section.dependentSwitch()->click();
    EXPECT_EQ(world.h.defaults.storedBool(QStringLiteral("confirmDeleteAnyItem")), std::optional<bool>(true));

    pinned->switchButton()->click();
    EXPECT_FALSE(world.h.settings->confirmDeletePinnedItem());
    // An empty optional would not match, so false has to be stored: hiding the row is not enough,
    // as a stored true would stay in force unseen.
    EXPECT_EQ(world.h.defaults.storedBool(QStringLiteral("confirmDeleteAnyItem")), std::optional<bool>(false));
    EXPECT_TRUE(section.dependentRow()->isHidden());
    EXPECT_EQ(section.visibleRowCount(), 5);

    pinned->switchButton()->click();
    EXPECT_FALSE(section.dependentRow()->isHidden());
    // The row comes back without its former value, since false was written when it was hidden.
    EXPECT_FALSE(section.dependentSwitch()->isChecked());
    EXPECT_EQ(section.visibleRowCount(), 6);
}

TEST(GeneralSettingsTabTest, ClearHandsOverToTheClearAllConfirmationEvenWithAnEmptyHistory)
{
    GeneralWorld world;
    // Keeps the start certain: with an item in the history the test would no longer show that
    // Clear asks even when there is nothing to delete.
    ASSERT_TRUE(world.h.stored().empty());
    QTest::mouseClick(world.section().clearButton(), Qt::LeftButton);
    // The panel asks for the user first.
    ASSERT_TRUE(waitUntil([&] { return world.h.authenticator->pendingCount() == 1; }, 5000));
    // Answers the request that the wait above found pending. The confirmation may follow later,
    // hence the second wait.
    world.h.authenticator->succeed();
    EXPECT_TRUE(waitUntil([&] { return world.h.navigation->isShowingClearAllConfirmation(); }, 5000));
}

TEST(GeneralSettingsTabTest, SwitchesWriteAtOnceAndOnlyRowsWithHelpShowATooltip)
{
    GeneralWorld world;
    // read points to the getter of the setting behind the row, so one loop can compare each switch
    // with its own setting.
    struct Case {
        const char *key;
        bool hasHelp;
        bool (AppSettings::*read)() const;
    };
    const Case cases[] = {
        {"settings.general.direct_paste", true, &AppSettings::directPaste},
        {"settings.general.plain_text_default", true, &AppSettings::pasteAsPlainTextByDefault},
        {"settings.general.close_after_paste", false, &AppSettings::closeAfterPaste},
        {"settings.general.play_sound", false, &AppSettings::playSoundOnPaste},
        {"settings.general.show_clipboard_on_launch", true, &AppSettings::showClipboardOnLaunch},
        {"settings.general.confirm_before_quitting", true, &AppSettings::confirmBeforeQuitting},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SettingsSwitchRow *row = world.tab->row(QString::fromLatin1(c.key));
        ASSERT_TRUE(row);
        EXPECT_EQ(!tooltipOf(row).isEmpty(), c.hasHelp);
        // The starting value is read and not assumed, so the loop holds whatever the defaults are.
        // The new value is checked with no wait after the click.
        const bool before = (world.h.settings.get()->*c.read)();
        EXPECT_EQ(row->switchButton()->isChecked(), before);
        row->switchButton()->click();
        EXPECT_EQ((world.h.settings.get()->*c.read)(), !before);
    }
    // This row belongs to the history section, so it is looked up there and not in the tab.
    EXPECT_FALSE(tooltipOf(world.section().row(QStringLiteral("settings.general.flash_menu_bar_icon"))).isEmpty());
}

TEST(GeneralSettingsTabTest, ARefusedLaunchAtLoginFlipsBackStoresFalseAndShowsTheAlertWithTheModalFlagUp)
{
    // The autostart folder's path is a plain file: the entry cannot be written.
    QTemporaryDir home;
    const QString blocked = home.filePath(QStringLiteral("autostart"));
    {
        // Opening for writing creates the file, and the inner scope closes it before the login
        // item uses the path. Nothing can be created below a plain file, so the failure does not
        // depend on the user's rights.
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    XdgAutostartLoginItem loginItem(blocked, QCoreApplication::applicationFilePath());
    LaunchAtLoginManager launchAtLogin(loginItem);
    MemoryUserDefaults defaults;
    AppSettings::Services settingsServices;
    settingsServices.launchAtLogin = &launchAtLogin;
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    settingsServices.systemAppearance = &system;
    settingsServices.applicationAppearance = &application;
    settingsServices.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
    // Takes the place of the harness's settings, because this test needs a login item that fails.
    // The world below lends the pause, the clock, the navigation and the modal flag.
    AppSettings settings(defaults, false, QString(), std::move(settingsServices));

    int alerts = 0;
    bool modalDuringAlert = false;
    int opened = 0;
    GeneralWorld world;
    GeneralSettingsTab::Services services;
    services.capturePause = &world.pause;
    services.clock = &world.time;
    services.isModalPresented = [&world] { return world.modal; };
    services.setModalPresented = [&world](bool presented) { world.modal = presented; };
    // Takes the place of the dialog. It notes the modal flag at the moment of the call, as the
    // flag is down again by the time the test can look. Returning true is the answer that opens
    // the folder, which the count in openLoginItemSettings confirms.
    services.showFailure = [&](const QString &title, const QString &, const QString &openTitle) {
        ++alerts;
        modalDuringAlert = world.modal;
        EXPECT_EQ(title, QStringLiteral("Launch at Login"));
        EXPECT_EQ(openTitle, QStringLiteral("Open Autostart Folder"));
        return true;
    };
    services.openLoginItemSettings = [&] { ++opened; };
    auto tab = std::make_unique<GeneralSettingsTab>(settings, *world.h.navigation, std::move(services));

    SettingsSwitchRow *row = tab->row(QStringLiteral("settings.general.launch_at_login"));
    ASSERT_TRUE(row && !row->switchButton()->isChecked());
    row->switchButton()->click();
    // The refusal may be reported after the click has returned, so wait for the alert before
    // checking what it left behind.
    ASSERT_TRUE(waitUntil([&] { return alerts == 1; }, 5000));
    EXPECT_FALSE(settings.launchAtLogin());
    // Setting, store and switch have to agree on off: a switch left on would promise a start at
    // login that was never set up.
    EXPECT_EQ(defaults.storedBool(AppSettings::launchAtLoginKey), std::optional<bool>(false));
    EXPECT_FALSE(row->switchButton()->isChecked());
    EXPECT_TRUE(modalDuringAlert);
    EXPECT_FALSE(world.modal);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(tab->isShowingLaunchAtLoginError());

    // A failure reported after the tab is gone calls nothing.
    tab.reset();
    // The path is still blocked, so this write fails as well, now with no tab to show it.
    settings.setLaunchAtLogin(true);
    // Lets a queued report arrive; without this the unchanged count would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts, 1);
}

TEST(GeneralSettingsTabTest, TheCardsButtonsAreCapsulesWithTheirTextColours)
{
    GeneralWorld world;
    world.pause.restoreAtLaunch();
    ClipboardHistorySettingsSection &section = world.section();
    struct Case {
        const char *name;
        QAbstractButton *button;
        QColor text;
    };
    const Case cases[] = {
        {"Pause for", world.row().pauseForButton(), DesignTokens::hudPrimaryText().resolved(false)},
        {"memory limit", section.memoryLimitButton(), DesignTokens::hudPrimaryText().resolved(false)},
        {"Clear…", section.clearButton(), DesignTokens::hudDestructive().resolved(false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tab is never shown, so the button gets its size by hand before it is drawn.
        c.button->resize(c.button->sizeHint());
        const QImage image = c.button->grab().toImage();
        // The outline at the middle of the left edge, the fill inside it.
        const QColor edge = image.pixelColor(0, image.height() / 2);
        // A capsule reaches the left edge at half its height, while its corners are cut away, so
        // this pixel has to carry some of the outline.
        EXPECT_GT(edge.alpha(), 0);
        bool textDrawn = false;
        for (int y = 0; y < image.height() && !textDrawn; ++y)
            for (int x = 0; x < image.width() && !textDrawn; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // One matching pixel is enough. Glyph edges are blended with the fill, so each
                // channel may be off by up to 23, and the alpha bound leaves out faint pixels.
                textDrawn = std::abs(pixel.red() - c.text.red()) < 24 && std::abs(pixel.green() - c.text.green()) < 24
                            && std::abs(pixel.blue() - c.text.blue()) < 24 && pixel.alpha() > 200;
            }
        EXPECT_TRUE(textDrawn);
        // No menu arrow of the style beside the label: the menu opens on a press.
        if (auto *tool = qobject_cast<QToolButton *>(c.button); tool && tool->menu()) {
            // A control that is no tool button, or has no menu, skips this check.
            EXPECT_EQ(tool->popupMode(), QToolButton::InstantPopup);
        }
    }
}

// A control's text only uses characters that DejaVu Sans, the font every Debian desktop has,
// holds: anything else comes out as a box. The memory row's info button is a drawn symbol.
TEST(GeneralSettingsTabTest, ControlsShowSymbolsOrCharactersTheDefaultFontHolds)
{
    GeneralWorld world;
    const QFont dejaVu(QStringLiteral("DejaVu Sans"));
    // Qt replaces a font that is not installed without an error. QFontInfo names the one really
    // used, so the metrics below cannot come from a substitute.
    ASSERT_EQ(QFontInfo(dejaVu).family(), QStringLiteral("DejaVu Sans"));
    const QFontMetricsF metrics(dejaVu);
    const QList<QAbstractButton *> buttons = world.tab->findChildren<QAbstractButton *>();
    // With no buttons found, the loop would pass without checking anything.
    ASSERT_FALSE(buttons.isEmpty());
    for (const QAbstractButton *button : buttons) {
        // Read as UCS-4, so that a character beyond the 16-bit range is looked up as one and not
        // as two surrogates.
        for (const char32_t character : button->text().toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(character))
                << button->objectName().toStdString() << " U+" << std::hex << std::uint32_t(character);
    }
    // Its empty text goes through the loop above with nothing to check, so the icon is checked by
    // itself.
    const QToolButton *info = world.section().memoryInfoButton();
    EXPECT_FALSE(info->icon().isNull());
    EXPECT_TRUE(info->text().isEmpty());
}
