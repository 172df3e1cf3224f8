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

#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardManager.h"
#include "bench/BenchmarkDisplay.h"
#include "bench/SelectionOwner.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "platform/workspace/X11Workspace.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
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
#include <random>

namespace vanto {
namespace {

test::CoordinatorHarness *harness = nullptr;

// Noise does not compress: a PNG of about 10 MB, different in every variant.
QByteArray noisePng(int variant)
{
    QImage image(1620, 1620, QImage::Format_ARGB32);
    std::mt19937 random(11 + variant);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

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
    const QList<ClipboardItem> &items = harness->manager->items();
    return !items.isEmpty() && items.front().type() == ClipboardItemType::image
        && items.front().createdAt() == harness->time.now();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void captureStall(benchmark::State &state, const std::vector<QByteArray> &copies, const QByteArray &target)
{
    if (copies.empty() || copies.front().isEmpty()) {
        state.SkipWithError("the image could not be made (no TIFF support?)");
        return;
    }
    std::vector<double> stalls;
    std::vector<double> captures;
    std::unique_ptr<bench::SelectionOwner> owner;
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray &data = copies[next++ % copies.size()];
        // Entries are ordered by the time of their copy; the new one is known by its time.
        harness->time.advance(std::chrono::seconds(1));
        auto newer = std::make_unique<bench::SelectionOwner>(target, data);
        QElapsedTimer timer;
        test::StallMeter meter;
        newer->take();
        timer.start();
        owner = std::move(newer);
        QEventLoop loop;
        auto connection = QObject::connect(harness->manager.get(), &ClipboardManager::itemsChanged, &loop, [&] {
            if (published())
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!published())
            loop.exec();
        QObject::disconnect(connection);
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
    owner.reset();
    state.counters["longest_stall_ms"] = *std::min_element(stalls.begin(), stalls.end());
    state.counters["worst_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["capture_ms"] = median(captures);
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
            all.push_back(noisePng(i));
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
        vanto::AppFocusTracker focus(vanto::X11Workspace::shared(), vanto::AppFocusTracker::ownBundleIdentifier(),
                                     QCoreApplication::applicationPid());
        auto monitor = std::make_shared<vanto::ClipboardMonitor>(vanto::X11Pasteboard::shared(), focus);
        vanto::test::CoordinatorHarness harness(qint64(512) * 1048576, &vanto::X11Pasteboard::shared(), monitor);
        // A 40-megapixel image takes 160 MB decoded.
        harness.settings->setHistoryMemoryLimitMB(256);
        harness.manager->capturePauseController().restoreAtLaunch();
        vanto::harness = &harness;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        monitor->stop();
    }
    return 0;
}
