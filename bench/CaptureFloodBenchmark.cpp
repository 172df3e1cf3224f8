// Resident memory under a flood of copies, with the real X11 clipboard, monitor, coordinator,
// store (128 MiB) and facade in one process. Each copy is made by another client (a thread of
// this process on its own X connection) and waited for until it is in the published list.
//
//   Distinct10KB   1,000 distinct copies of 10 KB of text: growth of resident memory against
//                  the bytes copied (per_copied_byte, at most 1.3), beside what the store charges
//                  for them (estimated_mb) and what the allocator hands out (heap_in_use_mb): resident
//                  memory well above that is allocator slack. further_per_copied_byte leaves out the
//                  pages the first capture touches once.
//   Flood1MB       distinct 1 MB texts, far beyond the limit: where resident memory levels off
//                  above the idle footprint (level_above_idle_mb), beside the limit.
//   FloodFileLists distinct lists of 200,000 files: the same.

#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "bench/CaptureRig.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "tests/support/TestEnvironment.h"
#include "bench/BenchmarkDisplay.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <unistd.h>

namespace vanto {
namespace {

constexpr qint64 limitBytes = qint64(128) * 1048576;
constexpr double mb = 1048576.0;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The facade over the X11 clipboard, set up afresh for every benchmark.
struct Capture {
    // Makes the copy and waits until it is published; false when it never is.
    bool copy(const QByteArray &target, const QByteArray &data)
    {
        const int captured = rig.harness.capturedCount;
        const int publishes = rig.harness.publishCount;
        rig.take(target, data);
        return test::waitUntil(
            [&] { return rig.harness.capturedCount > captured && rig.harness.publishCount > publishes; }, 60000);
    }

    bench::CaptureRig rig{limitBytes};
};

QByteArray distinctText(int bytes, int index)
{
    std::mt19937 random(unsigned(index) * 7919u + 1);
    QByteArray text(bytes, ' ');
    for (int i = 0; i < bytes; ++i)
        text[i] = (random() % 9 == 0) ? ' ' : char('a' + random() % 26);
    return text;
}

QByteArray fileList(int files, int index)
{
    QByteArray list;
    list.reserve(qsizetype(files) * 48);
    for (int i = 0; i < files; ++i)
        list += "file:///tmp/vanto-flood/" + QByteArray::number(index) + "/file-" + QByteArray::number(i) + "\r\n";
    return list;
}

// Copies until resident memory has had the chance to level off; the level is the highest
// resident size over the second half of the copies.
void flood(benchmark::State &state, int copies, const QByteArray &target,
           const std::function<QByteArray(int)> &make)
{
    for (auto _ : state) {
        Capture capture;
        const qint64 idle = residentBytes();
        qint64 level = 0;
        for (int i = 0; i < copies; ++i) {
            const QByteArray data = make(i);
            if (!capture.copy(target, data)) {
                state.SkipWithError("a copy was not captured");
                return;
            }
            if (i >= copies / 2)
                level = std::max(level, residentBytes());
        }
        state.counters["idle_mb"] = double(idle) / mb;
        state.counters["level_mb"] = double(level) / mb;
        state.counters["level_above_idle_mb"] = double(level - idle) / mb;
        state.counters["limit_mb"] = double(limitBytes) / mb;
        state.counters["ratio_to_limit"] = double(level - idle) / double(limitBytes);
        state.counters["estimated_mb"] = double(capture.rig.harness.store->snapshot().estimatedBytes) / mb;
    }
}

void BM_Distinct10KB(benchmark::State &state)
{
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    for (auto _ : state) {
        Capture capture;
        const qint64 idle = residentBytes();
        const qint64 idleHeap = heapInUse();
        qint64 copied = 0;
        // After the first copy: without the code and data pages that the first capture touches
        // once, what each further copy costs.
        qint64 afterFirst = 0;
        for (int i = 0; i < 1000; ++i) {
            const QByteArray text = distinctText(10 * 1024, i);
            copied += text.size();
            if (!capture.copy("UTF8_STRING", text)) {
                state.SkipWithError("a copy was not captured");
                return;
            }
            if (i == 0)
                afterFirst = residentBytes();
        }
        const qint64 growth = residentBytes() - idle;
        state.counters["further_per_copied_byte"] =
            double(residentBytes() - afterFirst) / double(copied - copied / 1000);
        const qint64 estimated = capture.rig.harness.store->snapshot().estimatedBytes;
        state.counters["copied_mb"] = double(copied) / mb;
        state.counters["growth_mb"] = double(growth) / mb;
        state.counters["heap_in_use_mb"] = double(heapInUse() - idleHeap) / mb;
        state.counters["estimated_mb"] = double(estimated) / mb;
        state.counters["per_copied_byte"] = double(growth) / double(copied);
        state.counters["per_estimated_byte"] = double(growth) / double(estimated);
    }
}

void BM_Flood1MB(benchmark::State &state)
{
    flood(state, 400, "UTF8_STRING", [](int i) { return distinctText(1024 * 1024, i); });
}

void BM_FloodFileLists(benchmark::State &state)
{
    flood(state, 40, "text/uri-list", [](int i) { return fileList(200000, i); });
}

BENCHMARK(BM_Distinct10KB)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Flood1MB)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FloodFileLists)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::XvfbServer display;
    if (!vanto::bench::startBenchmarkDisplay(display))
        return 1;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
