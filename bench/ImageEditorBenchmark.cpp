// The image editor's pixel side on a large image:
//  - the visible region of a 1600 x 1000 viewport at fit, 100% and 400%, fresh and after ten
//    edits, on 8000 x 8000 and 2000 x 2000, beside QImage::copy of the same source rectangle;
//  - apply, undo and redo, and a sample, on 8000 x 8000 beside 256 x 256;
//  - a full PNG export beside QImageWriter writing the same pixels, with peak memory;
//  - the refusal of an 8192 x 8193 export, with the bytes allocated meanwhile.

#include "bench/ProcessMemory.h"
#include "base/SerialQueue.h"
#include "core/ImageEditor/ImageEditorPixels.h"
#include "core/ImageEditor/ImageEditorSession.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vanto {
namespace {

using Op = ImageEditOperation;

constexpr int viewportWidth = 1600;
constexpr int viewportHeight = 1000;
constexpr qint64 windowBudget = 536870912;

// Each side is painted once and kept until the process ends, so later benchmarks do not pay for it
// again. References handed out stay valid while other sizes are added, because std::map does not
// move its elements. The 8000 side alone holds 256,000,000 bytes.
const QImage &image(int side)
{
    static std::map<int, QImage> images;
    auto &made = images[side];
    if (made.isNull()) {
        made = QImage(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto *line = reinterpret_cast<QRgb *>(made.scanLine(y));
            // qRgb keeps the low eight bits of each channel, so the pattern wraps: x = 300, y =
            // 100 gives red 52, green 44 and blue 72.
            for (int x = 0; x < side; ++x)
                line[x] = qRgb(x * 7, y * 3, (x ^ y) & 0xff);
        }
    }
    return made;
}

// The second crop is measured on what the first one left. From 8000, the first asks for 7800
// square and the second, 50 pixels in, for 7700 square.
std::vector<Op> tenEdits(int side)
{
    return {Op::rotateClockwise(),       Op::flipHorizontal(), Op::crop(QRectF(100, 100, side - 200, side - 200)),
            Op::rotateCounterclockwise(), Op::flipVertical(),   Op::rotateClockwise(),
            Op::flipHorizontal(),         Op::crop(QRectF(50, 50, side - 300, side - 300)), Op::rotateClockwise(),
            Op::flipVertical()};
}

// Both variants describe the same original; only the edited one carries the ten operations for the
// pixel code to map through.
ImageEditPlan planFor(int side, bool edited)
{
    return edited ? ImageEditPlan::replay(QSize(side, side), tenEdits(side)) : ImageEditPlan(QSize(side, side));
}

// zoom 0 stands for fit.
std::pair<QRect, double> visibleRegion(QSize size, int zoom)
{
    if (zoom == 0) {
        // The tighter side decides: 8000 x 8000 gives min(0.2, 0.125) = 0.125, hence about 1000 x
        // 1000 on screen.
        const double fitted = std::min(double(viewportWidth) / size.width(), double(viewportHeight) / size.height());
        return {QRect(QPoint(0, 0), size), fitted};
    }
    // A higher zoom shows fewer image pixels: at 4 the region is 400 x 250, which scales back up
    // to 1600 x 1000. The min keeps the region inside an image smaller than that.
    const QSize shown(std::min(size.width(), viewportWidth / zoom), std::min(size.height(), viewportHeight / zoom));
    const QPoint corner((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2);
    return {QRect(corner, shown), double(zoom)};
}

// The order matters: the empty job waits behind work already queued, and only then are the events
// which that work posted to this thread delivered. It needs the QCoreApplication made in main.
void settle(ImageEditorSession &session)
{
    session.queue().sync([] {});
    QCoreApplication::sendPostedEvents();
}

// The session takes encoded bytes, not a QImage, so the pixels go through BMP first. Settling
// before the return keeps the loading out of the callers' timed loops.
std::unique_ptr<ImageEditorSession> loadedSession(const QImage &pixels)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(pixels);
    auto session = std::make_unique<ImageEditorSession>(bmp, windowBudget);
    settle(*session);
    return session;
}

// Arguments: image side, zoom (0 = fit), edited.
void BM_RenderVisibleRegion(benchmark::State &state)
{
    const int side = int(state.range(0));
    const ImageEditPlan plan = planFor(side, state.range(2) != 0);
    const auto [region, scale] = visibleRegion(plan.size(), int(state.range(1)));
    const QImage &original = image(side);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageEditorPixels::render(original, plan, region, scale));
    // Rendered once more after the timed loop, just to count output pixels at four bytes each.
    state.counters["out_px"] = double(ImageEditorPixels::render(original, plan, region, scale).sizeInBytes() / 4);
}

void BM_QImageCopyOfSameRect(benchmark::State &state)
{
    const int side = int(state.range(0));
    const ImageEditPlan plan = planFor(side, state.range(2) != 0);
    // The region is in edited coordinates, so the plan maps it back to the original. The copy is
    // not scaled: at fit it takes the whole source rectangle at full resolution.
    const QRect source = plan.sourceRect(visibleRegion(plan.size(), int(state.range(1))).first);
    const QImage &original = image(side);
    for (auto _ : state)
        benchmark::DoNotOptimize(original.copy(source));
}

// Shared by both benchmarks so that their rows pair up: 2 sides x 3 zooms x 2 edit states, 12
// each.
void renderArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"side", "zoom", "edited"});
    for (int side : {8000, 2000})
        for (int zoom : {0, 1, 4})
            for (int edited : {0, 1})
                b->Args({side, zoom, edited});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RenderVisibleRegion)->Apply(renderArguments);
BENCHMARK(BM_QImageCopyOfSameRect)->Apply(renderArguments);

// One apply, undo and redo, then the undo that lets the next apply drop the redo tail.
void BM_ApplyUndoRedo(benchmark::State &state)
{
    auto session = loadedSession(image(int(state.range(0))));
    for (const Op &op : tenEdits(int(state.range(0))))
        session->apply(op);
    // Every pass ends on the edits it began with, so the history does not grow with the iteration
    // count.
    for (auto _ : state) {
        session->apply(Op::rotateClockwise());
        session->undo();
        session->redo();
        session->undo();
    }
}
BENCHMARK(BM_ApplyUndoRedo)->ArgName("side")->Arg(8000)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_Sample(benchmark::State &state)
{
    const int side = int(state.range(0));
    const ImageEditPlan plan = planFor(side, true);
    const QImage &original = image(side);
    const QPoint pixel(plan.size().width() / 2, plan.size().height() / 2);
    // Nine by nine with the sampled pixel in the middle: four pixels on either side of it.
    const QRect region(pixel - QPoint(4, 4), QSize(9, 9));
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageEditorPixels::sample(original, plan, pixel, region));
}
BENCHMARK(BM_Sample)->ArgName("side")->Arg(8000)->Arg(256)->Unit(benchmark::kMicrosecond);

// Arguments: edited. PNG and TIFF, as the session exports.
void BM_ExportWhole(benchmark::State &state)
{
    const QImage &original = image(8000);
    const ImageEditPlan plan = planFor(8000, state.range(0) != 0);
    // Taken after the image exists, so that painting it does not count towards the peak.
    const qint64 before = bench::startPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageEditorPixels::encode(original, plan, QRect(QPoint(0, 0), plan.size())));
    // VmHWM is the high-water mark of resident memory, so this is the largest rise over both
    // iterations, not their sum.
    state.counters["peak_MB_above_start"] = double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
}
BENCHMARK(BM_ExportWhole)->ArgName("edited")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

// Writes the unedited original, so its direct counterpart is BM_ExportWhole with edited 0.
void BM_QImageWriterSamePixels(benchmark::State &state)
{
    const QImage &original = image(8000);
    const qint64 before = bench::startPeak();
    for (auto _ : state) {
        for (const char *format : {"png", "tiff"}) {
            // Declared inside the format loop, so the PNG bytes are released before the TIFF is
            // written and the peak never holds both results.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, format).write(original);
            benchmark::DoNotOptimize(bytes);
        }
    }
    state.counters["peak_MB_above_start"] = double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
}
BENCHMARK(BM_QImageWriterSamePixels)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_RefuseTooLargeExport(benchmark::State &state)
{
    // One row, or 8192 pixels, more than an 8192 square.
    QImage tall(8192, 8193, QImage::Format_RGB32);
    tall.fill(Qt::gray);
    auto session = loadedSession(tall);
    // Drops this function's own pixels before the heap is first read.
    tall = QImage();
    bool refused = true;
    const auto heapBefore = mallinfo2();
    for (auto _ : state) {
        session->exportImage(false, [&refused](ImageEditorSession::ExportResult result) {
            // A result can only turn the flag off, so a single export that succeeds or fails for
            // another reason spoils the whole run.
            refused = refused && !result.hasValue() && result.error() == ImageEditorFailure::exportTooLarge;
        });
    }
    const auto heapAfter = mallinfo2();
    // Large blocks are mapped outside the heap arenas and counted in hblkhd, so both fields are
    // added. The casts come before the subtraction because the fields are unsigned and a shrinking
    // heap would wrap. The figure is the net change over all iterations.
    state.counters["heap_bytes_grown"] =
        double(qint64(heapAfter.uordblks + heapAfter.hblkhd) - qint64(heapBefore.uordblks + heapBefore.hblkhd));
    if (!refused)
        state.SkipWithError("the export was not refused");
}
BENCHMARK(BM_RefuseTooLargeExport)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vanto

// Written out instead of BENCHMARK_MAIN because the application object has to exist before a
// session's posted events can be delivered.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
