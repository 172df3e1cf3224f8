/*
 * Runs X11Workspace against a live X server and checks how it names applications from window
 * properties, when it reports activations and how it gives a window the focus. Pretend
 * applications write their properties on one connection while the workspace and the pasteboard
 * share another, so a change made by one side reaches the other only through the server. Each
 * change ends in a round trip; the test then settles the shared connection or waits for an
 * observed value. Except in the last test no window manager is started, so the tests set
 * _NET_ACTIVE_WINDOW themselves.
 */
#include "platform/clipboard/X11Pasteboard.h"
#include "platform/workspace/X11Workspace.h"
#include "platform/x11/X11EventConnection.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace vanto;
using vanto::test::testDisplay;
using vanto::test::waitUntil;

namespace {

// Windows of pretend applications, made on a connection of their own.
class PretendApplications {
public:
    // The fixture holds one of these as a member, so this runs before SetUp: DISPLAY must already
    // name the test server by then.
    PretendApplications()
    {
        int screen = 0;
        m_connection = xcb_connect(nullptr, &screen);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // The setup hands out its screens only through an iterator, so it is stepped to the
        // default screen: number 0 takes the first root, number 1 the second.
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
    }
    // Closing the connection makes the server destroy the windows made on it, which is how a test
    // plays a program that quits.
    ~PretendApplications() { xcb_disconnect(m_connection); }

    // Makes a mapped window under the root. A `pid` of 0 or an empty `gtkApplicationId` leaves
    // that property out altogether, so the window looks like one of a program that never set it.
    xcb_window_t window(const QByteArray &instance, const QByteArray &className, quint32 pid,
                        const QByteArray &gtkApplicationId = {})
    {
        const xcb_window_t id = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // WM_CLASS holds two strings in one property, each closed by a NUL: "exedit" and "ExEdit"
        // give 6 + 1 + 6 + 1 = 14 bytes. The NUL after the class belongs to the value.
        const QByteArray wmClass = instance + '\0' + className + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        if (pid)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &pid);
        if (!gtkApplicationId.isEmpty())
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, atom("_GTK_APPLICATION_ID"),
                                atom("UTF8_STRING"), 8, gtkApplicationId.size(), gtkApplicationId.constData());
        // The requests so far may still sit in the client's buffer. The sync sends them and waits,
        // so a caller can use the id from another connection at once.
        xcb_map_window(m_connection, id);
        sync();
        return id;
    }

    // Renames a window that is already mapped, as a running program can; the new pair replaces the
    // old one whole.
    void setClass(xcb_window_t window, const QByteArray &instance, const QByteArray &className)
    {
        const QByteArray wmClass = instance + '\0' + className + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        sync();
    }

    // Unlike window(), this writes the property for 0 too.
    void setPid(xcb_window_t window, quint32 pid)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        sync();
    }

    // Only the window goes. A root property that names it, such as _NET_ACTIVE_WINDOW, keeps the
    // old id.
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
    }

    bool exists(xcb_window_t window)
    {
        // For an id that names no window the server sends an error in place of a reply, so a null
        // reply is the answer here. The id alone is tested: a new window that got the same id
        // would count as existing.
        auto reply = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        free(reply);
        return reply != nullptr;
    }

    // What a window manager does when a window becomes active.
    void setActive(xcb_window_t window)
    {
        // This only writes the property on the root. The input focus stays where it was, so
        // focus() does not follow it.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
        sync();
    }

    xcb_window_t focus()
    {
        auto reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        // The server may also answer 0 for no focus or 1 for the root under the pointer, so the
        // result is not always a window id.
        const xcb_window_t focus = reply ? reply->focus : 0;
        free(reply);
        return focus;
    }

    xcb_window_t root() const { return m_root; }

    // The window a window's _NET_SUPPORTING_WM_CHECK names; none when it names none or is gone.
    xcb_window_t checkWindowOf(xcb_window_t window)
    {
        // One 32-bit unit is asked for. A window without the property still gives a reply, but
        // with length 0, and a window that is gone gives none; the test for 4 bytes covers both
        // before the value is read.
        auto reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        const xcb_window_t named = reply && xcb_get_property_value_length(reply) == 4
            ? *static_cast<const xcb_window_t *>(xcb_get_property_value(reply))
            : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        return named;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 for only_if_exists lets the server create the atom, so the result does not depend
        // on whether another client has used the name before.
        auto reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        free(reply);
        return value;
    }
    // The server handles one client's requests in order, so once this reply is back every earlier
    // request on the connection has taken effect. Without it, a test could look for a change on
    // the other connection before the server has made it.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// One observer call, with the clipboard count read inside it. Reading the count later would lose
// the order of copy and switch.
struct Activation {
    RunningApplication application;
    qint64 changeCount = 0;
};

} // namespace

// `applications` is built with the fixture and outlives TearDown, so the workspace is gone before
// the windows it watched disappear.
class X11WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr);
        const QString applications = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("applications");
        QDir().mkpath(applications);
        QFile entry(QDir(applications).filePath("org.example.Editor.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // StartupWMClass ties the window class to this entry: a window of class "ExEdit" is
        // expected as "org.example.Editor", the file's name without its suffix, and shown as
        // "Example Editor".
        entry.write("[Desktop Entry]\nType=Application\nName=Example Editor\nExec=true\nStartupWMClass=ExEdit\n");
        // Closing writes out the buffered text, so the entry is whole on disk before the workspace
        // is given its folder.
        entry.close();

        // The pasteboard and the workspace must share this connection: only within one connection
        // do clipboard and activation events have a common order.
        connection = std::make_unique<X11EventConnection>();
        ASSERT_TRUE(connection->isValid());
        pasteboard = std::make_unique<X11Pasteboard>(connection.get());
        workspace = std::make_unique<X11Workspace>(
            connection.get(), std::make_unique<WorkspaceDesktopEntries>(QStringList{applications}));
        workspace->addActivationObserver([this](const RunningApplication &application) {
            // What the clipboard monitor does: it asks for the count at the activation.
            activations.push_back({application, pasteboard->changeCount()});
        });
    }

    void TearDown() override
    {
        // Both were given the connection as a plain pointer, so they go before it. This also runs
        // when an assertion ended SetUp early, and resetting an empty pointer does nothing.
        workspace.reset();
        pasteboard.reset();
        connection.reset();
    }

    // Lets the connection handle what the server sent so far.
    void settle() { pasteboard->changeCount(); }

    // Borrowed from testDisplay(); TearDown leaves it alone.
    vanto::test::XvfbServer *display = nullptr;
    std::unique_ptr<X11EventConnection> connection;
    std::unique_ptr<X11Pasteboard> pasteboard;
    std::unique_ptr<X11Workspace> workspace;
    std::vector<Activation> activations;
    PretendApplications applications;
};

TEST_F(X11WorkspaceTest, ActivationsCarryTheApplicationIdentity)
{
    // The two editor windows agree in class and process id, so they count as one application. The
    // other two differ in what they declare: one has a GTK id, one has no process id.
    const xcb_window_t editor = applications.window("exedit", "ExEdit", 4242);
    const xcb_window_t secondEditorWindow = applications.window("exedit", "ExEdit", 4242);
    const xcb_window_t gtk = applications.window("gtkapp", "Gtkapp", 4243, "org.example.GtkApp");
    const xcb_window_t plain = applications.window("thing", "Thing", 0);

    applications.setActive(editor);
    ASSERT_TRUE(waitUntil([&] { return activations.size() == 1; }));
    EXPECT_EQ(activations[0].application.bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(activations[0].application.localizedName, QStringLiteral("Example Editor"));
    EXPECT_EQ(activations[0].application.processIdentifier, 4242);
    EXPECT_EQ(activations[0].application.windowId, editor);

    // Another window of the same application is no activation.
    applications.setActive(secondEditorWindow);
    // Handling what has arrived gives a wrong second activation the chance to show. Without this
    // the count would be 1 simply because nothing had been read yet.
    settle();
    EXPECT_EQ(activations.size(), 1u);

    applications.setActive(gtk);
    settle();
    ASSERT_EQ(activations.size(), 2u);
    // The declared GTK id wins over the class as identifier. No entry was written for it, so the
    // name shown is the class.
    EXPECT_EQ(activations[1].application.bundleIdentifier, QStringLiteral("org.example.GtkApp"));
    EXPECT_EQ(activations[1].application.localizedName, QStringLiteral("Gtkapp"));

    applications.setActive(plain);
    settle();
    ASSERT_EQ(activations.size(), 3u);
    // With neither a GTK id nor a matching entry, the class itself serves as identifier, and not
    // the instance "thing".
    EXPECT_EQ(activations[2].application.bundleIdentifier, QStringLiteral("Thing"));
    // It names no process: the server tells which client made it (this one).
    EXPECT_EQ(activations[2].application.processIdentifier, qint64(getpid()));

    EXPECT_EQ(workspace->frontmostApplication(), activations[2].application);
    // The GTK window is no longer in front, so the lookup by process id has to reach beyond the
    // active window.
    auto byPid = workspace->runningApplication(4243);
    ASSERT_TRUE(byPid.has_value());
    EXPECT_EQ(byPid->bundleIdentifier, QStringLiteral("org.example.GtkApp"));
    EXPECT_EQ(byPid->windowId, gtk);
    EXPECT_FALSE(workspace->runningApplication(99999).has_value());
}

TEST_F(X11WorkspaceTest, ActivationsAndCopiesArriveInServerOrder)
{
    const xcb_window_t first = applications.window("exedit", "ExEdit", 5000);
    const xcb_window_t second = applications.window("other", "Other", 5001);
    applications.setActive(first);
    settle();
    const qint64 start = pasteboard->changeCount();
    // Drops the activation of `first`, so that index 0 below is the switch to `second`.
    activations.clear();

    // Copy, then switch, with nothing handled in between: the switch sees the copy.
    auto copy = display->copyWithXclip("copied in the editor");
    ASSERT_NE(copy, nullptr);
    applications.setActive(second);
    settle();
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].application.bundleIdentifier, QStringLiteral("Other"));
    // If the count was 3 at the start, the copy makes it 4 and the switch must record 4. A 3 would
    // mean the activation was reported ahead of the earlier copy.
    EXPECT_EQ(activations[0].changeCount, start + 1);

    // Switch, then copy: the switch comes before the copy.
    applications.setActive(first);
    auto later = display->copyWithXclip("copied later", "text/x-later");
    ASSERT_NE(later, nullptr);
    settle();
    ASSERT_EQ(activations.size(), 2u);
    // Both events were waiting when settle() ran. With a start of 3 the switch still records 4,
    // and only afterwards does the later copy bring the count to 5.
    EXPECT_EQ(activations[1].changeCount, start + 1);
    EXPECT_EQ(pasteboard->changeCount(), start + 2);
}

TEST_F(X11WorkspaceTest, AWindowThatIsGoneNamesNoApplicationEvenOnceItsIdIsAnotherClients)
{
    xcb_window_t gone = 0;
    {
        // A separate connection, closed at the end of this block, takes its window with it.
        PretendApplications quitter;
        gone = quitter.window("quitter", "Quitter", 0);
        ASSERT_TRUE(workspace->applicationForWindow(gone).has_value());
    }
    // The destructor does not wait for the server to notice the closed connection, so the window
    // may outlive it briefly.
    ASSERT_TRUE(waitUntil([&] { return !applications.exists(gone); }));
    // A window manager may still name it as active; the server hands its client's id range to
    // the next client that connects.
    PretendApplications next;
    // `next` makes no window, yet the old id can now fall in its range. Asking only which client
    // owns the id would then yield this very process, so the workspace must also find that the
    // window itself is gone.
    EXPECT_FALSE(workspace->applicationForWindow(gone).has_value());
}

TEST_F(X11WorkspaceTest, TheFrontWindowIsReadInFullOnlyWhenItsReadMayNoLongerHold)
{
    // Requests the workspace sends on its connection: the sequence numbers of two of ours
    // around it.
    xcb_connection_t *c = connection->connection();
    // XCB numbers the requests of a connection one after another, so two of these calls show how
    // many were sent between them. Each call is a request itself and counts too.
    auto sequence = [c] {
        const auto cookie = xcb_get_input_focus(c);
        free(xcb_get_input_focus_reply(c, cookie, nullptr));
        return cookie.sequence;
    };
    const xcb_window_t editor = applications.window("exedit", "ExEdit", 4242);
    // One step fills this and a later one destroys it, so the steps capture it by reference and
    // have to run in order.
    xcb_window_t other = 0;
    // An empty `pid` and `bundle` mean that no application may be reported. The limit of 5 marks
    // steps where an earlier full read must be reused; 99 merely leaves room for a full read.
    struct Step {
        const char *what;
        std::function<void()> change;
        std::optional<qint64> pid;
        std::optional<QString> bundle;
        // At most this many requests: the active window, and the process and the class and
        // declared ids the window names.
        unsigned maxRequests;
    } steps[] = {
        {"first read", [&] { applications.setActive(editor); }, 4242, QStringLiteral("org.example.Editor"), 99},
        {"still in front", [] {}, 4242, QStringLiteral("org.example.Editor"), 5},
        {"names another process", [&] { applications.setPid(editor, 4343); }, 4343, QStringLiteral("org.example.Editor"), 99},
        // LibreOffice names a new window "Soffice" until it knows the module it shows.
        {"renamed", [&] { applications.setClass(editor, "soffice", "Soffice"); }, 4343, QStringLiteral("Soffice"), 99},
        {"renamed again", [&] { applications.setClass(editor, "exedit", "ExEdit"); }, 4343,
         QStringLiteral("org.example.Editor"), 99},
        {"still in front after the renaming", [] {}, 4343, QStringLiteral("org.example.Editor"), 5},
        {"another window in front",
         [&] {
             other = applications.window("other", "Other", 5555);
             applications.setActive(other);
         },
         5555, QStringLiteral("Other"), 99},
        {"gone, still named active", [&] { applications.destroy(other); }, std::nullopt, std::nullopt, 99},
    };
    // The steps build on each other: the process id 4343, set in the third, still holds through
    // the renamings.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The change has already reached the server, so its events come in with this reply. No
        // event loop runs before the read below, which must notice the change all the same.
        const auto before = sequence();
        const std::optional<RunningApplication> front = workspace->frontmostApplication();
        // The second probe is taken off again: with 100 before and four requests by the workspace,
        // the probe gets 105, and 105 - 100 - 1 = 4.
        const unsigned requests = sequence() - before - 1;
        // Stops here on a mismatch, because the expected process id below is read without a check
        // of its own.
        ASSERT_EQ(front.has_value(), step.pid.has_value());
        if (front) {
            EXPECT_EQ(front->processIdentifier, *step.pid);
            EXPECT_EQ(front->bundleIdentifier, step.bundle);
        }
        EXPECT_LE(requests, step.maxRequests);
    }
}

TEST_F(X11WorkspaceTest, TheClipboardOwnerIsNamedByAWindowOfItsProcess)
{
    const qint64 before = pasteboard->changeCount();
    std::unique_ptr<QProcess> owner =
        display->startClient(qEnvironmentVariable("VANTO_OWNER_CLIENT"), {QStringLiteral("image/png=#64")});
    ASSERT_TRUE(owner);
    ASSERT_TRUE(owner->waitForReadyRead(30000));
    ASSERT_EQ(owner->readLine().trimmed(), "ready");
    // The line "ready" comes from the client's own output; the rising count shows that the new
    // owner has been seen on the shared connection as well.
    ASSERT_TRUE(waitUntil([&] { return pasteboard->changeCount() > before; }));

    // Its owner window is hidden and names nothing, and the process has no other window.
    EXPECT_FALSE(workspace->clipboardOwnerApplication().has_value());

    // A window of the same process names the application.
    const xcb_window_t painter = applications.window("painter", "Painter", quint32(owner->processId()));
    const std::optional<RunningApplication> application = workspace->clipboardOwnerApplication();
    ASSERT_TRUE(application.has_value());
    EXPECT_EQ(application->bundleIdentifier, QStringLiteral("Painter"));
    EXPECT_EQ(application->processIdentifier, owner->processId());
    EXPECT_EQ(application->windowId, painter);

    // Nobody owns the clipboard once it has gone.
    owner->kill();
    ASSERT_TRUE(test::waitForExit(*owner));
    EXPECT_TRUE(waitUntil([&] { return !workspace->clipboardOwnerApplication().has_value(); }));
}

TEST_F(X11WorkspaceTest, QtWindowOfThisProcessIsNamedByItsDesktopFile)
{
    // The name is set for the whole process, which is why it is cleared again at the end: later
    // tests may make Qt windows too.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Editor"));
    QWindow window;
    window.resize(50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The cast holds only under Qt's xcb platform, where winId() is the X window id.
    applications.setActive(xcb_window_t(window.winId()));
    ASSERT_TRUE(waitUntil([&] { return !activations.empty(); }));
    EXPECT_EQ(activations.back().application.bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(activations.back().application.localizedName, QStringLiteral("Example Editor"));
    EXPECT_EQ(activations.back().application.processIdentifier, qint64(getpid()));
    QGuiApplication::setDesktopFileName(QString());
}

TEST_F(X11WorkspaceTest, ActivatingWithoutWindowManagerFocusesTheWindow)
{
    const xcb_window_t target = applications.window("exedit", "ExEdit", 6000);
    auto application = workspace->runningApplication(6000);
    ASSERT_TRUE(application.has_value());
    ASSERT_TRUE(workspace->activate(*application));
    // The focus is read on the other connection, so the request may still be on its way when
    // activate() returns; hence the wait.
    EXPECT_TRUE(waitUntil([&] { return applications.focus() == target; }, 2000));
    RunningApplication unknown;
    // No window gives this process id and no window id is filled in, so there is nothing to focus
    // and activate() has to say so.
    unknown.processIdentifier = 99998;
    EXPECT_FALSE(workspace->activate(unknown));
}

TEST_F(X11WorkspaceTest, ActivationReadAlongWithOurOwnRequestsIsStillDelivered)
{
    const xcb_window_t target = applications.window("exedit", "ExEdit", 7000);
    applications.setActive(target);
    // This request's reply brings the activation event into the connection's queue, where the
    // socket no longer signals it.
    EXPECT_EQ(workspace->frontmostApplication()->processIdentifier, 7000);
    // The condition looks only at the vector. A settle() in it would handle the queued event
    // itself and hide that nothing else had delivered it.
    EXPECT_TRUE(waitUntil([&] { return activations.size() == 1; }, 2000));
}

// A window manager that dies leaves its check window named on the root, and that window gone.
// Nobody would answer an activation request: the workspace gives the focus itself.
TEST_F(X11WorkspaceTest, AfterTheWindowManagerDiedActivatingFocusesTheWindow)
{
    std::unique_ptr<QProcess> openbox = display->startClient(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitUntil(
        [&] {
            checkWindow = applications.checkWindowOf(applications.root());
            // A living window manager's check window names itself. The root's property alone would
            // not do, since it can be left over from one that has died.
            return checkWindow != XCB_WINDOW_NONE && applications.checkWindowOf(checkWindow) == checkWindow;
        },
        10000));
    // Killed rather than asked to quit, so that it cannot tidy up the property on the root.
    openbox->kill();
    ASSERT_TRUE(openbox->waitForFinished(10000));
    ASSERT_TRUE(waitUntil([&] { return !applications.exists(checkWindow); }));
    ASSERT_EQ(applications.checkWindowOf(applications.root()), checkWindow) << "still named on the root";

    // Made only now, so that the window manager never handled this window or gave it the focus.
    const xcb_window_t target = applications.window("exedit", "ExEdit", 6100);
    auto application = workspace->runningApplication(6100);
    ASSERT_TRUE(application.has_value());
    // Shows that the focus seen below comes from activate() and was not there before.
    ASSERT_NE(applications.focus(), target);
    ASSERT_TRUE(workspace->activate(*application));
    EXPECT_TRUE(waitUntil([&] { return applications.focus() == target; }, 5000));
}
