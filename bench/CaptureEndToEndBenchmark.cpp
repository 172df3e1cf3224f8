// End to end, in process: from another client taking the clipboard until the copy is an item in
// the facade's published list, with the real X11 clipboard, monitor (0.3 s poll) and
// coordinator. Beside it, `xclip -o` reads the same copy in the same run.
//
// The owner is a thread of this process (SelectionOwner). Sizes: 1 KB of text, 1 MB of text and a 10 MB PNG.
// Counters: median_ms (our figure), xclip_o_ms (median of xclip reading the same copy).

#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "bench/CaptureBenchData.h"
#include "bench/CaptureRig.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "tests/support/TestEnvironment.h"
#include "bench/BenchmarkDisplay.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>

namespace vanto {
namespace {

test::XvfbServer *server = nullptr;
bench::CaptureRig *rig = nullptr;

// Whether the copy is the first item of the published list; an image is known by its hash.
bool published(const QByteArray &data, const QString &imageHash)
{
    const QList<ClipboardItem> &items = rig->harness.manager->items();
    if (items.isEmpty())
        return false;
    const ClipboardItem &first = items.front();
    if (!imageHash.isEmpty())
        return first.type() == ClipboardItemType::image && first.contentHash() == imageHash;
    return first.textContentUtf8() == data;
}

void captureEndToEnd(benchmark::State &state, const std::vector<QByteArray> &copies, const QByteArray &target,
                     bool image)
{
    std::vector<double> ours;
    std::vector<double> xclip;
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray &data = copies[next++ % copies.size()];
        const QString hash = image ? ClipboardItem::computeImageHash(data) : QString();
        const QElapsedTimer timer = rig->take(target, data);
        rig->waitForPublished([&] { return published(data, hash); }, 30000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!published(data, hash)) {
            state.SkipWithError("the copy did not reach the published list");
            return;
        }
        state.SetIterationTime(ms / 1000);
        ours.push_back(ms);

        QByteArray out;
        QElapsedTimer xclipTimer;
        xclipTimer.start();
        const int exitCode = server->run(QStringLiteral("xclip"),
                                         {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QString::fromLatin1(target), QStringLiteral("-o")},
                                         {}, &out, 60000);
        xclip.push_back(double(xclipTimer.nsecsElapsed()) / 1e6);
        if (exitCode != 0 || out != data) {
            state.SkipWithError("xclip -o did not read the copy");
            return;
        }
    }
    bench::SelectionOwner::clearClipboard();
    rig->owner.reset();
    state.counters["median_ms"] = bench::median(ours);
    state.counters["xclip_o_ms"] = bench::median(xclip);
    state.SetBytesProcessed(int64_t(copies.front().size()) * state.iterations());
}

void BM_Text1KB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 40; ++i)
            all.push_back(bench::randomText(1024, i));
        return all;
    }();
    captureEndToEnd(state, copies, "UTF8_STRING", false);
}

void BM_Text1MB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 20; ++i)
            all.push_back(bench::randomText(1024 * 1024, i));
        return all;
    }();
    captureEndToEnd(state, copies, "UTF8_STRING", false);
}

void BM_Png10MB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 10; ++i)
            all.push_back(bench::noisePng(i));
        return all;
    }();
    state.counters["png_bytes"] = double(copies.front().size());
    captureEndToEnd(state, copies, "image/png", true);
}

BENCHMARK(BM_Text1KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Text1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Png10MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::XvfbServer display;
    if (!vanto::bench::startBenchmarkDisplay(display))
        return 1;
    QApplication app(argc, argv);
    {
        // The production poll interval; the pause controller starts the monitor as at launch.
        vanto::bench::CaptureRig rig(qint64(512) * 1048576);
        vanto::server = &display;
        vanto::rig = &rig;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
