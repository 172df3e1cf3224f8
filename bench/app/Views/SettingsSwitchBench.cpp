// The settings mode of the panel's content, offscreen: entering the settings, switching through
// the five categories and entering the list again, each step followed by the GUI thread's longest
// stall (test::StallMeter) while the step's work and its paints run, the shortest over the tries.
// Target: under 50 ms a step.

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/StallMeter.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace vanto {
namespace {

// Runs the step with a stall meter running, then lets its posted work and paints run.
qint64 stallOf(const std::function<void()> &step)
{
    test::StallMeter meter;
    step();
    QEventLoop loop;
    QTimer::singleShot(80, &loop, &QEventLoop::quit);
    loop.exec();
    return meter.longestGapMs();
}

void BM_SettingsCategorySwitch(benchmark::State &state)
{
    test::CoordinatorHarness h;
    auto authenticator = std::make_shared<FakeUserPresenceAuthenticator>();
    ClipboardHistoryAccessController access([] { return false; }, authenticator);
    access.requestAccess([](bool) {});
    FakeDesktopPreferences preferences;
    // The move and fade are timed animations of their own; the stall is the work of a switch.
    preferences.setReduceMotion(true);
    RootContainerView::Services services;
    services.settings = h.settings.get();
    services.navigation = h.navigation.get();
    services.manager = h.manager.get();
    services.historyAccess = &access;
    services.toasts = &h.toasts;
    services.scheduler = &h.time;
    services.preferences = &preferences;
    AppNavigationState &navigation = *h.navigation;
    services.makeSettingsContainer = [&navigation](AppSettings &settings, QWidget *parent) -> QWidget * {
        return new SettingsContainerView(settings, navigation, parent);
    };
    RootContainerView root(services);
    root.resize(560, 600);
    root.show();
    QApplication::processEvents();

    // A busy machine stalls a step now and then, a slow step on every try: the shortest of the
    // tries' longest stalls is the step's own.
    std::map<QString, qint64> shortest;
    const auto record = [&shortest](const QString &name, qint64 stall) {
        const auto it = shortest.find(name);
        shortest[name] = it == shortest.end() ? stall : std::min(it->second, stall);
    };
    for (auto _ : state) {
        record(QStringLiteral("enterSettings"), stallOf([&] { navigation.openSettings(SettingsCategory::general); }));
        for (SettingsCategory category : allSettingsCategories())
            record(rawValue(category), stallOf([&] { navigation.selectSettingsSection(category); }));
        record(QStringLiteral("enterList"), stallOf([&] { navigation.returnToClipboard(); }));
    }
    for (const auto &[name, stall] : shortest)
        state.counters[name.toStdString() + "_stall_ms"] = double(stall);
}
BENCHMARK(BM_SettingsCategorySwitch)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto
