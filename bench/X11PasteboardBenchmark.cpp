// How long the clipboard layer needs from another client's copy to a finished snapshot of it
// (the type list, then the data, each fetched on the reader thread), beside the time `xclip -o` needs to read
// the same selection in the same run. The ratio of the two is the figure; xclip_start_ms is
// what of xclip's time only goes to starting a process.
//
// Sizes: 1 KB of text, 1 MB of text and a 10 MB PNG. The benchmark runs its own Xvfb.

#include "platform/clipboard/X11Pasteboard.h"
#include "platform/x11/X11EventConnection.h"

#include "tests/support/TestEnvironment.h"
#include "bench/BenchmarkDisplay.h"
#include "bench/CaptureBenchData.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace vanto {
namespace {

test::XvfbServer *server = nullptr;
X11Pasteboard *pasteboard = nullptr;

// Waits until the selection has no owner (the previous xclip is gone).
void clearOwner(std::unique_ptr<QProcess> &owner)
{
    if (!owner)
        return;
    const qint64 before = pasteboard->changeCount();
    owner->kill();
    owner->waitForFinished(5000);
    owner.reset();
    QElapsedTimer timer;
    timer.start();
    while (pasteboard->changeCount() == before && timer.elapsed() < 5000)
        QThread::msleep(1);
}

// xclip reads the data from a file: a large stdin write would need the event loop to finish.
std::unique_ptr<QProcess> copyWithXclip(const QString &path, const QString &target)
{
    const qint64 before = pasteboard->changeCount();
    auto owner = server->startClient(QStringLiteral("xclip"),
                                     {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                      QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                                      QStringLiteral("-i"), path});
    QElapsedTimer timer;
    timer.start();
    while (owner && pasteboard->changeCount() == before) {
        if (timer.elapsed() > 10000)
            return nullptr;
        QThread::usleep(200);
    }
    return owner;
}

// Serves the event loop until the pasteboard reports what the condition waits for.
void waitFor(const std::function<bool()> &ready)
{
    if (ready())
        return;
    QEventLoop loop;
    pasteboard->onChange = [&](qint64) {
        if (ready())
            loop.quit();
    };
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    pasteboard->onChange = nullptr;
}

void readSelection(benchmark::State &state, const QByteArray &data, const QString &target, const QString &type)
{
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    std::unique_ptr<QProcess> owner;
    double xclipSeconds = 0;
    double snapshotSeconds = 0;
    double startupSeconds = 0;
    for (auto _ : state) {
        clearOwner(owner);
        owner = copyWithXclip(file.fileName(), target);
        if (!owner) {
            state.SkipWithError("xclip did not take the clipboard");
            return;
        }

        QElapsedTimer timer;
        timer.start();
        pasteboard->changeCount();
        waitFor([] { return pasteboard->isReady(); });
        pasteboard->requestContents(128 * 1024 * 1024);
        waitFor([] { return pasteboard->hasContents(); });
        const qint64 ours = timer.nsecsElapsed();
        if (pasteboard->data(type) != data) {
            state.SkipWithError("the snapshot does not hold the copied data");
            return;
        }
        state.SetIterationTime(double(ours) / 1e9);
        snapshotSeconds += double(ours) / 1e9;

        QByteArray out;
        QElapsedTimer xclipTimer;
        xclipTimer.start();
        const int exitCode = server->run(QStringLiteral("xclip"),
                                         {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), target, QStringLiteral("-o")},
                                         {}, &out, 60000);
        xclipSeconds += double(xclipTimer.nsecsElapsed()) / 1e9;
        if (exitCode != 0 || out != data) {
            state.SkipWithError("xclip -o did not read the copied data");
            return;
        }
        // What of that is only starting a process.
        QElapsedTimer startupTimer;
        startupTimer.start();
        server->run(QStringLiteral("xclip"), {QStringLiteral("-version")}, {}, nullptr, 10000);
        startupSeconds += double(startupTimer.nsecsElapsed()) / 1e9;
    }
    clearOwner(owner);
    const double iterations = double(state.iterations());
    state.counters["snapshot_ms"] = snapshotSeconds / iterations * 1000;
    state.counters["xclip_o_ms"] = xclipSeconds / iterations * 1000;
    state.counters["xclip_start_ms"] = startupSeconds / iterations * 1000;
    state.counters["ratio"] = snapshotSeconds / xclipSeconds;
    state.SetBytesProcessed(int64_t(data.size()) * state.iterations());
}

void BM_Text1KB(benchmark::State &state)
{
    static const QByteArray data = bench::randomText(1024);
    readSelection(state, data, QStringLiteral("UTF8_STRING"), PasteboardType::string);
}

void BM_Text1MB(benchmark::State &state)
{
    static const QByteArray data = bench::randomText(1024 * 1024);
    readSelection(state, data, QStringLiteral("UTF8_STRING"), PasteboardType::string);
}

void BM_Png10MB(benchmark::State &state)
{
    static const QByteArray data = bench::noisePng();
    state.counters["png_bytes"] = double(data.size());
    readSelection(state, data, QStringLiteral("image/png"), PasteboardType::png);
}

BENCHMARK(BM_Text1KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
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
    QGuiApplication app(argc, argv);
    vanto::X11EventConnection connection;
    vanto::X11Pasteboard reader(&connection);
    if (!connection.isValid()) {
        std::fprintf(stderr, "no X connection\n");
        return 1;
    }
    vanto::server = &display;
    vanto::pasteboard = &reader;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
