/*
 * Runs the launched program on an X server without the XTEST extension and walks through one
 * session: a refused direct paste, the alert's way to the General tab, the tips with the tray
 * highlight, and a lowered history limit. The steps share process-wide objects and build on each
 * other, so their order matters; the text copied first must survive the limit at the end. main
 * starts the server and sets the environment before the tests run, then passes the display on in
 * g_display. The helpers look up the widgets currently shown and return null when there are none,
 * which lets the waits poll them.
 */
#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Components/ClipboardGettingStartedView.h"
#include "app/Views/Settings/AccessibilityPermissionNotice.h"
#include "app/Views/Settings/ClipboardHistorySettingsSection.h"
#include "app/Views/Settings/GeneralSettingsTab.h"
#include "app/Views/Settings/GettingStartedSettingsSection.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "core/Services/GettingStartedController.h"
#include "core/Views/GettingStartedTipView.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace vanto;

namespace {

// The display of this test: an Xvfb without XTest, so that the paste permission is missing.
test::XvfbServer *g_display = nullptr;

// Being visible is not enough: a container that lets mouse events through is passed over, since a
// user could not click in it.
SettingsContainerView *shownSettings(HistoryPanel &panel)
{
    for (auto *settings : panel.findChildren<SettingsContainerView *>()) {
        if (settings->isVisible() && !settings->testAttribute(Qt::WA_TransparentForMouseEvents))
            return settings;
    }
    return nullptr;
}

// Null means either that no settings are shown or that another tab is current.
GeneralSettingsTab *shownGeneralTab(HistoryPanel &panel)
{
    SettingsContainerView *settings = shownSettings(panel);
    return settings ? qobject_cast<GeneralSettingsTab *>(settings->currentTab()) : nullptr;
}

// Recognises a message box by the text of one of its buttons. The button pointer is written only
// on a match, so callers initialise it to null.
QMessageBox *shownAlert(QWidget &in, const QString &buttonText, QAbstractButton **button)
{
    for (auto *box : in.findChildren<QMessageBox *>()) {
        if (!box->isVisible())
            continue;
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == buttonText) {
                *button = candidate;
                return box;
            }
    }
    return nullptr;
}

ClipboardGettingStartedView *shownTip(HistoryPanel &panel)
{
    for (auto *tip : panel.findChildren<ClipboardGettingStartedView *>())
        if (tip->isVisible())
            return tip;
    return nullptr;
}

// The icon a tip card draws for `icon`, in the style and size of `card`.
QImage drawnIcon(const GettingStartedTipView &card, const QImage &icon)
{
    // Sending the expected image through a second card applies the same drawing to both sides of
    // the comparison. The title is a filler, as only the icon is read.
    GettingStartedTipView::Content content;
    content.icon = icon;
    content.title = QStringLiteral("t");
    GettingStartedTipView reference(content, card.style(), {});
    return reference.iconLabel()->pixmap().toImage();
}

// Asks the store, not the manager's item list, so the answer does not depend on what the list
// shows.
bool holds(const ClipboardManager &manager, const QString &text)
{
    for (const ClipboardItem &item : manager.store().snapshot().items)
        if (item.textContent() == text)
            return true;
    return false;
}

} // namespace

// The program's own wiring on a private X server without XTest and a private session bus.
TEST(GeneralSettingsX11Test, TheRefusedPasteLeadsToTheNoticeShowTipsRingsTheTrayAndTheLimitRemovesTheNamedItems)
{
    ASSERT_NE(g_display, nullptr);
    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    HistoryPanel &panel = HistoryPanel::shared();
    AppNavigationState &navigation = AppNavigationState::shared();
    AppSettings &settings = AppSettings::shared();
    ClipboardManager &manager = ClipboardManager::shared();
    MenuBarController &tray = MenuBarController::shared();
    ASSERT_TRUE(settings.directPaste());

    // A direct paste without the permission ends in the alert.
    const QString text = QStringLiteral("picked without XTest");
    // X11 leaves clipboard contents with the client that owns the selection, so the owner is kept
    // until the end of the test.
    auto owner = g_display->copyWithXclip(text.toUtf8());
    ASSERT_TRUE(test::waitUntil([&] { return holds(manager, text); }, 10000));
    panel.showPanel(false);
    // The store may have the text before the list does, and selecting index 0 needs an item there.
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible() && !manager.items().isEmpty(); }, 10000));
    manager.selectItem(0, false);
    QAbstractButton *openGeneral = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return shownAlert(panel, QStringLiteral("Open Settings → General"), &openGeneral) != nullptr; }, 10000));
    EXPECT_TRUE(navigation.isShowingPastePermissionAlert());

    // Its button shows the notice at the top of the General tab.
    openGeneral->click();
    ASSERT_TRUE(test::waitUntil([&] { return shownGeneralTab(panel) != nullptr; }, 10000));
    GeneralSettingsTab *general = shownGeneralTab(panel);
    ASSERT_NE(general->permissionNotice(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return general->permissionNotice()->isVisible(); }));
    // First in the layout and scrolled to 0 together mean that the notice is in view without
    // scrolling.
    EXPECT_EQ(general->layout()->itemAt(0)->widget(), general->permissionNotice());
    EXPECT_EQ(shownSettings(panel)->contentScroll()->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(navigation.isShowingPastePermissionAlert());
    EXPECT_FALSE(tray.isGuidanceHighlighted()) << "settings shown";

    // Show Tips: the list with the first tip, which shows the tray icon, and the ring on the tray.
    general->gettingStartedSection()->showTipsButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !navigation.mode().isSettings() && shownTip(panel); }, 10000));
    ClipboardGettingStartedView *tip = shownTip(panel);
    EXPECT_EQ(tip->tip(), GettingStartedTip::menuBar);
    const QImage shown = tip->card()->iconLabel()->pixmap().toImage();
    EXPECT_EQ(shown, drawnIcon(*tip->card(), tray.defaultImage()));
    EXPECT_TRUE(test::waitUntil([&] { return tray.isGuidanceHighlighted(); }));

    // Off again in the settings.
    navigation.openSettings(SettingsCategory::general);
    EXPECT_TRUE(test::waitUntil([&] { return !tray.isGuidanceHighlighted(); }));
    ASSERT_TRUE(test::waitUntil([&] { return shownGeneralTab(panel) != nullptr; }, 10000));
    // Looked up again because the settings were left in between, and the earlier pointer may
    // belong to a view that is gone.
    general = shownGeneralTab(panel);

    // Lowering the limit removes the oldest items, as many as the question names.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    QList<QUuid> large;
    for (int i = 0; i < 6; ++i) {
        // 12 << 20 is 12,582,912 characters, or 24 MiB in UTF-16 for each item. Even at one byte a
        // character the six come to 72 MiB, above the limit of 64 chosen below, so something has
        // to be removed.
        const QString content(12 << 20, QChar(u'a' + i));
        const ClipboardItem item(QUuid::createUuid(), ClipboardItemType::text, content, std::nullopt,
                                 QStringLiteral("x11-limit-%1").arg(i), start.addSecs(i), content.size() * 2, false,
                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 false, std::nullopt);
        // Saved straight to the store, with a distinct hash argument and a time one second later
        // for each, so index 0 is the oldest.
        ASSERT_TRUE(manager.store().saveOrUpdate(item));
        large << item.id();
    }
    ClipboardHistorySettingsSection *history = general->historySection();
    for (QAction *size : history->memoryLimitButton()->menu()->actions())
        if (size->data().toInt() == 64)
            size->trigger();
    QAbstractButton *remove = nullptr;
    // Without a question the loop runs over an empty list, and the assertion below reports the
    // missing button instead of a null pointer being followed.
    for (QAbstractButton *button : history->limitConfirmation() ? history->limitConfirmation()->buttons()
                                                                 : QList<QAbstractButton *>())
        if (button->text().startsWith(QStringLiteral("Delete ")))
            remove = button;
    ASSERT_NE(remove, nullptr);
    // Takes the second word of the label: one starting with "Delete 4 " gives 4. A word that is
    // not a number gives 0 and fails the next check.
    const int named = remove->text().section(QLatin1Char(' '), 1, 1).toInt();
    ASSERT_GE(named, 1);
    // The spaces around the number keep a 4 from being found inside 64.
    EXPECT_TRUE(history->limitConfirmation()->text().contains(QStringLiteral(" %1 ").arg(named)));
    remove->click();
    // The limit reaches the settings after the confirming click, so the store is examined only
    // once it has.
    ASSERT_TRUE(test::waitUntil([&] { return settings.historyMemoryLimitMB() == 64; }, 10000));
    // The oldest go first (the large ones are dated a day back), the picked text stays.
    EXPECT_TRUE(holds(manager, text));
    // Exactly the named count must be gone, counted from the oldest: with 4 named, items 0 to 3
    // are missing while 4 and 5 remain.
    for (int i = 0; i < large.size(); ++i)
        EXPECT_EQ(manager.store().item(large[i]).has_value(), i >= named) << i;
    // Once the question is answered, the manager must no longer regard a dialog as open.
    EXPECT_FALSE(manager.isModalPresented());

    panel.closePanel(true);
    owner.reset();
}

// A server of its own without XTest, in place of the one the gui main starts.
int main(int argc, char **argv)
{
    test::ensurePrivateSessionBus(argc, argv);
    test::XvfbServer server;
    QString error;
    if (!server.start(&error, {QStringLiteral("-extension"), QStringLiteral("XTEST")})) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", qPrintable(error));
        return 1;
    }
    // Qt reads the display and platform names when the application object is created, so they are
    // set before the tests are run.
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("VANTO_TEST_XVFB");
    g_display = &server;
    const int result = test::runGuiTests(argc, argv);
    // The server is a local of main, so the pointer is cleared before the server is destroyed on
    // return.
    g_display = nullptr;
    return result;
}
