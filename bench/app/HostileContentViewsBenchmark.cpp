// Hostile copies (megabyte lines, deep JSON, mark floods, FIFOs) at full size, through the inspector and the
// preview window offscreen over the facade (test::HostileContentReplay: keep the copy, show it
// in the inspector and scroll to its end, open it in the preview window, Ctrl+End, find, zoom,
// Format, the original form, Ctrl+W), beside a 1 MB plain text from the same run.
// Reported per copy: the GUI thread's longest stall (test::StallMeter, the shortest of the
// runs' longest gaps), the peak resident memory above the start of the run (VmHWM after
// resetting it) and the whole replay's time. Targets: stalls under 100 ms (aim 50), peak under
// 3x the copy's size beyond the history itself.
// Run: hostile_content_views_bench [--benchmark_filter=...] [--scale=0.1] (default full size).

#include "tests/app/AppKit/HostileContentReplay.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/StallMeter.h"
#include "tests/support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vanto {
namespace {

double corpusScale = 1.0;
QTemporaryDir *specialFolder = nullptr;

// Resident memory now and the peak since the last reset, in MB.
double residentMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void BM_HostileContentViews(benchmark::State &state)
{
    const QList<test::HostileContent> corpus = test::hostileContentCorpus(corpusScale, specialFolder->path());
    const qsizetype index = qsizetype(state.range(0));
    const test::HostileContent content =
        index < corpus.size() ? corpus[index] : test::plainTextReference(qint64(1000000 * corpusScale));
    state.SetLabel(content.name.toStdString());

    test::CoordinatorHarness h;
    h.settings->setHistoryMemoryLimitMB(std::max(64, int(content.byteSize() * 4 / 1048576)));
    test::HostileContentReplay replay(h);
    std::string slowest;
    qint64 longestStep = 0;
    QElapsedTimer stepClock;
    QString stepName;
    replay.onStep = [&](const QString &step) {
        if (stepClock.isValid() && stepClock.elapsed() > longestStep) {
            longestStep = stepClock.elapsed();
            slowest = stepName.toStdString();
        }
        stepName = step;
        stepClock.restart();
    };
    std::vector<qint64> stalls;
    std::vector<double> peaks;
    for (auto _ : state) {
        h.settle();
        const double start = residentMB("VmRSS:");
        resetPeakMemory();
        test::StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        const QString failed = replay.run(content, 600000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!failed.isEmpty()) {
            state.SkipWithError(failed.toStdString().c_str());
            return;
        }
        stalls.push_back(meter.longestGapMs());
        peaks.push_back(residentMB("VmHWM:") - start);
    }
    state.counters["longest_stall_ms"] = double(*std::min_element(stalls.begin(), stalls.end()));
    state.counters["worst_stall_ms"] = double(*std::max_element(stalls.begin(), stalls.end()));
    state.counters["peak_over_start_mb"] = *std::min_element(peaks.begin(), peaks.end());
    state.counters["content_mb"] = double(content.byteSize()) / 1048576;
    state.counters["slowest_step_ms"] = double(longestStep);
    std::fprintf(stderr, "%s: slowest step \"%s\"\n", qPrintable(content.name), slowest.c_str());
}
// 0..12: the corpus in its order; 13: the plain-text reference.
BENCHMARK(BM_HostileContentViews)
    ->DenseRange(0, 13)
    ->ArgName("copy")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--scale=", 8) == 0) {
            vanto::corpusScale = std::max(0.001, std::atof(argv[i] + 8));
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    }
    QTemporaryDir folder;
    vanto::specialFolder = &folder;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
