// Resident memory of the program as its own process on a private desktop, for distinct texts
// copied through the X clipboard by another client (an owner on its own X connection), with a
// tray host (trayer) in which the program's icon flashes at every copy, as on a user's desktop:
// - BM_HistoryResidentMemory/1000/10240/1: 1,000 distinct 10 KB copies (target: growth at most
//   1.3 times the bytes copied);
// - BM_HistoryResidentMemory/5120/20480/1: 100 MB of 20 KB copies (target: at most 1.2 times);
// - BM_HistoryResidentMemory/1000/10240/0: the first without a tray, for what the tray costs.
// Growth is the program's VmRSS (/proc/<pid>/status) after the last copy was stored, less its
// VmRSS once it had stored one short copy; the history limit is 256 MB, so nothing is evicted.

#include "bench/SelectionOwner.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/PrivateDesktop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestTray.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <memory>
#include <random>

namespace vanto {
namespace {

test::PrivateDesktop *desktop = nullptr;
constexpr double mb = 1048576.0;

// The owner of the clipboard; an owner serves until another client takes the clipboard, so it is
// taken from it before it goes, on every way out.
struct ClipboardOwnerSlot {
    ~ClipboardOwnerSlot()
    {
        if (owner)
            bench::SelectionOwner::clearClipboard();
    }
    std::unique_ptr<bench::SelectionOwner> owner;
};

// A field of /proc/<pid>/status in bytes; 0 when it cannot be read.
qint64 statusBytes(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QStringList lines(const QByteArray &text)
{
    return QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A window of that process lies inside the tray's (trayer's) windows.
bool embeddedInTray(qint64 pid)
{
    test::XvfbServer &display = desktop->display();
    QByteArray output;
    display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)},
                {}, &output);
    QStringList ours;
    for (const QString &id : lines(output))
        ours << QStringLiteral("0x%1 ").arg(id.trimmed().toULongLong(), 0, 16);
    output.clear();
    display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")},
                {}, &output);
    for (const QString &tray : lines(output)) {
        QByteArray tree;
        display.run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), tray.trimmed()}, {},
                    &tree);
        // The first line names the tray window itself; its descendants follow.
        const QString descendants = QString::fromLocal8Bit(tree).section(QStringLiteral("child"), 1);
        for (const QString &id : std::as_const(ours)) {
            if (descendants.contains(id))
                return true;
        }
    }
    return false;
}

QByteArray distinctResidentText(int bytes, int index)
{
    std::mt19937 random(unsigned(index) * 7919u + 1);
    QByteArray text(bytes, ' ');
    for (int i = 0; i < bytes; ++i)
        text[i] = (random() % 9 == 0) ? ' ' : char('a' + random() % 26);
    return text;
}

void BM_HistoryResidentMemory(benchmark::State &state)
{
    const int copies = int(state.range(0));
    const int bytes = int(state.range(1));
    const bool withTray = state.range(2) != 0;
    for (auto _ : state) {
        test::TestTray tray;
        if (withTray && !tray.start(&desktop->display())) {
            state.SkipWithError("the tray did not start");
            return;
        }
        test::VantoProcess vanto(QStringLiteral(VANTO_EXECUTABLE_PATH));
        {
            JsonUserDefaults defaults(vanto.defaultsFile());
            defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
            defaults.setInteger(QStringLiteral("vanto.historyMemoryLimitMB"), 256);
        }
        vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true"));
        vanto.start(desktop->environment());
        if (!test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 60000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (withTray && !test::waitUntil([&] { return embeddedInTray(vanto.processId()); }, 30000)) {
            state.SkipWithError("the icon did not appear in the tray");
            return;
        }
        ClipboardOwnerSlot slot;
        int stored = 0;
        const auto copy = [&](const QByteArray &text) {
            auto newer = std::make_unique<bench::SelectionOwner>("UTF8_STRING", text);
            newer->take();
            slot.owner = std::move(newer);
            ++stored;
            return test::waitUntil([&] { return vanto.said("stored a copy") >= stored; }, 60000);
        };
        // The pages the first capture touches once are not counted.
        if (!copy("a short first copy")) {
            state.SkipWithError("the first copy was not stored");
            return;
        }
        const qint64 pid = vanto.processId();
        const qint64 before = statusBytes(pid, "VmRSS:");
        qint64 copied = 0;
        for (int i = 0; i < copies; ++i) {
            const QByteArray text = distinctResidentText(bytes, i);
            copied += text.size();
            if (!copy(text)) {
                std::fprintf(stderr, "copy %d of %d was not stored\n", i + 1, copies);
                state.SkipWithError("a copy was not stored");
                return;
            }
        }
        const qint64 after = statusBytes(pid, "VmRSS:");
        state.counters["copied_mb"] = double(copied) / mb;
        state.counters["rss_before_mb"] = double(before) / mb;
        state.counters["rss_after_mb"] = double(after) / mb;
        state.counters["growth_mb"] = double(after - before) / mb;
        state.counters["per_copied_byte"] = double(after - before) / double(copied);
    }
}
BENCHMARK(BM_HistoryResidentMemory)
    ->Args({1000, 10240, 1})
    ->Args({5120, 20480, 1})
    ->Args({1000, 10240, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::PrivateDesktop desktop(argc, argv);
    QString error;
    if (!desktop.start(&error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    vanto::desktop = &desktop;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
