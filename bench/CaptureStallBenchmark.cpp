// How long the GUI thread stalls while a large image is captured: from another client taking
// the clipboard until the image is the first item of the facade's published list, with the real
// X11 clipboard, monitor (0.3 s poll) and coordinator. A 5 ms timer on the GUI thread
// (test::StallMeter) records the longest gap between its ticks. A busy machine lengthens a gap
// now and then, a blocked GUI thread on every try: each case is tried three times and the best
// try counts. Target: at most 16 ms (one frame).
//
// Cases: a PNG of about 10 MB (noise) and a 40-megapixel TIFF (kept as PNG). The reference, in
// the same run: the longest gap while the GUI thread has nothing to do for as long as a capture
// takes (what the machine's load alone costs).
// Counters: longest_stall_ms (best of three), worst_stall_ms, capture_ms (median), image_bytes.

#include "app/Services/history/ClipboardManager.h"
#include "bench/BenchmarkDisplay.h"
#include "bench/CaptureBenchData.h"
#include "bench/CaptureRig.h"
#include "tests/support/StallMeter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace vanto {
namespace {

bench::CaptureRig *rig = nullptr;

// 8000 x 5000 pixels of bands, LZW-compressed: a few megabytes on the wire, 160 MB decoded.
QByteArray largeTiff(int variant)
{
    QImage image(8000, 5000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        const quint32 band = qRgb((y / 40 * 37 + variant * 50) % 256, (y / 25 * 11) % 256, variant * 70 % 256);
        std::fill(line, line + image.width(), band);
        for (int x = variant; x < image.width(); x += 500)
            line[x] = qRgb(255, 255, 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);
    if (!writer.write(image))
        return {};
    return bytes;
}

// The newest copy is in the published list: an image entry made at the current time.
bool published()
{
    const QList<ClipboardItem> &items = rig->harness.manager->items();
    return !items.isEmpty() && items.front().type() == ClipboardItemType::image
        && items.front().createdAt() == rig->harness.time.now();
}

void captureStall(benchmark::State &state, const std::vector<QByteArray> &copies, const QByteArray &target)
{
    if (copies.empty() || copies.front().isEmpty()) {
        state.SkipWithError("the image could not be made (no TIFF support?)");
        return;
    }
    std::vector<double> stalls;
    std::vector<double> captures;
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray &data = copies[next++ % copies.size()];
        // The new entry is known by its time.
        test::StallMeter meter;
        const QElapsedTimer timer = rig->take(target, data);
        rig->waitForPublished(published, 60000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!published()) {
            state.SkipWithError("the image did not reach the published list");
            return;
        }
        state.SetIterationTime(ms / 1000);
        captures.push_back(ms);
        stalls.push_back(double(meter.longestGapMs()));
    }
    bench::SelectionOwner::clearClipboard();
    rig->owner.reset();
    state.counters["longest_stall_ms"] = *std::min_element(stalls.begin(), stalls.end());
    state.counters["worst_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["capture_ms"] = bench::median(captures);
    state.counters["image_bytes"] = double(copies.front().size());
}

void BM_IdleReference(benchmark::State &state)
{
    std::vector<double> stalls;
    for (auto _ : state) {
        test::StallMeter meter;
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        stalls.push_back(double(meter.longestGapMs()));
        state.SetIterationTime(1.5);
    }
    state.counters["longest_stall_ms"] = *std::min_element(stalls.begin(), stalls.end());
    state.counters["worst_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
}

void BM_Png10MB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 3; ++i)
            all.push_back(bench::noisePng(i));
        return all;
    }();
    captureStall(state, copies, "image/png");
}

void BM_Tiff40Megapixels(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 3; ++i)
            all.push_back(largeTiff(i));
        return all;
    }();
    captureStall(state, copies, "image/tiff");
}

BENCHMARK(BM_IdleReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Png10MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tiff40Megapixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
        // A 40-megapixel image takes 160 MB decoded.
        rig.harness.settings->setHistoryMemoryLimitMB(256);
        vanto::rig = &rig;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
