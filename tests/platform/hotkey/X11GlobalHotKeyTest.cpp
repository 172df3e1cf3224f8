#include "core/Services/HotKeyManager.h"
#include "platform/hotkey/X11GlobalHotKey.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <vector>

using namespace vanto;

namespace {

constexpr std::uint32_t V = 9;
constexpr std::uint32_t K = 40;
constexpr std::uint32_t controlShift = 0x1200;
constexpr std::uint32_t controlOption = 0x1800;

QByteArray displayName()
{
    return test::testDisplay()->display().toLocal8Bit();
}

void xdotool(const QStringList &arguments)
{
    ASSERT_EQ(test::testDisplay()->run("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// Another X client on the same display, holding grabs of its own.
class OtherClient {
public:
    OtherClient()
    {
        m_connection = xcb_connect(displayName().constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    xcb_keycode_t keycode(xcb_keysym_t keysym) const
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // Returns the X error code, 0 on success.
    int grab(xcb_keysym_t keysym, std::uint16_t mask) { return grabKeycode(keycode(keysym), mask); }
    int grabKeycode(xcb_keycode_t code, std::uint16_t mask)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection,
            xcb_grab_key_checked(m_connection, 1, m_root, mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int result = error ? error->error_code : 0;
        std::free(error);
        return result;
    }
    void ungrab(xcb_keysym_t keysym, std::uint16_t mask) { ungrabKeycode(keycode(keysym), mask); }
    void ungrabKeycode(xcb_keycode_t code, std::uint16_t mask)
    {
        xcb_ungrab_key(m_connection, code, m_root, mask);
        // A round trip, so that the server has done it before anyone else asks.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Counts the key presses delivered to this client so far.
    int pressesReceived()
    {
        readEvents();
        return m_presses;
    }
    struct Press {
        xcb_keycode_t keycode;
        std::uint16_t state;
    };
    // The presses of keys other than modifiers, in the order they came.
    std::vector<Press> keysReceived()
    {
        readEvents();
        return m_keys;
    }
    // How often a grab took the keyboard from this client's focused window so far.
    int focusTakenByGrabs()
    {
        readEvents();
        return m_focusTakenByGrabs;
    }
    // Maps a window of this client that takes the keyboard focus and listens to its keys, as an
    // application's text field does; one that names this process stands for the program's own.
    void focusWindowOfItsOwn(bool namesThisProcess = false)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t events =
            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        if (namesThisProcess) {
            xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, 11, "_NET_WM_PID"), nullptr);
            const std::uint32_t pid = std::uint32_t(getpid());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            std::free(atom);
        }
        xcb_map_window(m_connection, window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Types the keys through XTest, as the program types a paste key: the modifiers pressed
    // around the last key, then a round trip.
    void typeThroughXTest(const std::vector<xcb_keysym_t> &keysyms)
    {
        for (xcb_keysym_t keysym : keysyms)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Whether another client could take the keyboard now.
    bool keyboardIsFree()
    {
        xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
            m_connection,
            xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (free) {
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        }
        return free;
    }
    std::uint16_t modifierState()
    {
        xcb_query_pointer_reply_t *reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

private:
    void readEvents()
    {
        // A round trip: whatever the server sent before its reply is here.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                ++m_presses;
                const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
                if (!isModifier(press->detail))
                    m_keys.push_back({press->detail, press->state});
            }
            else if (type == XCB_FOCUS_OUT && reinterpret_cast<xcb_focus_out_event_t *>(event)->mode == XCB_NOTIFY_MODE_GRAB)
                ++m_focusTakenByGrabs;
            std::free(event);
        }
    }

    bool isModifier(xcb_keycode_t code) const
    {
        for (xcb_keysym_t keysym : {0xffe1u, 0xffe2u, 0xffe3u, 0xffe4u, 0xffe9u, 0xffeau, 0xffebu, 0xffecu}) {
            if (keycode(keysym) == code)
                return true;
        }
        return false;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    std::vector<Press> m_keys;
    int m_presses = 0;
    int m_focusTakenByGrabs = 0;
};

constexpr xcb_keysym_t keysymV = 'v';
constexpr xcb_keysym_t keysymK = 'k';

struct X11GlobalHotKeyTest : ::testing::Test {
    void SetUp() override { ASSERT_NE(test::testDisplay(), nullptr); }
    // A failed test must not leave a lock key on for the next one.
    void TearDown() override
    {
        if (other.modifierState() & XCB_MOD_MASK_2)
            test::testDisplay()->run("xdotool", {"key", "Num_Lock"});
        if (other.modifierState() & XCB_MOD_MASK_LOCK)
            test::testDisplay()->run("xdotool", {"key", "Caps_Lock"});
    }

    X11GlobalHotKey service{displayName().constData()};
    HotKeyManager manager{service};
    OtherClient other;
    int presses = 0;

    // As the program does with a press that opens nothing, the keyboard is let go at once.
    void countPresses()
    {
        manager.onHotKeyPressed = [this] {
            ++presses;
            X11GlobalHotKey::releaseKeyboard();
        };
    }
    bool pressAndWait(const QString &keys, int expected)
    {
        [&] { xdotool({"key", keys}); }();
        return test::waitUntil([&] { return presses == expected; });
    }
};

} // namespace

TEST_F(X11GlobalHotKeyTest, DefaultShortcutFiresWhateverTheLockKeys)
{
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    countPresses();

    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 1));

    // Other combinations of the same key are not ours; the next real press proves they were seen.
    xdotool({"key", "ctrl+v"});
    xdotool({"key", "shift+v"});
    xdotool({"key", "ctrl+alt+shift+v"});
    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 2));
    EXPECT_FALSE(test::waitUntil([&] { return presses > 2; }, 300));

    for (const char *lock : {"Num_Lock", "Caps_Lock"}) {
        const std::uint16_t before = other.modifierState();
        xdotool({"key", lock});
        ASSERT_TRUE(test::waitUntil([&] { return other.modifierState() != before; })) << lock << " did not lock";
        ASSERT_TRUE(pressAndWait("ctrl+shift+v", presses + 1)) << lock;
        xdotool({"key", lock});
        ASSERT_TRUE(test::waitUntil([&] { return other.modifierState() == before; }));
    }
}

// Every XTest client (xdotool among them) makes the server announce a keyboard mapping; an
// unchanged mapping used to release and take the grabs again, and a press in between was lost.
// A key that really moved takes its grab along.
TEST_F(X11GlobalHotKeyTest, TheGrabFollowsAMovedKeyAndSurvivesUnchangedMappings)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    countPresses();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(pressAndWait("ctrl+shift+v", i)) << i;

    const xcb_keycode_t original = other.keycode(keysymV);
    const xcb_keycode_t spare = 200;
    const std::uint16_t mask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    const auto xmodmap = [](const QString &expression) {
        return test::testDisplay()->run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), expression});
    };
    // The new mapping reaches our connection some time after xmodmap returns: a press before
    // that goes nowhere, so press until one arrives.
    const auto pressUntilSeen = [&](int expected) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            xdotool({"key", "ctrl+shift+v"});
            if (test::waitUntil([&] { return presses == expected; }, 500))
                return true;
        }
        return false;
    };
    ASSERT_EQ(xmodmap(QStringLiteral("keycode %1 = v V").arg(spare)), 0);
    ASSERT_EQ(xmodmap(QStringLiteral("keycode %1 = NoSymbol").arg(original)), 0);
    EXPECT_TRUE(pressUntilSeen(6));
    EXPECT_EQ(other.grabKeycode(spare, mask), 10) << "held by us on the new key";
    EXPECT_EQ(other.grabKeycode(original, mask), 0) << "the old key was let go";
    other.ungrabKeycode(original, mask);

    ASSERT_EQ(xmodmap(QStringLiteral("keycode %1 = v V").arg(original)), 0);
    ASSERT_EQ(xmodmap(QStringLiteral("keycode %1 = NoSymbol").arg(spare)), 0);
    EXPECT_TRUE(pressUntilSeen(7));
}

TEST_F(X11GlobalHotKeyTest, HoldingTheShortcutCountsOnce)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    countPresses();
    xdotool({"keydown", "ctrl+shift+v"});
    // Held past the server's auto-repeat delay, it still counts once.
    ASSERT_TRUE(test::waitUntil([&] { return presses >= 1; }));
    EXPECT_FALSE(test::waitUntil([&] { return presses > 1; }, 1200));
    xdotool({"keyup", "ctrl+shift+v"});
    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 2));
    EXPECT_FALSE(test::waitUntil([&] { return presses > 2; }, 300));
}

// The server repeats a held key with a release and a press, both to us through the grab, and
// each repeated press takes the keyboard from the focused window again: a panel the shortcut just
// opened lost it and closed. A held shortcut counts once and leaves the keyboard where it was.
TEST_F(X11GlobalHotKeyTest, HoldingTheShortcutOverAFocusedWindowCountsOnceAndLeavesItTheKeyboard)
{
    // A short repeat delay, so that many repeats come while the test waits for them.
    struct FastRepeat {
        FastRepeat() { ok = test::testDisplay()->run("xset", {"r", "rate", "30", "50"}) == 0; }
        ~FastRepeat() { test::testDisplay()->run("xset", {"r", "rate", "660", "25"}); }
        bool ok = false;
    } fastRepeat;
    ASSERT_TRUE(fastRepeat.ok);
    other.focusWindowOfItsOwn();
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    countPresses();
    xdotool({"keydown", "ctrl+shift+v"});
    ASSERT_TRUE(test::waitUntil([&] { return presses >= 1; }));
    // Once the keyboard is let go after the press, a grab takes it only from a window that has
    // it: the press and four repeats each took it, and it came back after each.
    EXPECT_TRUE(test::waitUntil([&] { return other.focusTakenByGrabs() >= 5; })) << other.focusTakenByGrabs();
    xdotool({"keyup", "v", "shift", "ctrl"});
    EXPECT_EQ(presses, 1);
    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 2));
}

// Keys typed between the press and the moment the window it opens has the focus were the
// application's in front; they wait for the keyboard to be let go, then reach the window that has
// the focus, in order and with the modifiers they were typed with.
TEST_F(X11GlobalHotKeyTest, KeysTypedWhileThePressHoldsTheKeyboardComeAfterItInOrder)
{
    other.focusWindowOfItsOwn();
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    manager.onHotKeyPressed = [this] { ++presses; };
    const auto keysym = [&](const OtherClient::Press &press) -> xcb_keysym_t {
        for (xcb_keysym_t candidate : {xcb_keysym_t('a'), xcb_keysym_t('b'), xcb_keysym_t('1'), xcb_keysym_t('c'), 0xff53u})
            if (other.keycode(candidate) == press.keycode)
                return candidate;
        return 0;
    };

    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 1));
    EXPECT_TRUE(X11GlobalHotKey::holdsKeyboard());
    // Control+1 with Control let go before the keyboard is.
    xdotool({"key", "a", "Right", "b", "ctrl+1"});
    EXPECT_TRUE(other.keysReceived().empty()) << "the window in front had a key while the keyboard was held";
    X11GlobalHotKey::releaseKeyboard();
    EXPECT_FALSE(X11GlobalHotKey::holdsKeyboard());
    ASSERT_TRUE(test::waitUntil([&] { return other.keysReceived().size() >= 4; }));
    const std::vector<OtherClient::Press> keys = other.keysReceived();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keysym(keys[0]), xcb_keysym_t('a'));
    EXPECT_EQ(keysym(keys[1]), 0xff53u);
    EXPECT_EQ(keysym(keys[2]), xcb_keysym_t('b'));
    EXPECT_EQ(keysym(keys[3]), xcb_keysym_t('1'));
    EXPECT_EQ(keys[0].state & XCB_MOD_MASK_CONTROL, 0);
    EXPECT_EQ(keys[3].state & XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL);
    EXPECT_EQ(other.modifierState() & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT), 0) << "no modifier left down";

    // Let go of by nobody, the keyboard comes back by itself.
    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 2));
    xdotool({"key", "c"});
    ASSERT_TRUE(test::waitUntil([&] { return other.keysReceived().size() == 5; },
                                X11GlobalHotKey::heldKeyboardLimitMs + 10000));
    EXPECT_EQ(keysym(other.keysReceived().back()), xcb_keysym_t('c'));
    EXPECT_FALSE(X11GlobalHotKey::holdsKeyboard());
}

// On the German layout AltGr+Q is "@": typed while the keyboard is held, it reaches the
// program's own window as the event it was (keycode and state, level three included), and a
// modifier held when the keyboard is let go changes none of the held keys.
TEST_F(X11GlobalHotKeyTest, HeldKeysReachOurWindowAsTypedWhateverIsHeldAtTheRelease)
{
    struct GermanLayout {
        GermanLayout() { ok = test::testDisplay()->run("setxkbmap", {"de"}) == 0; }
        ~GermanLayout() { test::testDisplay()->run("setxkbmap", {"us"}); }
        bool ok = false;
    } german;
    ASSERT_TRUE(german.ok);
    other.focusWindowOfItsOwn(true);
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    manager.onHotKeyPressed = [this] { ++presses; };
    const xcb_keycode_t q = other.keycode('q');
    const xcb_keycode_t a = other.keycode('a');
    ASSERT_NE(q, 0);
    const std::uint16_t locks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

    const struct {
        const char *heldAtRelease; // nothing when empty
    } cases[] = {{""}, {"shift"}, {"ctrl"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heldAtRelease);
        const std::size_t before = other.keysReceived().size();
        ASSERT_TRUE(pressAndWait("ctrl+shift+v", presses + 1));
        ASSERT_TRUE(X11GlobalHotKey::holdsKeyboard());
        xdotool({"key", "ISO_Level3_Shift+q", "a"});
        if (*c.heldAtRelease)
            xdotool({"keydown", c.heldAtRelease});
        EXPECT_EQ(other.keysReceived().size(), before) << "a key reached the window while the keyboard was held";
        X11GlobalHotKey::releaseKeyboard();
        ASSERT_TRUE(test::waitUntil([&] { return other.keysReceived().size() >= before + 2; }));
        if (*c.heldAtRelease)
            xdotool({"keyup", c.heldAtRelease});
        const std::vector<OtherClient::Press> keys = other.keysReceived();
        ASSERT_EQ(keys.size(), before + 2);
        EXPECT_EQ(keys[before].keycode, q);
        // AltGr (the third level) alone, exactly as typed.
        EXPECT_EQ(keys[before].state & ~locks, XCB_MOD_MASK_5);
        EXPECT_EQ(keys[before + 1].keycode, a);
        EXPECT_EQ(keys[before + 1].state & ~locks, 0);
    }
}

// The program types a terminal's paste key, Control+Shift+V, which is also its default
// shortcut: its own keys reach the window in front and never its shortcut, whatever the two are.
TEST_F(X11GlobalHotKeyTest, OurOwnKeysPassTheShortcutBy)
{
    other.focusWindowOfItsOwn();
    const struct {
        const char *name;
        std::uint32_t modifiers;
        std::vector<xcb_keysym_t> keys;
    } cases[] = {
        {"ctrl+shift+v", controlShift, {0xffe3 /* Control_L */, 0xffe1 /* Shift_L */, keysymV}},
        {"ctrl+v", 0x1000, {0xffe3, keysymV}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(manager.registerHotKey(V, c.modifiers));
        countPresses();
        const int pressesBefore = presses;
        const std::size_t before = other.keysReceived().size();
        service.typeOwnKeys([&] { other.typeThroughXTest(c.keys); });
        const std::vector<OtherClient::Press> keys = other.keysReceived();
        ASSERT_EQ(keys.size(), before + 1) << "the window in front did not get the key";
        EXPECT_EQ(keys.back().keycode, other.keycode(keysymV));
        // The shortcut still works, and the press it counts is this one alone.
        ASSERT_TRUE(pressAndWait(c.name, pressesBefore + 1));
        EXPECT_FALSE(test::waitUntil([&] { return presses > pressesBefore + 1; }, 300));
        manager.unregister();
    }
}

// However long the main thread is busy, the keyboard is the desktop's again within the limit,
// and the key held meanwhile reaches the window in front then.
TEST_F(X11GlobalHotKeyTest, TheKeyboardComesBackWithinTheLimitWhileTheMainThreadIsBlocked)
{
    other.focusWindowOfItsOwn();
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    manager.onHotKeyPressed = [this] { ++presses; };
    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 1));
    ASSERT_TRUE(X11GlobalHotKey::holdsKeyboard());
    const auto heldSince = std::chrono::steady_clock::now();
    xdotool({"key", "c"});

    // Blocked for 10 s: no event of this thread's is read meanwhile.
    const auto blockedUntil = heldSince + std::chrono::seconds(10);
    std::optional<std::chrono::steady_clock::duration> freeAfter;
    while (std::chrono::steady_clock::now() < blockedUntil) {
        if (!freeAfter && other.keyboardIsFree())
            freeAfter = std::chrono::steady_clock::now() - heldSince;
        if (freeAfter && !other.keysReceived().empty())
            break;
    }
    ASSERT_TRUE(freeAfter.has_value()) << "the keyboard was held as long as the main thread was blocked";
    EXPECT_LT(*freeAfter, std::chrono::milliseconds(X11GlobalHotKey::heldKeyboardLimitMs + 2000));
    ASSERT_EQ(other.keysReceived().size(), 1u);
    EXPECT_EQ(other.keysReceived().front().keycode, other.keycode('c'));
    EXPECT_FALSE(X11GlobalHotKey::holdsKeyboard());
    // Once the thread reads again, nothing comes twice.
    xdotool({"key", "d"});
    ASSERT_TRUE(test::waitUntil([&] { return other.keysReceived().size() >= 2; }));
    EXPECT_FALSE(test::waitUntil([&] { return other.keysReceived().size() > 2; }, 300));
    EXPECT_EQ(other.keysReceived().back().keycode, other.keycode('d'));
}

// On a loaded machine the main thread may read the press only after the shortcut is let go, and
// the server ended the shortcut's grab at its release: keys typed with the shortcut reached the
// window in front. One xdotool call types them while this thread serves no event.
TEST_F(X11GlobalHotKeyTest, KeysTypedWithTheShortcutAreHeldWhileTheMainThreadIsBlocked)
{
    other.focusWindowOfItsOwn();
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    manager.onHotKeyPressed = [this] { ++presses; };
    QProcess typing;
    typing.setProcessEnvironment(test::testDisplay()->environment());
    typing.start(QStringLiteral("xdotool"), {"key", "ctrl+shift+v", "a", "b"});
    ASSERT_TRUE(typing.waitForFinished(10000));
    ASSERT_EQ(typing.exitCode(), 0);
    const auto blockedSince = std::chrono::steady_clock::now();
    // Still blocked: the hold is taken without this thread.
    while (!X11GlobalHotKey::holdsKeyboard()
           && std::chrono::steady_clock::now() < blockedSince + std::chrono::seconds(10)) {
    }
    EXPECT_TRUE(X11GlobalHotKey::holdsKeyboard()) << "nothing held the keys while the main thread was blocked";
    EXPECT_TRUE(other.keysReceived().empty()) << "a key typed with the shortcut reached the window in front";
    // The keys typed after it are ours until the keyboard is let go.
    ASSERT_TRUE(test::waitUntil([&] { return presses == 1; }));
    X11GlobalHotKey::releaseKeyboard();
    ASSERT_TRUE(test::waitUntil([&] { return other.keysReceived().size() >= 2; }));
    EXPECT_FALSE(test::waitUntil([&] { return other.keysReceived().size() > 2 || presses > 1; }, 300));
    const std::vector<OtherClient::Press> keys = other.keysReceived();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keycode, other.keycode('a'));
    EXPECT_EQ(keys[1].keycode, other.keycode('b'));
    EXPECT_EQ(presses, 1);
}

TEST_F(X11GlobalHotKeyTest, OptionAndCommandMapToAltAndSuper)
{
    ASSERT_TRUE(manager.registerHotKey(K, 0x900));
    countPresses();
    ASSERT_TRUE(pressAndWait("alt+super+k", 1));
    xdotool({"key", "alt+k"});
    xdotool({"key", "ctrl+alt+super+k"});
    ASSERT_TRUE(pressAndWait("super+alt+k", 2));
    EXPECT_FALSE(test::waitUntil([&] { return presses > 2; }, 300));
}

TEST_F(X11GlobalHotKeyTest, CombinationHeldByAnotherClientIsInUse)
{
    ASSERT_EQ(other.grab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), 0);
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    countPresses();

    const HotKeyResult check = manager.checkCanRegister(K, controlOption);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), HotKeyError::inUse());
    EXPECT_EQ(manager.currentKeyCode(), V);
    EXPECT_EQ(manager.currentModifiers(), controlShift);
    ASSERT_TRUE(pressAndWait("ctrl+shift+v", 1)) << "the previous shortcut works after the check";

    // Our refused attempt left the other client's grab alone.
    const int before = other.pressesReceived();
    xdotool({"key", "ctrl+alt+k"});
    EXPECT_TRUE(test::waitUntil([&] { return other.pressesReceived() > before; }));

    const HotKeyResult taken = manager.registerHotKey(K, controlOption);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), HotKeyError::inUse());
    EXPECT_FALSE(manager.currentKeyCode());
    // And our variants of it were all released: the other client can take them.
    EXPECT_EQ(other.grab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2), 0);

    // Once the other client lets go, it can be had.
    other.ungrab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    other.ungrab(keysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2);
    EXPECT_TRUE(manager.checkCanRegister(K, controlOption));
    EXPECT_TRUE(manager.registerHotKey(K, controlOption));
}

TEST_F(X11GlobalHotKeyTest, UnregisterReleasesEveryVariant)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    const std::uint16_t mask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    EXPECT_EQ(other.grab(keysymV, mask), 10) << "held by us: BadAccess";
    manager.unregister();
    for (int lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
        EXPECT_EQ(other.grab(keysymV, std::uint16_t(mask | lock)), 0) << lock;
}

TEST_F(X11GlobalHotKeyTest, KeysWithoutAnXKeyAndMissingDisplaysFail)
{
    const HotKeyResult unknown = manager.registerHotKey(10, controlShift);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), HotKeyError::registrationFailed(GlobalHotKey::statusUnknownKey));

    // A display whose socket cannot exist: no display number is assumed to be free.
    QTemporaryDir emptyFolder;
    const QByteArray socket = (emptyFolder.path() + QStringLiteral("/X0")).toLocal8Bit();
    X11GlobalHotKey nowhere(socket.constData());
    HotKeyManager unreachable(nowhere);
    const HotKeyResult result = unreachable.registerHotKey(V, controlShift);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HotKeyError::registrationFailed(GlobalHotKey::statusNoDisplay));
}

TEST(X11GlobalHotKeyTable, CoversEveryLabelledKey)
{
    for (std::uint32_t code : {0u, 9u, 36u, 49u, 50u, 96u, 122u, 109u, 48u, 53u, 123u, 126u, 103u, 111u})
        EXPECT_NE(X11GlobalHotKey::keysymForKeyCode(code), 0u) << code;
    EXPECT_EQ(X11GlobalHotKey::keysymForKeyCode(9), std::uint32_t('v'));
    EXPECT_EQ(X11GlobalHotKey::keysymForKeyCode(36), 0xff0du);
    EXPECT_EQ(X11GlobalHotKey::keysymForKeyCode(10), 0u);
    EXPECT_EQ(X11GlobalHotKey::keysymForKeyCode(200), 0u);
}
