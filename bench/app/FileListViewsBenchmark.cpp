// A file list of 100,000 paths (none of them there, so that no file is readable) through the views
// that show it, offscreen over the facade: the inspector's compact preview, the row's actions menu
// (its descriptors), the preview window and the history list (its first screen of rows, the
// list's row with its title of three names and its count). Each iteration copies a new list, so the first decoding
// of the list is measured too.
// Reported per view: the GUI thread's longest stall (test::StallMeter; best and worst of the
// iterations), the peak resident memory above the start (VmHWM after resetting it) and the
// resident memory the kept list costs before any view opens (after its capture, less before it), the
// number of file-system questions the view asked and of decodings of the list. Targets: stalls under 100 ms (aim 50).
// Run: file_list_views_bench [--benchmark_filter=...] [--files=100000]

#include "bench/BenchArguments.h"
#include "bench/ProcessMemory.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "core/Models/FileReferenceAvailability.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/StallMeter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vanto {
namespace {

int fileCount = 100000;

QString fileList(int round)
{
    QList<QUrl> urls;
    urls.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/nonexistent/round %1/folder %2/file-%3.txt").arg(round).arg(i % 97).arg(i));
    return FileReferenceCodec::encode(urls);
}

enum class FileListView { inspector, actionsMenu, previewWindow, historyList };

void BM_FileListViews(benchmark::State &state)
{
    const auto view = FileListView(state.range(0));
    test::CoordinatorHarness h;
    h.manager->previewAccess = [] { return true; };
    PreviewWindowController window(*h.manager);
    window.discardDecision = [](PreviewWindowController::DecisionHandler decide) { decide(1); };
    std::vector<qint64> stalls;
    double peak = 0;
    double kept = 0;
    quint64 checks = 0;
    quint64 decodes = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString list = fileList(++round);
        h.settle();
        const double beforeCapture = bench::statusMB("VmRSS:");
        if (!h.capture(CapturedClipboardPayload::File{list, QStringLiteral("files"), 0})) {
            state.SkipWithError("the list was not kept");
            return;
        }
        const ClipboardItem item = h.manager->items().front();
        h.settle();
        const double start = bench::statusMB("VmRSS:");
        kept = std::max(kept, start - beforeCapture);
        bench::startPeak();
        const quint64 checksBefore = FileReferenceAvailability::readableChecks();
        const quint64 decodesBefore = FileReferenceCodec::decodeCount();
        state.ResumeTiming();

        test::StallMeter meter;
        std::unique_ptr<ClipboardItemPreviewView> inspector;
        std::unique_ptr<HistoryListView> historyList;
        switch (view) {
        case FileListView::inspector:
            inspector = std::make_unique<ClipboardItemPreviewView>(item, *h.store, true, *h.manager, *h.settings);
            inspector->resize(420, 560);
            inspector->show();
            break;
        case FileListView::actionsMenu:
            benchmark::DoNotOptimize(h.manager->previewActions().descriptors(item, std::nullopt, true));
            break;
        case FileListView::previewWindow:
            window.present(item.id());
            break;
        case FileListView::historyList:
            historyList = std::make_unique<HistoryListView>(*h.manager);
            historyList->resize(360, 480);
            historyList->show();
            historyList->repaint();
            break;
        }
        // Whatever the view left to the event loop runs under the meter too.
        QElapsedTimer settle;
        settle.start();
        test::waitUntil([&] { return settle.elapsed() > 300; }, 1000);
        inspector.reset();
        historyList.reset();
        window.forceClose(std::nullopt);

        state.PauseTiming();
        stalls.push_back(meter.longestGapMs());
        peak = std::max(peak, bench::statusMB("VmHWM:") - start);
        checks = std::max(checks, FileReferenceAvailability::readableChecks() - checksBefore);
        decodes = std::max(decodes, FileReferenceCodec::decodeCount() - decodesBefore);
        h.manager->clearAll();
        h.settle();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = double(*std::min_element(stalls.begin(), stalls.end()));
    state.counters["worst_stall_ms"] = double(*std::max_element(stalls.begin(), stalls.end()));
    state.counters["peak_over_start_mb"] = peak;
    state.counters["kept_by_history_mb"] = kept;
    state.counters["file_checks"] = double(checks);
    state.counters["decodes"] = double(decodes);
}
// 0: the inspector, 1: the actions menu, 2: the preview window, 3: the history list.
BENCHMARK(BM_FileListViews)->DenseRange(0, 3)->ArgName("view")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const auto files = vanto::bench::takeArgument(argc, argv, "--files="))
        vanto::fileCount = std::max(1, std::atoi(files->c_str()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
