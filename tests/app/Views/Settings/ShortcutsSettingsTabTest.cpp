/*
 * Checks the shortcuts tab as a built widget tree: text sizes, key cap labels, geometry and the
 * record button's icon. Each test builds its own tab over in-memory settings, with the text size
 * stored before the settings are created. Geometry tests show the tab and wait for its layout
 * before measuring. The recording test goes through the real button and checks that both
 * teardown() and hiding the tab end the recording.
 */
#include "app/Views/Settings/ShortcutsSettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Views/KeyCapView.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace vanto;

namespace {

// Holds the tab and everything it depends on. The tab is declared last and so is destroyed first,
// before the settings it refers to.
struct TabWorld {
    explicit TabWorld(const char *textSize = "Normal")
    {
        // Must come before AppSettings is constructed, so that the tab is built with the wanted
        // text size from the start.
        defaults.setString(QStringLiteral("fontSizeScale"), QString::fromLatin1(textSize));
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        ShortcutRecorder::Services recorder;
        // Every native key becomes key code 40, which differs from the stored 9. A press that is
        // recorded by mistake therefore shows up in the settings.
        recorder.keyCodeForNativeKey = [](std::uint32_t) { return std::optional<std::uint32_t>(40); };
        recorder.registration = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        tab = std::make_unique<ShortcutsSettingsTab>(*settings, recorder);
    }

    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ShortcutsSettingsTab> tab;
};

} // namespace

TEST(ShortcutsSettingsTabTest, TwoGroupsOfSevenRowsWithUpperCaseCaptionsAndFixedSizes)
{
    struct SizeCase {
        const char *textSize;
        double offset;
    };
    // The offset is added to the row, title and description sizes, while captions stay at 10 and
    // key caps at 11. At Huge, rows are 11.5 + 4 = 15.5 and the title is 18 + 4 = 22.
    for (const SizeCase &c : {SizeCase{"Normal", 0}, SizeCase{"Huge", 4}, SizeCase{"Small", -1}}) {
        SCOPED_TRACE(c.textSize);
        TabWorld world(c.textSize);
        // An assertion rather than an expectation, because at() needs both entries to exist.
        ASSERT_EQ(world.tab->groupCaptions().size(), 2);
        EXPECT_EQ(world.tab->groupCaptions().at(0)->text(), QStringLiteral("NAVIGATION & SELECTION"));
        EXPECT_EQ(world.tab->groupCaptions().at(1)->text(), QStringLiteral("ITEM ACTIONS"));
        for (const SettingsLabel *caption : world.tab->groupCaptions())
            EXPECT_EQ(caption->fontSize(), 10);
        ASSERT_EQ(world.tab->groupCards().size(), 2);
        for (const QWidget *card : world.tab->groupCards()) {
            const QList<KeyCapView *> caps = card->findChildren<KeyCapView *>();
            int rows = 0;
            // Every label in a card counts as a row, so the total of seven also breaks if a row
            // gains a second label.
            for (const SettingsLabel *label : card->findChildren<SettingsLabel *>()) {
                ++rows;
                EXPECT_EQ(label->fontSize(), 11.5 + c.offset) << label->objectName().toStdString();
            }
            EXPECT_EQ(rows, 7);
            for (const KeyCapView *cap : caps)
                EXPECT_EQ(cap->size(), 11);
        }
        EXPECT_EQ(world.tab->label(QStringLiteral("settings.shortcuts.title"))->fontSize(), 18 + c.offset);
        EXPECT_EQ(world.tab->label(QStringLiteral("settings.shortcuts.reference_desc"))->fontSize(), 11 + c.offset);
        EXPECT_EQ(world.tab->recorderView()->shownKeys(),
                  QStringList({QString::fromUtf8("⌃"), QString::fromUtf8("⇧"), QStringLiteral("V")}));
    }
}

TEST(ShortcutsSettingsTabTest, LeavingTheTabWhileRecordingRemovesTheFilter)
{
    TabWorld world;
    world.tab->show();
    ShortcutRecorderView *view = world.tab->recorderView();
    view->recordButton()->click();
    ASSERT_TRUE(view->recorder().isRecording());
    // isVisibleTo asks whether the widget would be shown if the view were, so the result doesn't
    // depend on the windows around it. The pill takes the button's place while recording.
    EXPECT_TRUE(view->recordingPill()->isVisibleTo(view));
    EXPECT_FALSE(view->recordButton()->isVisibleTo(view));

    world.tab->teardown();
    EXPECT_FALSE(view->recorder().isRecording());
    EXPECT_EQ(ShortcutRecorder::active(), nullptr);
    // A press now is nobody's recording.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45, 0, 0);
    // Ctrl+Alt+K would be stored as key code 40 if the filter were still installed, so the 9
    // checked below shows that the press was left alone.
    QCoreApplication::sendEvent(world.tab.get(), &press);
    // Recording handles a press in later turns of the event loop. Without these two passes the
    // check could run before a wrong change had happened.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(world.settings->hotKeyKeyCode(), 9u);

    // Hiding (the panel closing) stops it too.
    view->recordButton()->click();
    // Also shows that recording can start again after teardown(), which the check on hiding
    // depends on.
    ASSERT_TRUE(view->recorder().isRecording());
    world.tab->hide();
    EXPECT_FALSE(view->recorder().isRecording());
}

// Inside the program's windows the modifier masks' `command` and `option` keys are Ctrl and Alt.
TEST(ShortcutsSettingsTabTest, KeyCapsNameTheKeysAsTheyAreHere)
{
    TabWorld world;
    ASSERT_EQ(world.tab->groupCards().size(), 2);
    QStringList navigation, actions;
    // findChildren returns the caps in child order, so the expected lists fix the order of the
    // rows as well as their keys.
    for (const KeyCapView *cap : world.tab->groupCards().at(0)->findChildren<KeyCapView *>())
        navigation.append(cap->key());
    for (const KeyCapView *cap : world.tab->groupCards().at(1)->findChildren<KeyCapView *>())
        actions.append(cap->key());
    EXPECT_EQ(navigation, QStringList({QString::fromUtf8("↑"), QString::fromUtf8("↓"), QString::fromUtf8("→"),
                                       QString::fromUtf8("←"), QString::fromUtf8("↵"), QString::fromUtf8("⇧"),
                                       QString::fromUtf8("↵"), QStringLiteral("Ctrl"), QStringLiteral(","),
                                       QStringLiteral("Ctrl"), QString::fromUtf8("1–9, 0"), QStringLiteral("Esc")}));
    // Seven rows of one modifier and one key each, 14 caps in all. The navigation group has 12,
    // because some of its rows show a single key.
    EXPECT_EQ(actions, QStringList({QStringLiteral("Alt"), QStringLiteral("H"), QStringLiteral("Alt"),
                                    QStringLiteral("U"), QStringLiteral("Alt"), QStringLiteral("P"),
                                    QStringLiteral("Ctrl"), QStringLiteral("C"), QStringLiteral("Ctrl"),
                                    QStringLiteral("R"), QStringLiteral("Ctrl"), QString::fromUtf8("⌫"),
                                    QStringLiteral("Ctrl"), QStringLiteral("M")}));
}

// The reference's caps are never squeezed below their text: "1–9, 0" reads whole.
TEST(ShortcutsSettingsTabTest, ReferenceKeyCapsAreAsWideAsTheirKeys)
{
    TabWorld world;
    world.tab->show();
    QList<KeyCapView *> caps;
    for (const QWidget *card : world.tab->groupCards())
        caps += card->findChildren<KeyCapView *>();
    // The 12 navigation caps and 14 action caps together; a cap added to either group changes this
    // number.
    ASSERT_EQ(caps.size(), 26);
    ASSERT_TRUE(test::waitUntil([&] {
        return std::all_of(caps.begin(), caps.end(), [](const KeyCapView *cap) { return cap->width() > 0; });
    }));
    // sizeHint is the width the cap asks for to show its key, so anything narrower means the
    // layout has squeezed it.
    for (const KeyCapView *cap : caps)
        EXPECT_GE(cap->width(), cap->sizeHint().width()) << cap->key().toStdString();
}

// The two reference groups stand top-aligned side by side at the width the panel gives them,
// whichever of them is taller: captions, cards and first rows on the same lines.
TEST(ShortcutsSettingsTabTest, TheReferenceGroupsAreTopAlignedSideBySide)
{
    for (const char *textSize : {"Small", "Normal", "Large"}) {
        SCOPED_TRACE(textSize);
        TabWorld world(textSize);
        // The page's width in the panel, less its margins and a scroll bar.
        const int width = int(SettingsLayout::windowWidth(world.settings->fontScaleOffset())) - 2 * 28 - 16;
        // heightForWidth returns -1 for a widget whose height doesn't depend on its width; taking
        // the larger value falls back to the size hint then. With enough height, the groups are
        // not pressed together.
        world.tab->resize(width, std::max(world.tab->heightForWidth(width), world.tab->sizeHint().height()));
        world.tab->show();
        const QList<SettingsLabel *> captions = world.tab->groupCaptions();
        const QList<QWidget *> cards = world.tab->groupCards();
        ASSERT_EQ(captions.size(), 2);
        ASSERT_EQ(cards.size(), 2);
        ASSERT_TRUE(test::waitUntil([&] { return cards.at(1)->height() > 0; }));
        // Positions are mapped into the tab's coordinates, because y() alone is relative to each
        // widget's own parent and could not be compared between the groups.
        const auto top = [&](const QWidget *widget) { return widget->mapTo(world.tab.get(), QPoint(0, 0)).y(); };
        const auto firstRowTop = [&](const QWidget *card) {
            // Starts at the largest int so that any label lowers it. A card without labels would
            // keep that value.
            int least = std::numeric_limits<int>::max();
            for (const SettingsLabel *label : card->findChildren<SettingsLabel *>())
                least = std::min(least, top(label));
            return least;
        };
        EXPECT_EQ(top(captions.at(1)), top(captions.at(0)));
        // Captions of equal height are needed for the cards below them to start on the same line.
        EXPECT_EQ(captions.at(1)->height(), captions.at(0)->height());
        EXPECT_EQ(top(cards.at(1)), top(cards.at(0)));
        EXPECT_EQ(firstRowTop(cards.at(1)), firstRowTop(cards.at(0)));
    }
}

// "Record Shortcut" carries a record mark, not what reads as a radio button: its symbol is one
// solid disc, no dot inside a ring.
TEST(ShortcutsSettingsTabTest, TheRecordButtonsSymbolIsOneSolidDisc)
{
    TabWorld world;
    const QPushButton *record = world.tab->recorderView()->recordButton();
    // Rendered larger than on a button, so that a gap between a dot and a ring would span several
    // pixels.
    const QImage symbol = record->icon().pixmap(QSize(48, 48)).toImage();
    ASSERT_FALSE(symbol.isNull());
    // From the centre outwards along the middle row: drawn, then clear, and never drawn again.
    const int y = symbol.height() / 2;
    bool left = false;
    int drawn = 0;
    for (int x = symbol.width() / 2; x < symbol.width(); ++x) {
        // Half opacity is the limit, so faint antialiased pixels at the disc's edge count as
        // clear.
        const bool ink = symbol.pixelColor(x, y).alpha() > 128;
        EXPECT_FALSE(ink && left) << "drawn again at " << x;
        // Set at the first clear pixel after a drawn one. For drawn, drawn, clear, drawn it turns
        // true at the third pixel, and the fourth then fails the check above.
        left = left || (!ink && drawn > 0);
        drawn += ink ? 1 : 0;
    }
    // An empty symbol never sets left and would pass the loop, so at least one drawn pixel is
    // required.
    EXPECT_GT(drawn, 0);
}
