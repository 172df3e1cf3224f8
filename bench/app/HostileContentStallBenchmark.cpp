// The GUI thread's longest block for the contents that held it longest, in a process set up as
// main() sets up the program (glibc's arenas, Qt's shared pool and the long-job pool kept at
// their few threads), on a private Xvfb with openbox, the real X11 clipboard and monitor.
// Cases:
// - a list of 100,000 file URIs (text/uri-list) taken in from another client: from its taking the
//   clipboard until the list is the newest entry, and half a second after (what its reading
//   leaves behind, the freed list given back, runs then);
// - the same list, a single line of 20 MB of text and a broken RTF full of Unicode escapes, kept
//   and shown in the inspector and the preview window (test::HostileContentReplay), then closed.
// Reported: longest_stall_ms (the least of the iterations' longest gaps, PaintingStallMeter; a
// busy machine lengthens a gap now and then, a block every time), worst_stall_ms, and the step
// where the worst gap came. Target: under 100 ms.
// Run: hostile_content_stall_bench [--benchmark_filter=...] [--shared-threads=N] (the shared
// pool's size; default as the program picks it, 2 on a 2-core machine) [--load=N] (N spinning
// threads beside it, a loaded machine) [--arenas=N] (glibc's arenas capped at N) [--steps] (each
// step's longest gap).

#include "app/Services/history/ClipboardManager.h"
#include "base/AbandonableWorkers.h"
#include "base/MallocArenas.h"
#include "base/SharedPoolThreads.h"
#include "bench/BenchArguments.h"
#include "bench/BenchmarkDisplay.h"
#include "bench/CaptureRig.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/app/AppKit/HostileContentReplay.h"
#include "tests/support/HostileContentCorpus.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vanto {
namespace {

bench::CaptureRig *rig = nullptr;
bool verboseSteps = false;
constexpr int fileCount = 100000;

QStringList filePaths(int round)
{
    QStringList paths;
    paths.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i)
        paths << QStringLiteral("/nonexistent/round %1/folder %2/file-%3.txt").arg(round).arg(i % 97).arg(i);
    return paths;
}

QByteArray uriList(const QStringList &paths)
{
    QByteArray list;
    for (const QString &path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    return list;
}

// An RTF that never closes, with Unicode escapes of every broken kind: lone and swapped
// surrogates, numbers out of range, escapes without digits or without their fallback, marks
// stacked under \uc0, and groups opened and never closed. About 8 MB.
test::HostileContent brokenUnicodeRtf()
{
    test::HostileContent content;
    content.name = QStringLiteral("broken RTF full of Unicode escapes");
    content.kind = test::HostileContent::Kind::rtf;
    content.needle = QStringLiteral("word");
    const QByteArray unit = "\\u-10179?\\u-8704?\\u55357\\u56832?\\u56832?\\u55357?\\u99999999999?\\u?\\u-?"
                            "{\\uc0 e\\u769\\u769\\u769\\u769 word\\u8212\\u8212?{\\uc5 \\u8364?x} \\u65535?\\u-32769?\\par\n";
    content.rich = "{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0 Sans;}}" + unit.repeated(8000000 / unit.size()) + "\\u";
    content.text = QStringLiteral("\U0001F600\U0001F600 e\u0301\u0301 word \u2014 \u20ACx\n").repeated(8000000 / unit.size());
    return content;
}

// The least and the most of the iterations' longest gaps, and where the worst came.
struct Stalls {
    std::vector<double> longest;
    std::string worstStep;
    double worstStepMs = 0;

    void report(benchmark::State &state, const std::string &name) const
    {
        state.counters["longest_stall_ms"] = *std::min_element(longest.begin(), longest.end());
        state.counters["worst_stall_ms"] = *std::max_element(longest.begin(), longest.end());
        std::fprintf(stderr, "%s: longest gaps", name.c_str());
        for (double ms : longest)
            std::fprintf(stderr, " %.0f", ms);
        std::fprintf(stderr, " ms; worst in \"%s\" (%.0f ms)\n", worstStep.c_str(), worstStepMs);
    }
};

// The GUI thread's longest gap between ticks of a 5 ms timer, each tick painting a tray-sized
// icon as the tray's animation does while a copy is taken in: a GUI thread that allocates and
// fills as it paints, and so meets whatever holds the allocator or Qt's shared pool.
class PaintingStallMeter {
public:
    PaintingStallMeter()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QImage icon(44, 44, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, 2.5));
            painter.drawRoundedRect(QRectF(4, 4, 36, 36), 9, 9);
            painter.end();
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Serves the event loop for `ms`: what a capture leaves to its workers runs meanwhile.
void serveFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_FileListTakenIn(benchmark::State &state)
{
    Stalls stalls;
    int round = 0;
    for (auto _ : state) {
        // A new list each time: the same one again would be the same entry.
        const QByteArray list = uriList(filePaths(++round));
        rig->harness.settle();
        const auto published = [&] {
            const QList<ClipboardItem> &items = rig->harness.manager->items();
            return !items.isEmpty() && items.front().type() == ClipboardItemType::file
                && items.front().createdAt() == rig->harness.time.now();
        };
        PaintingStallMeter meter;
        const QElapsedTimer timer = rig->take("text/uri-list", list);
        rig->waitForPublished(published, 60000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!published()) {
            state.SkipWithError("the file list did not reach the published list");
            return;
        }
        serveFor(500);
        state.SetIterationTime(ms / 1000);
        stalls.longest.push_back(double(meter.longestGapMs()));
        if (stalls.longest.back() > stalls.worstStepMs) {
            stalls.worstStepMs = stalls.longest.back();
            stalls.worstStep = "taken in";
        }
    }
    bench::SelectionOwner::clearClipboard();
    rig->owner.reset();
    rig->harness.manager->clearAll();
    rig->harness.settle();
    stalls.report(state, "file list taken in");
}

void viewsStall(benchmark::State &state, const test::HostileContent &content)
{
    Stalls stalls;
    for (auto _ : state) {
        test::HostileContentReplay replay(rig->harness);
        std::unique_ptr<PaintingStallMeter> stepMeter;
        std::string step;
        const auto closeStep = [&] {
            if (!stepMeter)
                return;
            const double gap = double(stepMeter->longestGapMs());
            if (verboseSteps)
                std::fprintf(stderr, "  %s / %s: longest gap %.0f ms\n", qPrintable(content.name), step.c_str(), gap);
            if (gap > stalls.worstStepMs) {
                stalls.worstStepMs = gap;
                stalls.worstStep = step;
            }
        };
        replay.onStep = [&](const QString &name) {
            closeStep();
            step = name.toStdString();
            stepMeter = std::make_unique<PaintingStallMeter>();
        };
        rig->harness.settle();
        PaintingStallMeter meter;
        QElapsedTimer timer;
        timer.start();
        const QString failed = replay.run(content, 300000);
        closeStep();
        if (!failed.isEmpty()) {
            state.SkipWithError(failed.toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        stalls.longest.push_back(double(meter.longestGapMs()));
    }
    stalls.report(state, content.name.toStdString());
}

void BM_FileListViews(benchmark::State &state)
{
    test::HostileContent files;
    files.name = QStringLiteral("100,000 file URIs");
    files.kind = test::HostileContent::Kind::files;
    files.paths = filePaths(0);
    files.needle = QStringLiteral("file");
    viewsStall(state, files);
}

void BM_OneLineOf20MBViews(benchmark::State &state)
{
    test::HostileContent line;
    line.name = QStringLiteral("one line of 20 MB");
    line.text = QStringLiteral("abcdefghij").repeated(2000000);
    line.needle = QStringLiteral("hij");
    viewsStall(state, line);
}

void BM_BrokenUnicodeRtfViews(benchmark::State &state)
{
    viewsStall(state, brokenUnicodeRtf());
}

BENCHMARK(BM_FileListTakenIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileListViews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneLineOf20MBViews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BrokenUnicodeRtfViews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Spinning threads beside the benchmark, for as long as it lives: a machine with that load.
class Load {
public:
    explicit Load(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed))
                    ;
            });
    }
    ~Load()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    // As the program starts, before any thread; --arenas=N caps glibc's arenas as a limited
    // address space does (the program then caps them at 2).
    if (const auto arenas = vanto::bench::takeArgument(argc, argv, "--arenas="))
        mallopt(M_ARENA_MAX, std::max(1, std::atoi(arenas->c_str())));
    else
        vanto::MallocArenas::capUnderAddressSpaceLimit();
    std::optional<int> sharedThreads;
    if (const auto count = vanto::bench::takeArgument(argc, argv, "--shared-threads="))
        sharedThreads = std::max(1, std::atoi(count->c_str()));
    int load = 0;
    if (const auto count = vanto::bench::takeArgument(argc, argv, "--load="))
        load = std::max(0, std::atoi(count->c_str()));
    if (vanto::bench::takeArgument(argc, argv, "--steps"))
        vanto::verboseSteps = true;
    vanto::test::TestEnvironment environment;
    vanto::test::XvfbServer display;
    if (!vanto::bench::startBenchmarkDisplay(display, true))
        return 1;
    QApplication app(argc, argv);
    vanto::SharedPoolThreads::startAtLaunch();
    // Fewer at work at once, as on a machine with fewer cores.
    if (sharedThreads)
        QThreadPool::globalInstance()->setMaxThreadCount(*sharedThreads);
    // Qt looks for the accessibility bus once, at the first widget that tells of a change, and
    // waits for it on the GUI thread: done here, so that the first copy does not carry it.
    QAccessible::isActive();
    std::fprintf(stderr, "shared pool: %d threads; load: %d spinning threads\n",
                 QThreadPool::globalInstance()->maxThreadCount(), load);
    {
        vanto::Load spinning(load);
        vanto::bench::CaptureRig rig(qint64(512) * 1048576);
        rig.harness.settings->setHistoryMemoryLimitMB(256);
        vanto::rig = &rig;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // A conversion abandoned by a replay that did not finish may still be running.
    if (vanto::AbandonableWorkers::shared().isBusy()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
