// Panning the image canvas at 100 % in a 1600 x 1000 viewport, on the GUI thread: one frame is a
// scroll step, the synchronous repaint and the delivery of whatever tile the session's queue has
// finished meanwhile. An 8000 x 8000 image beside a 2000 x 2000 one in the same run; counters give
// the frames painted per second, the slowest frame (wall clock, and the GUI thread's own CPU time,
// which a loaded machine does not stretch), the frames over 50 ms and the tiles that arrived.

#include "base/SerialQueue.h"
#include "core/ImageEditor/ImageEditorCanvas.h"
#include "tests/support/FakeTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QScrollBar>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace vanto {
namespace {

constexpr int viewportWidth = 1600;
constexpr int viewportHeight = 1000;
constexpr qint64 windowBudget = 536870912;
constexpr int step = 24; // points per frame along each axis

QByteArray bitmap(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(x * 7, y * 3, (x ^ y) & 0xff);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(image);
    return bytes;
}

// Time the GUI thread itself ran, apart from waits for a core on a loaded machine.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Back and forth between 0 and the end of the range.
int bounce(qint64 travelled, int range)
{
    if (range <= 0)
        return 0;
    const qint64 period = 2 * qint64(range);
    const qint64 at = travelled % period;
    return int(at <= range ? at : period - at);
}

void BM_PanAtActualSize(benchmark::State &state)
{
    const int side = int(state.range(0));
    test::FakeTime time;
    auto session = std::make_unique<ImageEditorSession>(bitmap(side), windowBudget);
    session->queue().sync([] {});
    QCoreApplication::sendPostedEvents();
    if (session->size() != QSizeF(side, side)) {
        state.SkipWithError("the image did not load");
        return;
    }
    ImageEditorCanvas canvas(session.get(), time);
    canvas.setBackingScale(1);
    canvas.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int tiles = 0;
    canvas.setRenderer([&](const QRectF &region, double scale, std::function<void(QImage)> done) {
        session->renderRegion(region, scale, [&tiles, done = std::move(done)](QImage tile) {
            ++tiles;
            done(std::move(tile));
        });
    });
    canvas.resize(viewportWidth, viewportHeight);
    canvas.show();
    session->setZoom(1.0);
    QCoreApplication::processEvents();

    QScrollBar *horizontal = canvas.horizontalScrollBar();
    QScrollBar *vertical = canvas.verticalScrollBar();
    qint64 frames = 0;
    std::vector<qint64> times;
    qint64 slowestCpu = 0;
    times.reserve(std::size_t(state.max_iterations));
    QElapsedTimer total;
    total.start();
    for (auto _ : state) {
        QElapsedTimer frame;
        frame.start();
        const qint64 cpuStart = threadCpuNs();
        horizontal->setValue(bounce(frames * step, horizontal->maximum()));
        vertical->setValue(bounce(frames * step / 2, vertical->maximum()));
        canvas.viewport()->repaint();
        QCoreApplication::sendPostedEvents(); // tiles finished meanwhile
        times.push_back(frame.nsecsElapsed());
        slowestCpu = std::max(slowestCpu, threadCpuNs() - cpuStart);
        ++frames;
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    state.counters["frames_per_s"] = double(frames) / seconds;
    const auto slowest = std::max_element(times.begin(), times.end());
    state.counters["slowest_ms"] = double(*slowest) / 1e6;
    state.counters["slowest_cpu_ms"] = double(slowestCpu) / 1e6;
    state.counters["slowest_at"] = double(slowest - times.begin());
    state.counters["over_50ms"] = double(std::count_if(times.begin(), times.end(), [](qint64 t) { return t > 50000000; }));
    std::sort(times.begin(), times.end());
    state.counters["p99_ms"] = double(times[times.size() * 99 / 100]) / 1e6;
    state.counters["tiles"] = double(tiles);
    session->dispose();
}
BENCHMARK(BM_PanAtActualSize)
    ->ArgName("side")
    ->Arg(8000)
    ->Arg(2000)
    ->Iterations(600)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto
