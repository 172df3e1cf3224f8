// From the XTest press of the shortcut to the panel being mapped, seen from another X connection,
// with a zenity entry focused on a private desktop (Xvfb, openbox, a session bus with the
// accessibility bus) and the program running as its own process. In the same run, a small
// reference client grabs the same key and maps a plain window on each press. Each press comes once
// the desktop has settled from the last closing (150 ms). Reported: both
// medians and worst times, and their ratio; for the program, how many openings found the caret
// and the median time its focused-input lookup took, from its own log. Then the same openings with
// 400,000 combining marks on one letter kept in the history among ordinary copies, whose median is
// printed beside the plain one.

#include "bench/SelectionOwner.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/PrivateDesktop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace vanto {
namespace {

constexpr xcb_keysym_t keysymV = 0x76, keysymControl = 0xffe3, keysymShift = 0xffe1;

xcb_keycode_t keycodeFor(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    xcb_keycode_t found = 0;
    if (mapping) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; i < count && !found; ++i) {
            for (int j = 0; j < mapping->keysyms_per_keycode; ++j) {
                if (syms[i * mapping->keysyms_per_keycode + j] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + i);
                    break;
                }
            }
        }
    }
    std::free(mapping);
    return found;
}

// The observer: presses the shortcut through XTest and watches the root window's children map.
struct Observer {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_keycode_t v = 0, control = 0, shift = 0;

    bool open()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        v = keycodeFor(connection, keysymV);
        control = keycodeFor(connection, keysymControl);
        shift = keycodeFor(connection, keysymShift);
        xcb_flush(connection);
        return v && control && shift;
    }
    void press()
    {
        for (xcb_keycode_t key : {control, shift, v})
            xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (xcb_keycode_t key : {v, shift, control})
            xcb_test_fake_input(connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }
    // Waits for the next event of that type; seconds since `timer` started, or a negative value.
    double waitFor(std::uint8_t type, const QElapsedTimer &timer, int timeoutMs = 3000)
    {
        while (timer.elapsed() < timeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                const bool match = (event->response_type & 0x7f) == type;
                std::free(event);
                if (match)
                    return timer.nsecsElapsed() / 1e9;
            }
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
        return -1;
    }
    // Lets the desktop settle between two openings as it does between a person's: the window
    // manager finishes with the window that went, and the entry takes the focus back and says so
    // on the accessibility bus. Without it, the next press lands in that tail.
    void settle()
    {
        QElapsedTimer quiet;
        quiet.start();
        waitFor(0xff, quiet, 150); // no event has this type: it reads events for the whole time
        drain();
    }
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            std::free(event);
    }
} observer;

// The reference: grabs Control+Shift+V and maps (then unmaps) a plain window on each press.
struct Reference {
    std::atomic<bool> stop{false};
    std::thread thread;
    std::atomic<bool> ready{false};
    std::atomic<bool> grabbed{false};

    void start()
    {
        thread = std::thread([this] {
            xcb_connection_t *c = xcb_connect(nullptr, nullptr);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 360, 480, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            // The program's grab goes only once the server has noticed its connection closed.
            const xcb_keycode_t v = keycodeFor(c, keysymV);
            grabbed = test::waitUntil([&] {
                xcb_generic_error_t *error = xcb_request_check(
                    c, xcb_grab_key_checked(c, 1, screen->root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, v,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                const bool taken = error == nullptr;
                std::free(error);
                return taken;
            }, 10000);
            ready = true;
            bool mapped = false;
            while (!stop) {
                while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                        const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
                        xcb_ungrab_keyboard(c, press->time);
                        if (mapped)
                            xcb_unmap_window(c, window);
                        else
                            xcb_map_window(c, window);
                        mapped = !mapped;
                        xcb_flush(c);
                    }
                    std::free(event);
                }
                pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
                ::poll(&fd, 1, 10);
            }
            xcb_disconnect(c);
        });
        test::waitUntil([this] { return ready.load(); });
    }
    void finish()
    {
        stop = true;
        thread.join();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<double> vantoTimes, floodTimes, referenceTimes;

// Opens and closes with the shortcut; records press-to-map times.
void measure(benchmark::State &state, std::vector<double> &times)
{
    // One opening first, untimed: the first one builds the window, which a loaded machine may
    // take seconds over.
    {
        observer.drain();
        QElapsedTimer timer;
        timer.start();
        observer.press();
        if (observer.waitFor(XCB_MAP_NOTIFY, timer, 30000) < 0) {
            state.SkipWithError("the window did not map");
            return;
        }
        QElapsedTimer closing;
        closing.start();
        observer.press();
        observer.waitFor(XCB_UNMAP_NOTIFY, closing);
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        observer.drain();
        QElapsedTimer timer;
        timer.start();
        observer.press();
        const double mapped = observer.waitFor(XCB_MAP_NOTIFY, timer);
        if (mapped < 0) {
            state.SkipWithError("the window did not map");
            return;
        }
        state.SetIterationTime(mapped);
        times.push_back(mapped);
        // Close it again and let the entry have the focus back.
        QElapsedTimer closing;
        closing.start();
        observer.press();
        observer.waitFor(XCB_UNMAP_NOTIFY, closing);
        QCoreApplication::processEvents();
        observer.settle();
    }
    state.counters["median_ms"] = median(times) * 1000;
    state.counters["worst_ms"] = *std::max_element(times.begin(), times.end()) * 1000;
}

test::VantoProcess *vantoProcess = nullptr;

void BM_PanelOpening(benchmark::State &state)
{
    const QByteArray logBefore = vantoProcess->errors();
    measure(state, vantoTimes);
    // "pid N: located the caret at (x, y) WxH after T ms", one line per lookup.
    const QList<QByteArray> lines = vantoProcess->errors().mid(logBefore.size()).split('\n');
    std::vector<double> lookups;
    int located = 0;
    for (const QByteArray &line : lines) {
        if (!line.contains(": located the "))
            continue;
        if (line.contains("located the caret"))
            ++located;
        const qsizetype after = line.lastIndexOf(" after ");
        if (after >= 0)
            lookups.push_back(line.mid(after + 7).split(' ').value(0).toDouble());
    }
    state.counters["caret_located"] = located;
    state.counters["lookup_median_ms"] = median(lookups);
}
BENCHMARK(BM_PanelOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Copies through the clipboard, each kept before the next: ordinary texts, the mark flood, and
// more ordinary texts above it, so that the flood's row is among the first shown.
bool keepCopies(const QList<QByteArray> &copies)
{
    std::unique_ptr<bench::SelectionOwner> owner;
    for (const QByteArray &copy : copies) {
        const int kept = vantoProcess->said("stored a copy");
        auto newer = std::make_unique<bench::SelectionOwner>("UTF8_STRING", copy);
        newer->take();
        owner = std::move(newer);
        if (!test::waitUntil([&] { return vantoProcess->said("stored a copy") > kept; }, 60000))
            return false;
    }
    // The last owner's thread ends once another client takes the clipboard.
    bench::SelectionOwner::clearClipboard();
    return true;
}

void BM_PanelOpeningWithMarkFlood(benchmark::State &state)
{
    const QByteArray flood = "a" + QString(400000, QChar(0x0301)).toUtf8();
    if (!keepCopies({"an ordinary copy", "https://example.com/a/link", flood, "another ordinary copy", "#a1b2c3"})) {
        state.SkipWithError("the copies were not kept");
        return;
    }
    measure(state, floodTimes);
}
BENCHMARK(BM_PanelOpeningWithMarkFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ReferenceClientOpening(benchmark::State &state)
{
    // The program lets the key go first: only one client can grab it.
    if (vantoProcess) {
        vantoProcess->process().kill();
        vantoProcess->process().waitForFinished();
    }
    Reference reference;
    reference.start();
    if (!reference.grabbed) {
        state.SkipWithError("the reference could not grab the shortcut");
        reference.finish();
        return;
    }
    measure(state, referenceTimes);
    reference.finish();
    state.counters["ratio"] = median(vantoTimes) / median(referenceTimes);
    state.counters["plain_median_ms"] = median(vantoTimes) * 1000;
    if (!floodTimes.empty())
        state.counters["mark_flood_median_ms"] = median(floodTimes) * 1000;
}
BENCHMARK(BM_ReferenceClientOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::PrivateDesktop desktop(argc, argv);
    QString error;
    if (!desktop.start(&error) || !vanto::observer.open()) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }

    // The panel does not open by itself at launch.
    vanto::test::VantoProcess vanto(QStringLiteral(VANTO_EXECUTABLE_PATH));
    vanto::JsonUserDefaults(vanto.defaultsFile()).setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.focusedinput.debug=true"));
    vanto.start(desktop.environment());
    const std::unique_ptr<QProcess> zenity = desktop.startTextEntry();
    if (!zenity || !vanto::test::waitUntil([&] { return vanto.said("started") > 0; }, 20000)) {
        std::fprintf(stderr, "the program or zenity did not start\n");
        return 1;
    }
    vanto::vantoProcess = &vanto;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zenity->kill();
    zenity->waitForFinished();
    return 0;
}
