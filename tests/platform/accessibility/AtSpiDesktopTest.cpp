/*
 * Starts real programs with text inputs (zenity, Qt, GTK 4, a terminal) on an X display with a
 * private session bus, and checks that the accessibility lookup finds their carets. A test brings
 * up the buses, hands their environment to the program, builds the table on the bus connection,
 * and runs a locator over that table. The outcome's bounds count y upwards from the bottom of the
 * screen, so they are flipped before being compared with what the X server says of the window.
 * Programs join the accessibility bus in their own time, so nearly every step is polled with a
 * limit. Several tests also grab the keyboard as a shortcut would, because that briefly takes the
 * focus from the input.
 */
#include "core/Services/FocusedInputLocator.h"
#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/FocusedInputLog.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "tests/support/AccessibilityTestBus.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace vanto;

namespace {

using Outcome = FocusedInputLocator::Outcome;
using Failure = FocusedInputLocator::Failure;

// Describes a desktop of one screen with its origin at 0,0; further screens are left out. It needs
// a running QGuiApplication with a primary screen.
FocusedInputDesktop currentDesktop()
{
    const QRectF primary(QPointF(0, 0), QSizeF(QGuiApplication::primaryScreen()->size()));
    return {primary, {primary}};
}

// Turns the callback lookup into a blocking call: it waits until the callback has filled
// `outcome`, and returns nullopt if the wait gives up first.
std::optional<Outcome> lookUp(FocusedInputLocator &locator, qint64 pid, double *seconds = nullptr)
{
    std::optional<Outcome> outcome;
    QElapsedTimer timer;
    timer.start();
    // Declared after `outcome`, so it is destroyed before the variable its callback writes to.
    auto lookup = locator.locate(pid, currentDesktop(), [&](const Outcome &o) { outcome = o; });
    test::waitUntil([&] { return outcome.has_value(); });
    // Milliseconds to seconds, 250 becoming 0.25; the time includes the polling of the wait, not
    // just the lookup.
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return outcome;
}

// Back to X's coordinates (y down).
QRectF inX(const QRectF &bounds)
{
    // The bounds' y is the lower edge counted from the bottom, while X wants the upper edge
    // counted from the top. On a screen 1080 high, y 700 with height 20 gives 1080 - 700 - 20 =
    // 360.
    const double screenHeight = currentDesktop().primaryFrame.height();
    return QRectF(bounds.x(), screenHeight - bounds.y() - bounds.height(), bounds.width(), bounds.height());
}

// A zenity entry holding typed text on the test's desktop.
struct ZenityEntry {
    QProcess process;
    std::optional<QRect> window;

    // Returns false if the program does not start, shows no window within 20 seconds, or the
    // typing fails.
    bool start(test::XvfbServer &display, const test::AccessibilityTestBus &bus)
    {
        process.setProcessEnvironment(bus.environment());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
        // The order of the conditions matters: xdotool types into whatever has the focus, so the
        // window must be visible before the keys are sent.
        return process.waitForStarted()
            && test::waitUntil([&] { return (window = display.visibleWindowOf(process.processId())).has_value(); }, 20000)
            && display.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("hello")}) == 0;
    }
    // Also runs after a failed start, when there is no process and both calls do nothing. The wait
    // keeps the process from outliving its QProcess.
    ~ZenityEntry()
    {
        process.kill();
        process.waitForFinished();
    }
};

// Messages of the lookup's log, handed to a test's function as they come, on any thread.
class LookupLog {
public:
    // Only one may be alive at a time, as the state is static: a second would get `handle` itself
    // as the previous handler, and a message of another category would then call it without end.
    explicit LookupLog(std::function<void(const QString &)> onMessage)
    {
        std::lock_guard lock(s_mutex);
        // Set before the handler is installed, so the first message already finds its function.
        s_onMessage = std::move(onMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("vanto.focusedinput.debug=true"));
        s_previous = qInstallMessageHandler(&LookupLog::handle);
    }
    ~LookupLog()
    {
        // The handler goes first, so new messages no longer arrive here. Taking the mutex
        // afterwards waits for a call still running on another thread, which matters because the
        // function refers to the test's local variables.
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
        std::lock_guard lock(s_mutex);
        s_onMessage = nullptr;
    }

private:
    // Messages of the lookup's category are swallowed here, and those of other categories go on to
    // the handler that was installed before.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("vanto.focusedinput")) {
            // Held while the test's function runs, so that function must not log in this category
            // itself: the mutex is not recursive and the thread would block on itself.
            std::lock_guard lock(s_mutex);
            if (s_onMessage)
                s_onMessage(message);
        } else if (s_previous) {
            s_previous(type, context, message);
        }
    }
    // Static because Qt takes a plain function pointer as its message handler, with no room for an
    // object.
    static inline std::mutex s_mutex;
    static inline std::function<void(const QString &)> s_onMessage;
    static inline QtMessageHandler s_previous = nullptr;
};

// The private session bus with the accessibility bus on it.
void startWithAccessibilityBus(test::AccessibilityTestBus &bus)
{
    // A failed ASSERT returns only from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    QString error;
    ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
    ASSERT_TRUE(bus.startAccessibilityBus(&error)) << qPrintable(error);
}

} // namespace

// Looks up the caret of a GTK dialog with no grab involved: type into the entry, ask until there
// is a geometry, then compare it with the window's place on the X server.
TEST(AtSpiDesktop, LocatesTheCaretOfATypedZenityEntry)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    ASSERT_NO_FATAL_FAILURE(startWithAccessibilityBus(bus));

    QProcess zenity;
    zenity.setProcessEnvironment(bus.environment());
    zenity.setStandardOutputFile(QProcess::nullDevice());
    zenity.setStandardErrorFile(QProcess::nullDevice());
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
    ASSERT_TRUE(zenity.waitForStarted());
    std::optional<QRect> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = display->visibleWindowOf(zenity.processId())).has_value(); }, 20000));
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("hello")}), 0);

    // The locator's client calls back into the table, so the table is declared first and destroyed
    // last.
    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    table.startFocusTracking();
    // A sanitizer build answers slower: the longest budget keeps this about the answer.
    FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::maxBudget);
    std::optional<Outcome> outcome;
    // The first lookups may come before zenity has joined the accessibility bus, so failures are
    // retried for 20 seconds. `outcome` keeps the last answer for the message, where -1 means
    // there was no answer or no failure in it.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            outcome = lookUp(locator, zenity.processId());
            return outcome && outcome->geometry();
        },
        20000))
        << "last failure " << (outcome && outcome->failure() ? int(*outcome->failure()) : -1);
    const auto geometry = *outcome->geometry();
    EXPECT_TRUE(geometry.source == FocusedInputSource::caret || geometry.source == FocusedInputSource::character);
    // Back to X's coordinates: the caret stands inside zenity's window.
    window = display->visibleWindowOf(zenity.processId());
    // Asked anew, since the window may have moved since it first showed.
    ASSERT_TRUE(window);
    const double screenHeight = currentDesktop().primaryFrame.height();
    const QRectF caretInX(geometry.bounds.x(), screenHeight - geometry.bounds.y() - geometry.bounds.height(),
                          geometry.bounds.width(), geometry.bounds.height());
    EXPECT_TRUE(QRectF(*window).contains(caretInX))
        << "caret " << caretInX.x() << "," << caretInX.y() << " " << caretInX.width() << "x" << caretInX.height()
        << " window " << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
    zenity.kill();
    zenity.waitForFinished();
}

// Only the session bus is started here. The lookup has to answer with a refusal, and the process
// asks about itself because no other program is needed for that.
TEST(AtSpiDesktop, WithoutTheAccessibilityBusTheLookupIsRefusedWithinTheBudget)
{
    test::AccessibilityTestBus bus;
    ASSERT_TRUE(bus.start());
    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::defaultBudget);
    double seconds = 0;
    // An empty result, when no callback came at all, is unequal to the expected outcome and fails
    // too.
    EXPECT_EQ(lookUp(locator, QCoreApplication::applicationPid(), &seconds),
              Outcome::unavailable(Failure::permissionDenied));
    // The budget's timer would have answered a time-out had the refusal taken longer.
    EXPECT_LT(seconds, FocusedInputLocator::defaultBudget + 1.0);
}

// Shows that a lookup begun while nothing is focused waits for the focus to come back instead of
// giving up. Each round grabs the keyboard, sees the focus vanish, starts a lookup, and lets the
// grab go from inside that lookup.
TEST(AtSpiDesktop, WaitsOutTheMomentAKeyboardGrabTakesTheGtkEntrysFocus)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    ASSERT_NO_FATAL_FAILURE(startWithAccessibilityBus(bus));
    ZenityEntry zenity;
    ASSERT_TRUE(zenity.start(*display, bus));

    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    table.startFocusTracking();
    const auto api = table.api();
    const auto application = api.application(zenity.process.processId());
    // Sets the time-out on the application's element before asking, so `seconds` limits this one
    // question: short values for polling, 5 for the lookup under test.
    auto focused = [&](float seconds) {
        api.setTimeout(application, seconds);
        return api.copy(application, QStringLiteral("AXFocusedUIElement"));
    };
    // The entry must have been seen focused once; otherwise a missing value later could mean only
    // that zenity had not joined the bus yet.
    ASSERT_TRUE(test::waitUntil([&] { return focused(0.05f).status == AXError::success; }, 20000));

    // A grab belongs to the connection that took it, so the same one must let it go. XCB
    // connections may be used from several threads, which the log's function below relies on.
    xcb_connection_t *x = xcb_connect(qPrintable(display->display()), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // The grab ends as soon as the lookup has found nothing focused once, from the thread of the
    // lookup itself: the toolkit then gets its focus back while the lookup still waits for it.
    std::atomic<bool> armed{false};
    // Counts only the grabs ended from the log's function. Five at the end proves that each
    // round's lookup first came up empty and had to ask again.
    std::atomic<int> ungrabbed{0};
    LookupLog log([&](const QString &message) {
        // The exchange lets only the first matching message of a round act; messages from the
        // polling calls find `armed` false and do nothing.
        if (message.contains(QLatin1String("asking again")) && armed.exchange(false)) {
            xcb_ungrab_keyboard(x, XCB_CURRENT_TIME);
            // Without the flush the request could stay in XCB's buffer, and the grab would last on
            // while the lookup waits.
            xcb_flush(x);
            ++ungrabbed;
        }
    });
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // What a shortcut's press does: a keyboard grab, during which GTK counts its window as
        // unfocused and its entry loses the focused state.
        auto *grab = xcb_grab_keyboard_reply(
            x, xcb_grab_keyboard(x, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        ASSERT_NE(grab, nullptr);
        EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
        // XCB allocates its replies with malloc and leaves freeing them to the caller.
        std::free(grab);
        // The loss of focus must be visible before arming: these polls may log the same message,
        // and would end the grab before the real lookup began.
        ASSERT_TRUE(test::waitUntil([&] { return focused(0.02f).status == AXError::noValue; }, 20000));
        armed = true;
        // A time-out long enough for a loaded machine.
        AccessibilityAPI::CopyResult found;
        std::thread lookup([&] { found = focused(5); });
        // `found` is written by the other thread and read only after this join.
        lookup.join();
        // Still armed means the message never came. The grab is let go so the next round can
        // start, but it is not counted, so the check after the loop fails.
        if (armed.exchange(false)) {
            xcb_ungrab_keyboard(x, XCB_CURRENT_TIME);
            xcb_flush(x);
        }
        EXPECT_EQ(found.status, AXError::success);
        EXPECT_TRUE(found.value && std::holds_alternative<AccessibilityElement>(*found.value));
    }
    EXPECT_EQ(ungrabbed.load(), 5);
    xcb_disconnect(x);
}

// The focus event is over before the table exists, so the lookup cannot learn the focus from a
// report and has to find it in the application.
TEST(AtSpiDesktop, LocatesTheCaretOfAQtInputFocusedBeforeAnyoneListened)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    ASSERT_NO_FATAL_FAILURE(startWithAccessibilityBus(bus));

    // A Qt input that has its focus before this process looks or listens for focus reports.
    QProcess qt;
    auto environment = bus.environment();
    // Makes Qt switch its accessibility bridge on even when no assistive program has announced
    // itself.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    qt.setProcessEnvironment(environment);
    qt.setStandardErrorFile(QProcess::nullDevice());
    qt.start(qEnvironmentVariable("VANTO_QT_TEXT_INPUT"), {});
    ASSERT_TRUE(qt.waitForStarted());
    QByteArray output;
    // The output may arrive in pieces, so it is gathered until it ends in a newline; a number cut
    // in half would otherwise be parsed.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            output += qt.readAllStandardOutput();
            return output.contains("focused ") && output.endsWith('\n');
        },
        20000));
    // Skips the 8 characters of the word and its space: "focused 100 200 300 40" leaves four
    // numbers, read as x, y, width and height.
    const auto numbers = output.mid(output.indexOf("focused ") + 8).trimmed().split(' ');
    ASSERT_EQ(numbers.size(), 4);
    const QRectF input(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());

    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    table.startFocusTracking();
    FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::maxBudget);
    // Until the application has joined the accessibility bus.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto outcome = lookUp(locator, qt.processId());
            return outcome && outcome->geometry();
        },
        20000));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Only running out of time, the budget's or a call's, may be the machine's load; then ask
        // again.
        std::optional<Outcome> outcome;
        // Any failure other than the two time-outs ends the wait at once and is then reported by
        // the assertion below, so a real error is not hidden by retrying.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                outcome = lookUp(locator, qt.processId());
                return outcome && outcome != Outcome::unavailable(Failure::timedOut)
                    && outcome != Outcome::unavailable(Failure::targetNotResponding);
            },
            20000));
        ASSERT_TRUE(outcome->geometry()) << qPrintable(describe(*outcome));
        const auto geometry = *outcome->geometry();
        EXPECT_TRUE(geometry.source == FocusedInputSource::caret || geometry.source == FocusedInputSource::character);
        const QRectF caret = inX(geometry.bounds);
        // One pixel of slack on each side for rounding: an input at 100,200 of 300x40 accepts a
        // caret within 99,199 to 401,241.
        EXPECT_TRUE(input.adjusted(-1, -1, 1, 1).contains(caret))
            << "caret " << caret.x() << "," << caret.y() << " " << caret.width() << "x" << caret.height() << " input "
            << input.x() << "," << input.y() << " " << input.width() << "x" << input.height();
    }
    qt.kill();
    qt.waitForFinished();
}

namespace {

// A real application's text input on the test's desktop, and the lookups a person's presses of
// the shortcut make in it: the key's grab taken, the lookup, the grab let go, and the input's
// focus back before the next press.
class TextInputOnDesktop {
public:
    // Safe to run after a start that failed halfway, when the connection may still be null. The
    // program is ended before the members go, the locator first and then the table it reads from.
    ~TextInputOnDesktop()
    {
        if (m_x)
            xcb_disconnect(m_x);
        m_process.kill();
        m_process.waitForFinished();
    }

    // Starts the program with its accessibility bridge on and waits until `ready` tells that its
    // input has the focus (or, without a word to wait for, until its window shows).
    void start(test::XvfbServer &display, test::AccessibilityTestBus &bus, const QString &program,
               const QStringList &arguments, const QByteArray &ready = {})
    {
        // Kept as a pointer for `windowId`, so the display must outlive this object.
        m_display = &display;
        auto environment = bus.environment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Selects the AT-SPI backend of GTK 4, while removing NO_AT_BRIDGE below keeps an
        // inherited setting from turning off the bridge of older GTK programs.
        environment.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("atspi"));
        environment.remove(QStringLiteral("NO_AT_BRIDGE"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        ASSERT_TRUE(m_process.waitForStarted()) << qPrintable(program);
        if (!ready.isEmpty()) {
            QByteArray output;
            // Also ends when the program exits, so a crash fails at the next assertion with its
            // output instead of after 30 seconds.
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    output += m_process.readAllStandardOutput();
                    return output.contains(ready) || m_process.state() == QProcess::NotRunning;
                },
                30000));
            ASSERT_TRUE(output.contains(ready)) << output.constData();
        }
        // Must come before the first call of `window`, which asks over this connection.
        m_x = xcb_connect(qPrintable(display.display()), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_x));
        ASSERT_TRUE(test::waitUntil([&] { return window().has_value(); }, 30000));
        m_table = std::make_unique<AtSpiAccessibilityTable>(bus.connection(),
                                                            AtSpiAccessibilityTable::primaryScreenMapping());
        m_table->startFocusTracking();
        m_locator = std::make_unique<FocusedInputLocator>(
            accessibilityClient(m_table->api(), [this] { return m_table->isTrusted(); }, true),
            FocusedInputLocator::maxBudget);
        // Until the application has joined the accessibility bus and tells its focus.
        ASSERT_TRUE(test::waitUntil([&] { return hasFocusedElement(0.05f); }, 30000));
    }

    qint64 pid() const { return m_process.processId(); }

    // The application's visible window, as the X server places it (inside the window manager's
    // frame).
    std::optional<QRect> window() const
    {
        const auto name = windowId();
        if (!name)
            return std::nullopt;
        const auto id = std::optional<xcb_window_t>(name->toUInt());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        // The geometry's own x and y are relative to the window manager's frame, so only its size
        // is used. Translating the window's 0,0 to the root gives its place: at 5,25 in a frame at
        // 100,100 it is 105,125.
        auto *geometry = xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, *id), nullptr);
        auto *at = xcb_translate_coordinates_reply(m_x, xcb_translate_coordinates(m_x, *id, root, 0, 0), nullptr);
        std::optional<QRect> frame;
        // Either reply is null if the window went away in between, and the result is then nullopt;
        // freeing null is harmless.
        if (geometry && at)
            frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(at);
        return frame;
    }

    std::optional<QString> windowId() const
    {
        // xdotool prints one id per line and the last is taken: "4194307\n4194310\n" gives
        // 4194310. A failed search or empty output gives nullopt.
        QByteArray ids;
        if (m_display->run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(pid())},
                           {}, &ids)
            != 0)
            return std::nullopt;
        const QByteArray last = ids.trimmed().split('\n').last();
        return last.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(last));
    }

    // One press of the shortcut: its outcome, with the lookup's log for a failure's message. Only
    // the application running out of the call's time or the budget may be the machine's load
    // (the sanitizer build, other tests): then the shortcut is pressed again, and that is said.
    Outcome press(QStringList *log)
    {
        // At most six presses, the first and five more. The log is cleared before each repeat, so
        // it holds only the messages of the press whose outcome is returned.
        Outcome outcome = pressOnce(log);
        for (int again = 0; again < 5
             && (outcome == Outcome::unavailable(Failure::timedOut)
                 || outcome == Outcome::unavailable(Failure::targetNotResponding));
             ++again) {
            std::printf("pressed again: %s\n", qPrintable(describe(outcome)));
            std::fflush(stdout);
            log->clear();
            outcome = pressOnce(log);
        }
        return outcome;
    }

private:
    // Unlike the test that ends the grab midway, this holds it through the whole lookup, so the
    // caret has to be found while the toolkit may count its input as unfocused.
    Outcome pressOnce(QStringList *log)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        auto *grab = xcb_grab_keyboard_reply(
            m_x, xcb_grab_keyboard(m_x, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        // The reply is null when the request itself failed, so the status is read only after that
        // check.
        const bool grabbed = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(grab);
        // Not an ASSERT: the function returns a value, and the steps below must still let the grab
        // go.
        EXPECT_TRUE(grabbed);
        m_table->setKeyPress(std::chrono::steady_clock::now());
        std::mutex mutex;
        std::optional<Outcome> outcome;
        {
            // The log lives only in this block, so messages from the polling after the grab do not
            // end up in the press's log.
            LookupLog logging([&](const QString &message) {
                std::lock_guard lock(mutex);
                log->append(message);
            });
            outcome = lookUp(*m_locator, pid());
        }
        xcb_ungrab_keyboard(m_x, XCB_CURRENT_TIME);
        xcb_flush(m_x);
        // The key let go, the input gets its focus back, as before the next press.
        EXPECT_TRUE(test::waitUntil([&] { return hasFocusedElement(0.05f); }, 20000));
        // No answer at all counts as a time-out, which makes `press` try again.
        return outcome.value_or(Outcome::unavailable(Failure::timedOut));
    }

    // Asks the table directly, without the locator, whether the application now tells of a focused
    // element.
    bool hasFocusedElement(float seconds)
    {
        const auto api = m_table->api();
        const auto application = api.application(pid());
        api.setTimeout(application, seconds);
        return api.copy(application, QStringLiteral("AXFocusedUIElement")).status == AXError::success;
    }

    test::XvfbServer *m_display = nullptr;
    QProcess m_process;
    xcb_connection_t *m_x = nullptr;
    // Declared before the locator, which reads through it, so that it is destroyed after it.
    std::unique_ptr<AtSpiAccessibilityTable> m_table;
    std::unique_ptr<FocusedInputLocator> m_locator;
};

// Presses the shortcut `presses` times: each finds the caret, inside the window.
void expectCaretAtEveryPress(TextInputOnDesktop &input, int presses, QRectF *caret = nullptr)
{
    // Taken once for all presses, so the window must stay where it is until this returns.
    const auto window = input.window();
    ASSERT_TRUE(window);
    for (int press = 0; press < presses; ++press) {
        SCOPED_TRACE(press);
        QStringList log;
        const auto outcome = input.press(&log);
        ASSERT_TRUE(outcome.geometry()) << qPrintable(describe(outcome)) << "\n"
                                        << qPrintable(log.join(QLatin1Char('\n')));
        const auto geometry = *outcome.geometry();
        EXPECT_TRUE(geometry.source == FocusedInputSource::caret || geometry.source == FocusedInputSource::character)
            << qPrintable(describe(outcome));
        const QRectF found = inX(geometry.bounds);
        EXPECT_TRUE(QRectF(*window).adjusted(-1, -1, 1, 1).contains(found))
            << "caret " << found.x() << "," << found.y() << " " << found.width() << "x" << found.height() << " window "
            << window->x() << "," << window->y() << " " << window->width() << "x" << window->height() << "\n"
            << qPrintable(log.join(QLatin1Char('\n')));
        // Ends up holding the last press's caret in X's coordinates; it stays untouched if a press
        // finds no geometry.
        if (caret)
            *caret = found;
    }
}

} // namespace

// Moves the window to two places and checks that the caret follows, which fails if positions
// relative to the window are taken for the screen's.
TEST(AtSpiDesktop, FindsTheCaretOfAGtk4TextViewWhereverItsWindowStands)
{
    // GTK 4 answers positions relative to its window even when asked for the screen's.
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    ASSERT_NO_FATAL_FAILURE(startWithAccessibilityBus(bus));
    TextInputOnDesktop input;
    ASSERT_NO_FATAL_FAILURE(input.start(
        *display, bus, QStringLiteral("/usr/bin/python3"),
        {qEnvironmentVariable("VANTO_SOURCE_DIR") + QStringLiteral("/tests/platform/accessibility/gtk4_text_view.py")},
        "ready"));
    const auto id = input.windowId();
    ASSERT_TRUE(id);
    QRectF before;
    QRectF after;
    QRect window = input.window().value_or(QRect());
    // The two places differ by 700 - 120 = 580 across and 400 - 90 = 310 down, and the caret must
    // move by the same amounts, give or take 2 pixels.
    for (const QPoint to : {QPoint(120, 90), QPoint(700, 400)}) {
        ASSERT_EQ(display->run(QStringLiteral("xdotool"),
                               {QStringLiteral("windowmove"), *id, QString::number(to.x()), QString::number(to.y())}),
                  0);
        // Until the window manager has put it there.
        const QRect from = window;
        // Waits for a place other than the last known one and stores it in `window`, which the
        // next round starts from.
        ASSERT_TRUE(test::waitUntil([&] {
            const auto now = input.window();
            if (!now || *now == from)
                return false;
            window = *now;
            return true;
        }, 20000));
        // The first round stores an empty rectangle here; the second stores the caret found at the
        // first place, so after the loop both places can be compared.
        before = after;
        ASSERT_NO_FATAL_FAILURE(expectCaretAtEveryPress(input, 2, &after));
    }
    // The caret moved with the window.
    EXPECT_NEAR(after.x() - before.x(), 580, 2);
    EXPECT_NEAR(after.y() - before.y(), 310, 2);
}

// The terminal prints no word when it is ready, so `start` goes by its visible window and a
// focused element alone.
TEST(AtSpiDesktop, FindsTheCaretOfAVteTerminalAtEveryPress)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    ASSERT_NO_FATAL_FAILURE(startWithAccessibilityBus(bus));
    TextInputOnDesktop input;
    // Keeps the terminal in the process started here instead of handing the request to one already
    // running; the window and the lookup both go by this process id.
    ASSERT_NO_FATAL_FAILURE(input.start(*display, bus, QStringLiteral("lxterminal"),
                                        {QStringLiteral("--no-remote"), QStringLiteral("-e"), QStringLiteral("sh")}));
    // Something typed at the shell's prompt: the caret stands after it.
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("echo hi")}), 0);
    // The typing is done before the first press, since keys sent during a grab would go to the
    // grabbing connection and not to the shell.
    ASSERT_NO_FATAL_FAILURE(expectCaretAtEveryPress(input, 4));
}

// The same Qt program as above, with a multi-line editor as its input. The numbers it prints after
// the ready word are not read here; the caret is checked against the window instead.
TEST(AtSpiDesktop, FindsTheCaretOfAQtPlainTextEditAtEveryPress)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    ASSERT_NO_FATAL_FAILURE(startWithAccessibilityBus(bus));
    TextInputOnDesktop input;
    ASSERT_NO_FATAL_FAILURE(input.start(*display, bus, qEnvironmentVariable("VANTO_QT_TEXT_INPUT"),
                                        {QStringLiteral("--plain-text-edit")}, "focused "));
    ASSERT_NO_FATAL_FAILURE(expectCaretAtEveryPress(input, 4));
}
