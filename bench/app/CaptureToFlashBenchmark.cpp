// A copy kept by the program as its own process, from the owner taking the clipboard to the
// tray's flash (the program's "stored a copy" line, stamped with the monotonic clock the
// benchmark reads too), on a private desktop. The owner is a client of this process
// (SelectionOwner). In the same run, `xclip -o` reads the same copy from the same owner, and a
// bare X client of this process converts it over its own connection.
// Counters: median_ms (ours), xclip_o_ms, bare_read_ms (medians) and their ratios.

#include "bench/SelectionOwner.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/PrivateDesktop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace vanto {
namespace {

test::PrivateDesktop *flashDesktop = nullptr;
test::VantoProcess *flashProgram = nullptr;

QByteArray flashTextOfSize(int bytes, int variant)
{
    std::mt19937 random(17 + variant);
    QByteArray text(bytes, ' ');
    for (int i = 0; i < bytes; ++i)
        text[i] = (random() % 9 == 0) ? ' ' : char('a' + random() % 26);
    return text;
}

double flashMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The stamp (milliseconds of the monotonic clock) of the n-th "stored a copy" line, or -1.
double storedStamp(int n)
{
    const QList<QByteArray> lines = flashProgram->errors().split('\n');
    int seen = 0;
    for (const QByteArray &line : lines) {
        if (!line.contains("stored a copy"))
            continue;
        if (++seen == n)
            return line.trimmed().split(' ').value(0).toDouble() * 1000;
    }
    return -1;
}

// What a bare client does: converts the selection to the target and reads the property whole.
double bareRead(const QByteArray &target, const QByteArray &expected)
{
    QElapsedTimer timer;
    timer.start();
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = bench::intern(c, "CLIPBOARD");
    const xcb_atom_t type = bench::intern(c, target.constData());
    const xcb_atom_t property = bench::intern(c, "_BARE_READ");
    xcb_convert_selection(c, window, clipboard, type, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    bool ok = false;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        const bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        std::free(event);
        if (!notify)
            continue;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, true, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 28), nullptr);
        if (reply) {
            ok = QByteArray::fromRawData(static_cast<const char *>(xcb_get_property_value(reply)),
                                         xcb_get_property_value_length(reply))
                == expected;
            std::free(reply);
        }
        break;
    }
    xcb_disconnect(c);
    return ok ? timer.nsecsElapsed() / 1e6 : -1;
}

int storedSoFar = 0;

void captureToFlash(benchmark::State &state, int bytes, int variants)
{
    std::vector<QByteArray> copies;
    for (int i = 0; i < variants; ++i)
        copies.push_back(flashTextOfSize(bytes, i + 100 * bytes / 1024));
    std::vector<double> ours, xclip, bare;
    std::unique_ptr<bench::SelectionOwner> owner;
    // The last owner's thread ends once another client takes the clipboard from it.
    struct LastOwnerRelease {
        std::unique_ptr<bench::SelectionOwner> &owner;
        ~LastOwnerRelease()
        {
            bench::SelectionOwner::clearClipboard();
            owner.reset();
        }
    } release{owner};
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray &data = copies[next++ % copies.size()];
        auto newer = std::make_unique<bench::SelectionOwner>("UTF8_STRING", data);
        newer->take();
        const double taken = QDeadlineTimer::current().deadlineNSecs() / 1e6;
        owner = std::move(newer);
        ++storedSoFar;
        if (!test::waitUntil([] { return storedStamp(storedSoFar) >= 0; }, 30000)) {
            state.SkipWithError("the copy was not kept");
            return;
        }
        const double ms = storedStamp(storedSoFar) - taken;
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        ours.push_back(ms);

        QProcess reader;
        reader.setProcessEnvironment(flashDesktop->environment());
        QElapsedTimer xclipTimer;
        xclipTimer.start();
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-t"), QStringLiteral("UTF8_STRING"),
                                               QStringLiteral("-o")});
        reader.waitForFinished(60000);
        xclip.push_back(xclipTimer.nsecsElapsed() / 1e6);
        if (reader.exitCode() != 0 || reader.readAllStandardOutput() != data) {
            state.SkipWithError("xclip -o did not read the copy");
            return;
        }
        const double direct = bareRead("UTF8_STRING", data);
        if (direct < 0) {
            state.SkipWithError("the bare client did not read the copy");
            return;
        }
        bare.push_back(direct);
    }
    state.counters["median_ms"] = flashMedian(ours);
    state.counters["xclip_o_ms"] = flashMedian(xclip);
    state.counters["bare_read_ms"] = flashMedian(bare);
    state.counters["ratio_to_xclip"] = flashMedian(ours) / flashMedian(xclip);
    state.counters["ratio_to_bare"] = flashMedian(ours) / flashMedian(bare);
}

void BM_FlashText1KB(benchmark::State &state)
{
    captureToFlash(state, 1024, 40);
}

void BM_FlashText1MB(benchmark::State &state)
{
    captureToFlash(state, 1024 * 1024, 20);
}

BENCHMARK(BM_FlashText1KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FlashText1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::PrivateDesktop desktop(argc, argv);
    QString error;
    if (!desktop.start(&error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    vanto::test::VantoProcess vanto(QStringLiteral(VANTO_EXECUTABLE_PATH));
    vanto::JsonUserDefaults(vanto.defaultsFile()).setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true"));
    // Qt stamps each line with the monotonic clock, in milliseconds.
    QProcessEnvironment programEnvironment = desktop.environment();
    programEnvironment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{message}"));
    vanto.start(programEnvironment);
    if (!vanto::test::waitUntil([&] { return vanto.said("started") > 0; }, 20000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    vanto::flashDesktop = &desktop;
    vanto::flashProgram = &vanto;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
