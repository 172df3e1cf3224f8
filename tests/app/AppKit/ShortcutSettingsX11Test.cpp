#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Views/Components/QuickEmptyStateView.h"
#include "app/Views/Settings/PrivacySettingsTab.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "app/Views/Settings/ShortcutsSettingsTab.h"
#include "core/Services/HotKeyManager.h"
#include "core/Views/ShortcutKeycapsView.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>

using namespace vanto;

namespace {

constexpr std::uint32_t K = 40;
constexpr std::uint32_t controlOption = 0x1800;
constexpr xcb_keysym_t keysymK = 0x6b;
constexpr xcb_keysym_t keysymV = 0x76;
constexpr xcb_keysym_t keysymJ = 0x6a;

// Another X client on the display: it owns a focused window that takes the keys nobody grabs,
// and it can hold grabs of its own.
class OtherClient {
public:
    explicit OtherClient(const QString &display)
    {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(m_connection, m_window);
        roundTrip();
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    void takeFocus()
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        roundTrip();
    }
    // Presses of `keysym`'s key (as the mapping stands now) delivered to the window so far.
    int pressesOf(xcb_keysym_t keysym)
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                ++m_pressed[reinterpret_cast<xcb_key_press_event_t *>(event)->detail];
            else if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY)
                xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t *>(event));
            std::free(event);
        }
        return m_pressed[keycode(keysym)];
    }
    xcb_keycode_t keycode(xcb_keysym_t keysym) const
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // The X error code, 0 when the grab was had.
    int grab(xcb_keysym_t keysym, std::uint16_t mask)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, mask, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        const int result = error ? error->error_code : 0;
        std::free(error);
        return result;
    }

    void ungrab(xcb_keysym_t keysym, std::uint16_t mask)
    {
        xcb_ungrab_key(m_connection, keycode(keysym), m_root, mask);
        roundTrip();
    }

private:
    void roundTrip()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    std::map<xcb_keycode_t, int> m_pressed;
};

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget &widget) { widget.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
};

bool xdotool(const QString &keys)
{
    return test::testDisplay()->run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

bool xmodmap(const QString &expression)
{
    return test::testDisplay()->run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), expression}) == 0;
}

SettingsContainerView *shownSettings(HistoryPanel &panel)
{
    for (auto *settings : panel.findChildren<SettingsContainerView *>()) {
        if (settings->isVisible() && !settings->testAttribute(Qt::WA_TransparentForMouseEvents))
            return settings;
    }
    return nullptr;
}

template <typename Tab>
Tab *shownTab(HistoryPanel &panel)
{
    SettingsContainerView *settings = shownSettings(panel);
    return settings ? qobject_cast<Tab *>(settings->currentTab()) : nullptr;
}

QuickEmptyStateView *shownEmptyState(HistoryPanel &panel)
{
    for (auto *view : panel.findChildren<QuickEmptyStateView *>()) {
        if (view->isVisible() && view->keycaps() && view->keycaps()->isVisible())
            return view;
    }
    return nullptr;
}

// Where a key typed into the panel arrives first: its focus widget, else the panel.
QWidget *keyTarget(HistoryPanel &panel)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == &panel ? focus : &panel;
}

} // namespace

// The program's own wiring on a private X server and session bus: the empty history's key caps
// lead to the Shortcuts tab, a shortcut recorded there takes over from Control+Shift+V (also once
// its key moved to another key code), one held by another client is refused as in use, and
// Privacy's Lock Now locks the history. One test: the wired services are process-wide.
TEST(ShortcutSettingsX11Test, ARecordedShortcutOpensThePanelOnAnyLayoutAndLockNowLocks)
{
    test::XvfbServer *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    OtherClient other(display->display());
    ASSERT_TRUE(other.isConnected());
    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    AppSettings &settings = AppSettings::shared();
    // The panel shown half a second after launch would land amid the steps below: in the list
    // while they work in the settings, or just before a press that was meant to open it.
    settings.setShowClipboardOnLaunch(false);
    program.launch();
    HistoryPanel &panel = HistoryPanel::shared();
    ASSERT_TRUE(HotKeyManager::shared().isRegistered());
    ShowCounter counter(panel);

    // A press of `keys` ends either in our grab or in the other client's focused window; nothing
    // else can happen to it. The window's share is exact; the panel may also show for reasons
    // of its own, so a show alone proves nothing.
    const auto hidePanel = [&] {
        if (panel.isVisible()) {
            panel.closePanel(true);
            EXPECT_TRUE(test::waitUntil([&] { return !panel.isVisible(); }));
        }
        other.takeFocus();
    };
    // True when the press opened the panel and never reached the other client.
    const auto pressWithPanelHidden = [&](const QString &keys, xcb_keysym_t key) {
        hidePanel();
        const int shows = counter.shows;
        const int missed = other.pressesOf(key);
        EXPECT_TRUE(xdotool(keys));
        EXPECT_TRUE(test::waitUntil([&] { return counter.shows > shows || other.pressesOf(key) > missed; }, 10000));
        return counter.shows > shows && other.pressesOf(key) == missed;
    };

    // The default shortcut opens the panel on the empty history; its key caps lead to the
    // Shortcuts tab.
    ASSERT_TRUE(pressWithPanelHidden(QStringLiteral("ctrl+shift+v"), keysymV));
    ASSERT_TRUE(test::waitUntil([&] { return shownEmptyState(panel) != nullptr; }));
    ShortcutKeycapsView *caps = shownEmptyState(panel)->keycaps();
    const QPoint capCentre = caps->capRect(0).center().toPoint();
    QWidget *cap = caps->childAt(capCentre);
    ASSERT_NE(cap, nullptr);
    QTest::mouseClick(cap, Qt::LeftButton, Qt::NoModifier, cap->mapFrom(caps, capCentre));
    ASSERT_TRUE(test::waitUntil([&] { return shownTab<ShortcutsSettingsTab>(panel) != nullptr; }));

    // Recorded from the key as X delivers it to the panel: its key code in the server's mapping
    // (not the panel's focus, which the desktop may take away under load).
    QPointer<ShortcutRecorderView> recorder = shownTab<ShortcutsSettingsTab>(panel)->recorderView();
    QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(recorder->recorder().isRecording());
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, other.keycode(keysymK),
                        keysymK, 0);
        QApplication::sendEvent(keyTarget(panel), &press);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !recorder || !recorder->recorder().isRecording(); }, 10000));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->recorder().errorMessage(), QString());
    EXPECT_EQ(settings.hotKeyKeyCode(), K);
    EXPECT_EQ(settings.hotKeyModifiers(), controlOption);
    EXPECT_EQ(HotKeyManager::shared().currentKeyCode(), K);
    EXPECT_EQ(HotKeyManager::shared().currentModifiers(), controlOption);
    EXPECT_TRUE(recorder->recorder().successMessage().contains(QString::fromUtf8("⌃⌥K")))
        << recorder->recorder().successMessage().toStdString();

    // Control+Shift+V no longer opens the panel: the program let its grab go, so another client
    // can have it (while held it is refused as BadAccess, 10). Ctrl+Alt+K opens the panel.
    EXPECT_EQ(other.grab(keysymV, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT), 0);
    other.ungrab(keysymV, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(other.grab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), 10);
    EXPECT_TRUE(pressWithPanelHidden(QStringLiteral("ctrl+alt+k"), keysymK));

    // K moves to another key code: the grab follows it. The new mapping reaches the program some
    // time after xmodmap returns, and the program then grabs the new key; a person presses the
    // shortcut once that is done. The grab is in place when another client's is refused as
    // BadAccess; one that the other client had meanwhile is let go at once, before the program
    // (on this thread) can try its own.
    const xcb_keycode_t original = other.keycode(keysymK);
    ASSERT_TRUE(xmodmap(QStringLiteral("keycode 200 = k K")));
    ASSERT_TRUE(xmodmap(QStringLiteral("keycode %1 = NoSymbol").arg(original)));
    ASSERT_TRUE(test::waitUntil([&] {
        other.pressesOf(keysymK);
        if (other.keycode(keysymK) != 200)
            return false;
        const int error = other.grab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        if (error == 0)
            other.ungrab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        return error == 10;
    }));
    EXPECT_EQ(HotKeyManager::shared().currentKeyCode(), K);
    ASSERT_TRUE(pressWithPanelHidden(QStringLiteral("ctrl+alt+k"), keysymK));

    // Recording the current shortcut on the moved key: the grab takes the press and hands it to
    // the recorder; the panel stays.
    ASSERT_TRUE(panel.isVisible());
    AppNavigationState::shared().setMode(MainViewMode::settings(SettingsCategory::shortcuts));
    ASSERT_TRUE(test::waitUntil([&] { return shownTab<ShortcutsSettingsTab>(panel) != nullptr; }));
    recorder = shownTab<ShortcutsSettingsTab>(panel)->recorderView();
    QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(recorder->recorder().isRecording());
    const int shows = counter.shows;
    ASSERT_TRUE(xdotool(QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(test::waitUntil([&] { return !recorder || !recorder->recorder().isRecording(); }, 10000));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->recorder().errorMessage(), QString());
    EXPECT_FALSE(recorder->recorder().successMessage().isEmpty());
    EXPECT_EQ(settings.hotKeyKeyCode(), K);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(counter.shows, shows);

    // A combination another client holds is refused as in use; the stored one stays.
    ASSERT_EQ(other.grab(keysymJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), 0);
    QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(recorder->recorder().isRecording());
    QTest::keyClick(keyTarget(panel), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(test::waitUntil([&] { return !recorder || !recorder->recorder().errorMessage().isEmpty(); }));
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->errorLabel()->text().contains(HotKeyError::inUse().errorDescription()))
        << recorder->errorLabel()->text().toStdString();
    EXPECT_TRUE(recorder->errorLabel()->isVisible());
    EXPECT_EQ(settings.hotKeyKeyCode(), K);
    EXPECT_EQ(settings.hotKeyModifiers(), controlOption);
    EXPECT_EQ(HotKeyManager::shared().currentKeyCode(), K);
    QTest::keyClick(keyTarget(panel), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !recorder || !recorder->recorder().isRecording(); }));
    ASSERT_TRUE(recorder);

    // Lock Now in Privacy locks the history and closes the panel.
    SettingsContainerView *container = shownSettings(panel);
    ASSERT_NE(container, nullptr);
    QTest::mouseClick(container->tab(SettingsCategory::privacy), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return shownTab<PrivacySettingsTab>(panel) != nullptr; }));
    ASSERT_FALSE(ClipboardHistoryAccessController::shared().isLocked());
    QTest::mouseClick(shownTab<PrivacySettingsTab>(panel)->lockNowButton(), Qt::LeftButton);
    EXPECT_TRUE(ClipboardHistoryAccessController::shared().isLocked());
    EXPECT_TRUE(test::waitUntil([&] { return !panel.isVisible(); }));

    panel.closePanel(true);
}
