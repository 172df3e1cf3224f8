// One focused-input lookup against a real GTK entry (zenity --entry holding typed text) on a
// private desktop, beside one Peer.Ping round trip to the same application on the same
// accessibility bus in the same run. Reported: the lookup's median and worst time, the ping's
// median, their ratio, and the accessibility and D-Bus calls each lookup makes.

#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/FocusedInputLocator.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "tests/platform/accessibility/AccessibilityTestBus.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"
#include "bench/BenchmarkDisplay.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace vanto {
namespace {

struct Desktop {
    test::XvfbServer *display = nullptr;
    test::AccessibilityTestBus *bus = nullptr;
    AtSpiAccessibilityTable *table = nullptr;
    std::unique_ptr<QProcess> zenity;
    qint64 pid = 0;
    QDBusConnection accessibilityBus{QString()};
    QString appName;
} desktop;

FocusedInputDesktop screens()
{
    const QRectF primary(QPointF(0, 0), QSizeF(QGuiApplication::primaryScreen()->size()));
    return {primary, {primary}};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_FocusedInputLookup(benchmark::State &state)
{
    // The table's calls counted on their way through.
    std::atomic<quint64> accessibilityCalls{0};
    AccessibilityAPI api = desktop.table->api();
    auto counted = api;
    counted.copy = [&](const AccessibilityElement &e, const QString &name) {
        ++accessibilityCalls;
        return api.copy(e, name);
    };
    counted.boundsForRange = [&](const AccessibilityElement &e, TextRange range) {
        ++accessibilityCalls;
        return api.boundsForRange(e, range);
    };
    counted.isSettable = [&](const AccessibilityElement &e) {
        ++accessibilityCalls;
        return api.isSettable(e);
    };
    FocusedInputLocator locator(accessibilityClient(counted, [] { return desktop.table->isTrusted(); }, true),
                                FocusedInputLocator::defaultBudget);
    std::vector<double> lookups;
    std::vector<double> pings;
    const quint64 busCallsBefore = desktop.table->busCalls();
    for (auto _ : state) {
        std::optional<FocusedInputOutcome> outcome;
        QElapsedTimer timer;
        timer.start();
        auto lookup = locator.locate(desktop.pid, screens(), [&](const FocusedInputOutcome &o) { outcome = o; });
        test::waitUntil([&] { return outcome.has_value(); }, 10000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!outcome || !outcome->geometry()) {
            state.SkipWithError("the entry was not located");
            return;
        }
        state.SetIterationTime(seconds);
        lookups.push_back(seconds);

        QElapsedTimer pingTimer;
        pingTimer.start();
        const auto ping = desktop.accessibilityBus.call(
            QDBusMessage::createMethodCall(desktop.appName, QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        pings.push_back(double(pingTimer.nsecsElapsed()) / 1e9);
        if (ping.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("the application does not answer Ping");
            return;
        }
    }
    const double n = double(lookups.size());
    state.counters["lookup_median_ms"] = median(lookups) * 1000;
    state.counters["lookup_worst_ms"] = *std::max_element(lookups.begin(), lookups.end()) * 1000;
    state.counters["ping_median_ms"] = median(pings) * 1000;
    state.counters["ratio"] = median(lookups) / median(pings);
    state.counters["ax_calls_per_lookup"] = double(accessibilityCalls.load()) / n;
    state.counters["dbus_calls_per_lookup"] = double(desktop.table->busCalls() - busCallsBefore) / n;
}

BENCHMARK(BM_FocusedInputLookup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

bool setUp(QString *error)
{
    if (!desktop.bus->start(error) || !desktop.bus->startAccessibilityBus(error))
        return false;
    desktop.zenity = std::make_unique<QProcess>();
    auto &zenity = *desktop.zenity;
    zenity.setProcessEnvironment(desktop.bus->environment());
    zenity.setStandardOutputFile(QProcess::nullDevice());
    zenity.setStandardErrorFile(QProcess::nullDevice());
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
    desktop.pid = zenity.processId();
    const bool mapped = test::waitUntil(
        [&] {
            return desktop.display->run(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(desktop.pid)})
                == 0;
        },
        20000);
    if (!mapped || desktop.display->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("hello")}) != 0) {
        *error = QStringLiteral("zenity did not show its entry");
        return false;
    }
    // The application's own connection on the accessibility bus, for the ping.
    const QDBusReply<QString> address = desktop.bus->connection().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    desktop.accessibilityBus = QDBusConnection::connectToBus(address.value(), QStringLiteral("bench-ping"));
    return test::waitUntil(
        [&] {
            const auto names = desktop.accessibilityBus.interface()->registeredServiceNames().value();
            for (const auto &name : names) {
                if (name.startsWith(QLatin1Char(':'))
                    && desktop.accessibilityBus.interface()->servicePid(name).value() == uint(desktop.pid)) {
                    desktop.appName = name;
                    return true;
                }
            }
            return false;
        },
        20000);
}

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::XvfbServer display;
    QString error;
    if (!vanto::bench::startBenchmarkDisplay(display, true))
        return 1;
    QGuiApplication app(argc, argv);
    vanto::test::AccessibilityTestBus bus;
    vanto::desktop.display = &display;
    vanto::desktop.bus = &bus;
    if (!vanto::setUp(&error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    vanto::AtSpiAccessibilityTable table(bus.connection(), vanto::AtSpiAccessibilityTable::primaryScreenMapping());
    vanto::desktop.table = &table;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-ping"));
    vanto::desktop.zenity->kill();
    vanto::desktop.zenity->waitForFinished();
    return 0;
}
