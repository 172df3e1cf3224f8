// Hostile copies (megabyte lines, deep JSON, mark floods, FIFOs) at full size, through the inspector and the
// preview window offscreen over the facade (test::HostileContentReplay: keep the copy, show it
// in the inspector and scroll to its end, open it in the preview window, Ctrl+End, find, zoom,
// Format, the original form, Ctrl+W), beside a 1 MB plain text from the same run.
// Reported per copy: the GUI thread's longest stall (test::StallMeter, the shortest of the
// runs' longest gaps), the peak resident memory above the start of the run (VmHWM after
// resetting it), the views' peak above the memory once the history holds the copy (and that
// peak per byte of the copy), the views' fixed cost (the same steps over a 1 KB text) and the
// peak beyond it, the slowest step and the whole replay's time. Targets: stalls
// under 100 ms (aim 50), the views' peak under 3x the copy's size.
// Run: hostile_content_views_bench [--benchmark_filter=...] [--scale=0.1] (default full size)
// [--steps] (each step's time, longest stall and peak) [--step-bound-s=300] (a step not finished
// by then ends its copy's run with an error, which names the step).

#include "bench/BenchArguments.h"
#include "bench/ProcessMemory.h"
#include "base/AbandonableWorkers.h"
#include "tests/app/AppKit/HostileContentReplay.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/StallMeter.h"
#include "tests/support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace vanto {
namespace {

double corpusScale = 1.0;
bool verboseSteps = false;
int stepBoundMs = 300000;
QTemporaryDir *specialFolder = nullptr;

// The GUI thread's longest gap between ticks of a fast timer while one step runs, the time from
// the last tick to the step's end included: a step whose action blocks and whose wait then
// returns at once never lets a tick through.
class StepStallMeter {
public:
    StepStallMeter()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_timer.start();
    }
    qint64 finish() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Per step: its time and the GUI thread's longest gap while it ran (a meter of its own).
struct StepFigures {
    std::string name;
    qint64 ms = 0;
    qint64 stallMs = 0;
    double peakMB = 0; // above the memory once the history holds the copy; from the inspector on
};

// One replay of a copy and what it cost.
struct ReplayFigures {
    QString failed;
    qint64 ms = 0;
    qint64 stallMs = 0;     // the GUI thread's longest gap
    double peakMB = 0;      // peak above the start of the run
    double viewsPeakMB = 0; // peak above the memory once the history holds the copy
    std::vector<StepFigures> steps;
};

ReplayFigures replayMeasured(test::CoordinatorHarness &h, const test::HostileContent &content)
{
    test::HostileContentReplay replay(h);
    ReplayFigures figures;
    h.settle();
    // Freed memory goes back to the system first, so that growth above the start is use.
    ::malloc_trim(0);
    const double start = bench::statusMB("VmRSS:");
    bench::startPeak();
    std::unique_ptr<StepStallMeter> stepMeter;
    QElapsedTimer stepClock;
    // The views' peak is measured from the moment the history holds the copy, step by step.
    double keptResident = 0;
    const auto closeStep = [&] {
        if (figures.steps.empty() || !stepMeter)
            return;
        StepFigures &last = figures.steps.back();
        last.ms = stepClock.elapsed();
        last.stallMs = stepMeter->finish();
        const double peak = bench::statusMB("VmHWM:");
        figures.peakMB = std::max(figures.peakMB, peak - start);
        if (figures.steps.size() > 1) {
            last.peakMB = std::max(0.0, peak - keptResident);
            figures.viewsPeakMB = std::max(figures.viewsPeakMB, last.peakMB);
        }
    };
    replay.onStep = [&](const QString &step) {
        closeStep();
        if (figures.steps.size() == 1)
            keptResident = bench::statusMB("VmRSS:");
        if (!figures.steps.empty())
            bench::startPeak();
        figures.steps.push_back({step.toStdString()});
        stepMeter = std::make_unique<StepStallMeter>();
        stepClock.restart();
    };
    test::StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    figures.failed = replay.run(content, stepBoundMs);
    closeStep();
    stepMeter.reset();
    figures.ms = timer.nsecsElapsed() / 1000000;
    figures.stallMs = meter.longestGapMs();
    return figures;
}

// What the views cost whatever they show: the same steps over a 1 KB text, in a process warmed
// by a replay of it first; the least of three runs.
double fixedViewsCostMB()
{
    static const double fixed = [] {
        test::CoordinatorHarness h;
        const test::HostileContent small = test::plainTextReference(1000);
        replayMeasured(h, small);
        double least = std::numeric_limits<double>::max();
        for (int i = 0; i < 3; ++i) {
            const ReplayFigures figures = replayMeasured(h, small);
            if (figures.failed.isEmpty())
                least = std::min(least, figures.viewsPeakMB);
        }
        return least == std::numeric_limits<double>::max() ? 0.0 : least;
    }();
    return fixed;
}

void BM_HostileContentViews(benchmark::State &state)
{
    // Generated once for all the copies: the whole corpus is some 40 MB of text.
    static const QList<test::HostileContent> corpus = test::hostileContentCorpus(corpusScale, specialFolder->path());
    const qsizetype index = qsizetype(state.range(0));
    const test::HostileContent content =
        index < corpus.size() ? corpus[index] : test::plainTextReference(qint64(1000000 * corpusScale));
    state.SetLabel(content.name.toStdString());
    const double fixedMB = fixedViewsCostMB();

    test::CoordinatorHarness h;
    h.settings->setHistoryMemoryLimitMB(std::max(64, int(content.byteSize() * 4 / 1048576)));
    std::vector<qint64> stalls;
    std::vector<double> peaks;
    std::vector<double> viewPeaks;
    StepFigures slowest;
    StepFigures stalling;
    for (auto _ : state) {
        const ReplayFigures figures = replayMeasured(h, content);
        state.SetIterationTime(double(figures.ms) / 1e3);
        if (!figures.failed.isEmpty()) {
            std::fprintf(stderr, "%s: %s after %lld ms; longest stall until then %lld ms, peak %.1f MB over the start\n",
                         qPrintable(content.name), qPrintable(figures.failed), qlonglong(figures.ms),
                         qlonglong(figures.stallMs), figures.peakMB);
            state.SkipWithError(figures.failed.toStdString().c_str());
            return;
        }
        stalls.push_back(figures.stallMs);
        peaks.push_back(figures.peakMB);
        viewPeaks.push_back(figures.viewsPeakMB);
        for (const StepFigures &s : figures.steps) {
            if (s.ms > slowest.ms)
                slowest = s;
            if (s.stallMs > stalling.stallMs)
                stalling = s;
        }
        if (verboseSteps) {
            for (const StepFigures &s : figures.steps)
                std::fprintf(stderr, "  %s / %s: %lld ms, longest stall %lld ms, peak %.1f MB\n", qPrintable(content.name),
                             s.name.c_str(), qlonglong(s.ms), qlonglong(s.stallMs), s.peakMB);
        }
    }
    const double contentMB = double(content.byteSize()) / 1048576;
    const double viewsPeakMB = *std::min_element(viewPeaks.begin(), viewPeaks.end());
    state.counters["longest_stall_ms"] = double(*std::min_element(stalls.begin(), stalls.end()));
    state.counters["worst_stall_ms"] = double(*std::max_element(stalls.begin(), stalls.end()));
    state.counters["peak_over_start_mb"] = *std::min_element(peaks.begin(), peaks.end());
    state.counters["content_mb"] = contentMB;
    state.counters["views_peak_mb"] = viewsPeakMB;
    state.counters["views_peak_per_content"] = viewsPeakMB / std::max(1e-6, contentMB);
    // The same peak without what the views cost for any text at all.
    state.counters["views_fixed_mb"] = fixedMB;
    state.counters["beyond_fixed_mb"] = std::max(0.0, viewsPeakMB - fixedMB);
    state.counters["beyond_fixed_per_content"] = std::max(0.0, viewsPeakMB - fixedMB) / std::max(1e-6, contentMB);
    state.counters["slowest_step_ms"] = double(slowest.ms);
    std::fprintf(stderr, "%s: slowest step \"%s\" (%lld ms), longest stall in \"%s\" (%lld ms)\n", qPrintable(content.name),
                 slowest.name.c_str(), qlonglong(slowest.ms), stalling.name.c_str(), qlonglong(stalling.stallMs));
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
    if (const auto scale = vanto::bench::takeArgument(argc, argv, "--scale="))
        vanto::corpusScale = std::max(0.001, std::atof(scale->c_str()));
    if (const auto bound = vanto::bench::takeArgument(argc, argv, "--step-bound-s="))
        vanto::stepBoundMs = std::max(1, std::atoi(bound->c_str())) * 1000;
    if (vanto::bench::takeArgument(argc, argv, "--steps"))
        vanto::verboseSteps = true;
    QTemporaryDir folder;
    vanto::specialFolder = &folder;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A conversion abandoned by a copy that did not finish may still be running, and would meet
    // Qt being torn down: end at once, as the program itself does when its exit deadline passes.
    if (vanto::AbandonableWorkers::shared().isBusy()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
