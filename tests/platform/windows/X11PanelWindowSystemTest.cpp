#include "platform/windows/X11PanelWindowSystem.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

xcb_atom_t internedAtom(xcb_connection_t *c, const std::string &name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::set<std::string> wmStates(xcb_connection_t *c, xcb_window_t window)
{
    std::set<std::string> names;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, internedAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!reply)
        return names;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
        xcb_get_atom_name_reply_t *name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
        if (name)
            names.insert(std::string(xcb_get_atom_name_name(name), std::size_t(xcb_get_atom_name_name_length(name))));
        std::free(name);
    }
    std::free(reply);
    return names;
}

xcb_window_t checkWindowOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, internedAtom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        &error);
    std::free(error);
    const xcb_window_t named = reply && xcb_get_property_value_length(reply) == 4
        ? *static_cast<const xcb_window_t *>(xcb_get_property_value(reply))
        : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return named;
}

bool windowExists(xcb_connection_t *c, xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
    std::free(error);
    std::free(reply);
    return reply != nullptr;
}

xcb_window_t focusOf(xcb_connection_t *c)
{
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    return window;
}

// Another client holding the server, as a window manager does while it takes a new window in,
// until released or until it gives up waiting.
class ServerHolder {
public:
    ServerHolder()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        xcb_grab_server(m_connection);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            m_gaveUp = !m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_release; });
            xcb_ungrab_server(m_connection);
            xcb_flush(m_connection);
        });
    }
    ~ServerHolder()
    {
        release();
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    bool isValid() const { return !xcb_connection_has_error(m_connection); }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_release = true;
        m_released.notify_all();
    }
    // Whether it let go only because nobody released it in time.
    bool gaveUp()
    {
        release();
        if (m_thread.joinable())
            m_thread.join();
        return m_gaveUp;
    }

private:
    xcb_connection_t *m_connection;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    bool m_gaveUp = false;
};

} // namespace

// Taking the keyboard right after the map asks the server nothing: the answer would wait for
// the window manager, which holds the server while it takes the window in.
TEST(X11PanelWindowSystemTest, TakingTheKeyboardAfterTheMapDoesNotWaitForAServerGrab)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    X11PanelWindowSystem windowSystem;
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(200, 100);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        windowSystem.preparePanel(window);
        window.show();
        bool gaveUp = false;
        {
            ServerHolder holder;
            ASSERT_TRUE(holder.isValid());
            windowSystem.takeKeyboard(window, 0);
            gaveUp = holder.gaveUp();
        }
        EXPECT_FALSE(gaveUp);
        // The states set before the map stay beside Qt's own.
        xcb_connection_t *observer = xcb_connect(nullptr, nullptr);
        const std::set<std::string> states = wmStates(observer, xcb_window_t(window.winId()));
        for (const char *state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            EXPECT_EQ(states.count(state), 1u) << state;
        // Without a window manager the focus is set directly.
        EXPECT_TRUE(test::waitUntil([&] {
            xcb_get_input_focus_reply_t *focus =
                xcb_get_input_focus_reply(observer, xcb_get_input_focus(observer), nullptr);
            const bool focused = focus && focus->focus == xcb_window_t(window.winId());
            std::free(focus);
            return focused;
        }));
        xcb_disconnect(observer);
        window.hide();
    }
}

// A window manager that dies leaves its check window named on the root. That window is gone, so
// nobody would answer an activation request: the panel takes the focus itself.
TEST(X11PanelWindowSystemTest, AfterTheWindowManagerDiedThePanelTakesTheKeyboardItself)
{
    test::XvfbServer *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    xcb_connection_t *observer = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(observer)).data->root;
    X11PanelWindowSystem windowSystem;
    QLineEdit window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(200, 40);
    // Opened once while the window manager runs, so that its check window is the one remembered.
    std::unique_ptr<QProcess> openbox = display->startClient(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // openbox names its check window on the root and on the window itself, one after the other.
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            checkWindow = checkWindowOf(observer, root);
            return checkWindow != XCB_WINDOW_NONE && checkWindowOf(observer, checkWindow) == checkWindow;
        },
        10000));
    windowSystem.preparePanel(window);
    window.show();
    windowSystem.takeKeyboard(window, 0);
    window.hide();

    openbox->kill();
    ASSERT_TRUE(openbox->waitForFinished(10000));
    ASSERT_TRUE(test::waitUntil([&] { return !windowExists(observer, checkWindow); }));
    ASSERT_EQ(checkWindowOf(observer, root), checkWindow) << "still named on the root";

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        window.clear();
        windowSystem.preparePanel(window);
        window.show();
        windowSystem.takeKeyboard(window, 0);
        ASSERT_TRUE(test::waitUntil([&] { return focusOf(observer) == xcb_window_t(window.winId()); }));
        ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("ok")}), 0);
        EXPECT_TRUE(test::waitUntil([&] { return window.text() == QStringLiteral("ok"); })) << window.text().toStdString();
        window.hide();
    }
    xcb_disconnect(observer);
}

// Without a window manager nobody hands the keyboard on when the panel hides: the window that
// had it gets it back, unless it went meanwhile.
TEST(X11PanelWindowSystemTest, WithoutAWindowManagerTheKeyboardGoesBackWhereItWas)
{
    test::XvfbServer *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    xcb_connection_t *editor = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(editor)).data->root;
    X11PanelWindowSystem windowSystem;
    QLineEdit window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(200, 40);
    for (const bool editorGoes : {false, true}) {
        SCOPED_TRACE(editorGoes ? "the editor went" : "the editor stays");
        const xcb_window_t target = xcb_generate_id(editor);
        xcb_create_window(editor, XCB_COPY_FROM_PARENT, target, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(editor, target);
        xcb_set_input_focus(editor, XCB_INPUT_FOCUS_PARENT, target, XCB_CURRENT_TIME);
        ASSERT_TRUE(test::waitUntil([&] { return focusOf(editor) == target; }));

        windowSystem.preparePanel(window);
        window.show();
        windowSystem.takeKeyboard(window, 0);
        ASSERT_TRUE(test::waitUntil([&] { return focusOf(editor) == xcb_window_t(window.winId()); }));
        if (editorGoes) {
            xcb_destroy_window(editor, target);
            std::free(xcb_get_input_focus_reply(editor, xcb_get_input_focus(editor), nullptr));
        }
        windowSystem.returnKeyboard(window);
        window.hide();
        if (editorGoes) {
            // Nothing to give it to: the server's own rule applies, and no error reaches us.
            EXPECT_TRUE(test::waitUntil([&] { return focusOf(editor) != xcb_window_t(window.winId()); }));
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return focusOf(editor) == target; }));
            xcb_destroy_window(editor, target);
        }
    }
    xcb_disconnect(editor);
}
