// One focused-input lookup against a real text input on a private desktop, beside one Peer.Ping
// round trip to the same application on the same accessibility bus in the same run: a GTK entry
// (zenity --entry holding typed text) and a Qt line edit (a client of ours), with the focus reports
// the program follows, and the GTK entry once more by a table that holds no report, which finds it
// by the toolkit's search for the focused state.
// Reported: the lookup's median and worst time, the ping's median, their ratio, and the
// accessibility calls, D-Bus calls and D-Bus round trips each lookup makes.

#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/FocusedInputLocator.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "tests/support/PrivateDesktop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vanto {
namespace {

// An application with a focused text input.
struct Target {
    std::unique_ptr<QProcess> process;
    qint64 pid = 0;
    QString appName;
};

struct Desktop {
    test::PrivateDesktop *privateDesktop = nullptr;
    AtSpiAccessibilityTable *table = nullptr;
    AtSpiAccessibilityTable *unreported = nullptr;
    Target zenity;
    Target qt;
    QDBusConnection accessibilityBus{QString()};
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

// The table's calls counted on their way through, in every lookup's own table too.
AccessibilityAPI counted(AccessibilityAPI api, std::atomic<quint64> &calls)
{
    auto counting = api;
    counting.copy = [&calls, api](const AccessibilityElement &e, const QString &name) {
        ++calls;
        return api.copy(e, name);
    };
    counting.copyMultiple = [&calls, api](const AccessibilityElement &e, const QStringList &names) {
        ++calls;
        return api.copyMultiple(e, names);
    };
    counting.boundsForRange = [&calls, api](const AccessibilityElement &e, AccessibilityTextRange range) {
        ++calls;
        return api.boundsForRange(e, range);
    };
    counting.isSettable = [&calls, api](const AccessibilityElement &e) {
        ++calls;
        return api.isSettable(e);
    };
    if (api.forLookup)
        counting.forLookup = [&calls, api] { return counted(api.forLookup(), calls); };
    return counting;
}

void lookUpRepeatedly(benchmark::State &state, const Target &target, AtSpiAccessibilityTable *table)
{
    std::atomic<quint64> accessibilityCalls{0};
    const AccessibilityAPI api = counted(table->api(), accessibilityCalls);
    FocusedInputLocator locator(accessibilityClient(api, [table] { return table->isTrusted(); }, true),
                                FocusedInputLocator::defaultBudget);
    std::vector<double> lookups;
    std::vector<double> pings;
    auto lookUpOnce = [&](double *seconds) {
        // Woken by the delivery itself: polling would round the time up to its interval.
        std::optional<FocusedInputOutcome> outcome;
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        auto lookup = locator.locate(target.pid, screens(), [&](const FocusedInputOutcome &o) {
            outcome = o;
            loop.quit();
        });
        if (!outcome)
            loop.exec();
        *seconds = double(timer.nsecsElapsed()) / 1e9;
        return outcome && outcome->geometry();
    };
    // The first lookups connect to the accessibility bus, and may meet the focus still moving.
    double seconds = 0;
    if (!test::waitUntil([&] { return lookUpOnce(&seconds); }, 20000)) {
        state.SkipWithError("the input was not located");
        return;
    }
    // A loaded machine may let a lookup outlast its budget now and then: counted, not timed.
    int notLocated = 0;
    accessibilityCalls = 0;
    const quint64 busCallsBefore = table->busCalls();
    const quint64 roundTripsBefore = table->busRoundTrips();
    for (auto _ : state) {
        if (!lookUpOnce(&seconds)) {
            ++notLocated;
            state.SetIterationTime(seconds);
            continue;
        }
        state.SetIterationTime(seconds);
        lookups.push_back(seconds);

        QElapsedTimer pingTimer;
        pingTimer.start();
        const auto ping = desktop.accessibilityBus.call(
            QDBusMessage::createMethodCall(target.appName, QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        pings.push_back(double(pingTimer.nsecsElapsed()) / 1e9);
        if (ping.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("the application does not answer Ping");
            return;
        }
    }
    if (lookups.empty()) {
        state.SkipWithError("the input was never located");
        return;
    }
    const double n = double(lookups.size() + notLocated);
    state.counters["not_located"] = notLocated;
    state.counters["lookup_median_ms"] = median(lookups) * 1000;
    state.counters["lookup_worst_ms"] = *std::max_element(lookups.begin(), lookups.end()) * 1000;
    state.counters["ping_median_ms"] = median(pings) * 1000;
    state.counters["ratio"] = median(lookups) / median(pings);
    state.counters["ax_calls_per_lookup"] = double(accessibilityCalls.load()) / n;
    state.counters["dbus_calls_per_lookup"] = double(table->busCalls() - busCallsBefore) / n;
    state.counters["dbus_round_trips_per_lookup"] = double(table->busRoundTrips() - roundTripsBefore) / n;
}

// The table follows focus reports, as the program's does, from before the entry took the focus.
void BM_FocusedInputLookup(benchmark::State &state)
{
    lookUpRepeatedly(state, desktop.zenity, desktop.table);
}

// A table that holds no focus report has to search for the focused element.
void BM_FocusedInputLookupWithoutReports(benchmark::State &state)
{
    lookUpRepeatedly(state, desktop.zenity, desktop.unreported);
}

bool startQtInput();

void BM_FocusedInputLookupQt(benchmark::State &state)
{
    if (!desktop.qt.process && !startQtInput()) {
        state.SkipWithError("the Qt input did not take the focus");
        return;
    }
    lookUpRepeatedly(state, desktop.qt, desktop.table);
}

BENCHMARK(BM_FocusedInputLookup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FocusedInputLookupWithoutReports)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FocusedInputLookupQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The application's own connection on the accessibility bus, for the ping.
bool findBusName(Target &target)
{
    return test::waitUntil(
        [&] {
            const auto names = desktop.accessibilityBus.interface()->registeredServiceNames().value();
            for (const auto &name : names) {
                if (name.startsWith(QLatin1Char(':'))
                    && desktop.accessibilityBus.interface()->servicePid(name).value() == uint(target.pid)) {
                    target.appName = name;
                    return true;
                }
            }
            return false;
        },
        20000);
}

bool setUp(QString *error)
{
    desktop.zenity.process = desktop.privateDesktop->startTextEntry();
    if (!desktop.zenity.process
        || desktop.privateDesktop->display().run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("hello")})
            != 0) {
        *error = QStringLiteral("zenity did not show its entry");
        return false;
    }
    desktop.zenity.pid = desktop.zenity.process->processId();
    // A keyboard grab, taken and let go, as a shortcut's press does: the entry loses the focus
    // and gains it back, and reports both, whether or not it reported its first focus.
    xcb_connection_t *x = xcb_connect(qPrintable(desktop.privateDesktop->display().display()), nullptr);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        *error = QStringLiteral("cannot connect to the display");
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    std::free(xcb_grab_keyboard_reply(
        x, xcb_grab_keyboard(x, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    xcb_ungrab_keyboard(x, XCB_CURRENT_TIME);
    xcb_disconnect(x);
    const QDBusReply<QString> address = desktop.privateDesktop->bus().connection().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    desktop.accessibilityBus = QDBusConnection::connectToBus(address.value(), QStringLiteral("bench-ping"));
    if (!findBusName(desktop.zenity)) {
        *error = QStringLiteral("zenity is not on the accessibility bus");
        return false;
    }
    return true;
}

// The Qt input takes the focus from zenity: started once zenity's lookups are done.
bool startQtInput()
{
    desktop.qt.process = std::make_unique<QProcess>();
    auto &qt = *desktop.qt.process;
    auto environment = desktop.privateDesktop->environment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    qt.setProcessEnvironment(environment);
    qt.setStandardErrorFile(QProcess::nullDevice());
    qt.start(QStringLiteral(VANTO_QT_TEXT_INPUT_PATH), {});
    desktop.qt.pid = qt.processId();
    QByteArray output;
    if (!test::waitUntil(
            [&] {
                output += qt.readAllStandardOutput();
                return output.contains("ready");
            },
            20000)
        || !findBusName(desktop.qt))
        return false;
    return true;
}

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::PrivateDesktop desktop(argc, argv);
    vanto::desktop.privateDesktop = &desktop;
    QString error;
    if (!desktop.start(&error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    vanto::AtSpiAccessibilityTable table(desktop.bus().connection(), vanto::AtSpiAccessibilityTable::primaryScreenMapping());
    table.startFocusTracking();
    vanto::AtSpiAccessibilityTable unreported(desktop.bus().connection(),
                                              vanto::AtSpiAccessibilityTable::primaryScreenMapping());
    vanto::desktop.table = &table;
    vanto::desktop.unreported = &unreported;
    if (!vanto::setUp(&error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-ping"));
    for (auto *target : {&vanto::desktop.zenity, &vanto::desktop.qt}) {
        if (target->process) {
            target->process->kill();
            target->process->waitForFinished();
        }
    }
    return 0;
}
