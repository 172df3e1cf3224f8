// Hostile content against the program as its own process on a private desktop:
// - BM_SigtermDuringHtmlConversion: from SIGTERM to the process's end while the inspector's
//   preview of a 10 MB nested <div> copy is being built (target: under a second);
// - BM_PanelRoundTrip/M/P: from the shortcut's press to the panel shown, and from the next
//   press to the panel gone, with one plain line (M=0) or one letter under 400,000 combining
//   marks (M=1) in the history, in the simple (P=0) or the advanced presentation (P=1), whose
//   inspector previews the item (target: the same with the marks as without).
// Reported: median and worst milliseconds; the round trip also compares both histories.

#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/PrivateDesktop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace vanto {
namespace {

// Both benchmarks drive a separately started program from outside: they give it a clipboard owner,
// press its shortcut through xdotool, and learn its progress from its log output or its visible
// windows. They time themselves by hand, so starting the program and storing the copy stay out of
// the figures. main() sets this pointer before the benchmarks run; the helpers dereference it
// unchecked.
test::PrivateDesktop *desktop = nullptr;

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the upper
// middle value: with 10 samples, index 5, the sixth smallest.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The early return keeps max_element from being dereferenced on an empty vector.
void report(benchmark::State &state, const std::vector<double> &ms, const char *name)
{
    if (ms.empty())
        return;
    state.counters[std::string(name) + "_median_ms"] = medianOf(ms);
    state.counters[std::string(name) + "_worst_ms"] = *std::max_element(ms.begin(), ms.end());
}

// The settings are written before the process starts. With showing at launch off, the first
// shortcut press opens the panel rather than closing it. The logging rules turn on the debug
// messages that the callers' said() waits look for.
bool startProgram(test::VantoProcess &vanto, const QString &presentation)
{
    JsonUserDefaults defaults(vanto.defaultsFile());
    defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
    defaults.setString(QStringLiteral("vanto.clipboardPresentation"), presentation);
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.preview.debug=true"));
    vanto.start(desktop->environment());
    return test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000);
}

// True means only that xdotool exited with 0, not that the program reacted, so callers wait for
// the effect themselves.
bool pressShortcut()
{
    return desktop->display().run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}) == 0;
}

void BM_SigtermDuringHtmlConversion(benchmark::State &state)
{
    // Each level costs 11 bytes, 5 to open and 6 to close, so 910,000 levels make 10,010,000 bytes
    // before the short wrapper.
    const int depth = 910000;
    QTemporaryFile html;
    if (!html.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    html.write("<html><body>" + QByteArray("<div>").repeated(depth) + "deep" + QByteArray("</div>").repeated(depth)
               + "</body></html>");
    // The owner client opens the file by name from another process, so nothing may remain in this
    // process's write buffer.
    html.flush();
    std::vector<double> ending;
    for (auto _ : state) {
        test::VantoProcess vanto(QStringLiteral(VANTO_EXECUTABLE_PATH));
        if (!startProgram(vanto, QStringLiteral("advanced"))) {
            state.SkipWithError("the program did not start");
            return;
        }
        // Kept until the iteration ends, because an X selection can be read only while its owner
        // lives.
        std::unique_ptr<QProcess> owner = desktop->display().startClient(
            QStringLiteral(VANTO_OWNER_CLIENT_PATH),
            {QStringLiteral("UTF8_STRING=deep"), QStringLiteral("text/html=@") + html.fileName()});
        // The order matters: the shortcut is pressed only once the copy is stored, and the signal
        // below is sent only once the log tells of a conversion under way.
        if (!owner || !owner->waitForReadyRead(30000)
            || !test::waitUntil([&] { return vanto.said("stored a copy") > 0; }, 30000) || !pressShortcut()
            || !test::waitUntil([&] { return vanto.said("converting a preview in the background") > 0; }, 30000)) {
            state.SkipWithError("the conversion did not start");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        ::kill(vanto.processId(), SIGTERM);
        if (!test::waitForExit(vanto.process(), 120000)) {
            state.SkipWithError("the program did not end within 120 s");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        ending.push_back(seconds * 1000);
    }
    report(state, ending, "sigterm_to_exit");
}
BENCHMARK(BM_SigtermDuringHtmlConversion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Keyed by 2 * P + M, so each presentation's plain run sits just below its marks run: 0 and 1 for
// simple, 2 and 3 for advanced. It outlives a single benchmark call so that the later run can read
// the earlier one.
std::map<int, double> roundTripMedians;

void BM_PanelRoundTrip(benchmark::State &state)
{
    const bool marks = state.range(0) == 1;
    const bool advanced = state.range(1) == 1;
    test::VantoProcess vanto(QStringLiteral(VANTO_EXECUTABLE_PATH));
    if (!startProgram(vanto, advanced ? QStringLiteral("advanced") : QStringLiteral("simple"))) {
        state.SkipWithError("the program did not start");
        return;
    }
    // U+0301 takes two bytes in UTF-8, so the marked text is 800,001 bytes but a single cluster.
    const QByteArray text = marks ? "a" + QString(400000, QChar(0x0301)).toUtf8() : QByteArray("a plain line");
    auto copy = desktop->display().copyWithXclip(text);
    if (!copy || !test::waitUntil([&] { return vanto.said("stored a copy") > 0; }, 30000)) {
        state.SkipWithError("the copy was not stored");
        return;
    }
    // Any visible window of the process counts as the panel.
    const auto shown = [&] { return desktop->display().visibleWindowOf(vanto.processId()).has_value(); };
    std::vector<double> opening, closing;
    // One process serves all the rounds, and each round must end with the panel closed, since the
    // same shortcut both opens and closes it.
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!pressShortcut() || !test::waitUntil(shown, 120000)) {
            state.SkipWithError("the panel did not open");
            return;
        }
        opening.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        if (!pressShortcut() || !test::waitUntil([&] { return !shown(); }, 120000)) {
            state.SkipWithError("the panel did not close");
            return;
        }
        closing.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime((opening.back() + closing.back()) / 1000);
    }
    report(state, opening, "open");
    report(state, closing, "close");
    // The median is taken over whole round trips, which can differ from the sum of the two
    // medians.
    std::vector<double> trips;
    for (std::size_t i = 0; i < opening.size(); ++i)
        trips.push_back(opening[i] + closing[i]);
    const int plainKey = int(2 * state.range(1));
    roundTripMedians[plainKey + int(state.range(0))] = medianOf(trips);
    // count() comes first because operator[] would insert a zero. If a filter left out the plain
    // run, no ratio is reported. For example, 60 ms with marks over 50 ms without gives 1.2.
    if (marks && roundTripMedians.count(plainKey) && roundTripMedians[plainKey] > 0)
        state.counters["marks_over_plain"] = roundTripMedians[plainKey + 1] / roundTripMedians[plainKey];
}
// Within each presentation the plain case is registered before the marks case, which needs its
// median.
BENCHMARK(BM_PanelRoundTrip)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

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
    vanto::desktop = &desktop;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
