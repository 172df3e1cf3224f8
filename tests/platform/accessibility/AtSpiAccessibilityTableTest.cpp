#include "core/Services/FocusedInputLocator.h"
#include "base/DelayedWorkItem.h"
#include "base/MainQueue.h"
#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/FocusedInputLog.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "platform/accessibility/AtSpiReplies.h"
#include "tests/platform/accessibility/FakeAtSpiProcess.h"
#include "tests/support/AccessibilityTestBus.h"
#include "tests/support/Wait.h"

#include "tests/support/StallMeter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vanto;

namespace {

using Outcome = FocusedInputLocator::Outcome;
using Failure = FocusedInputLocator::Failure;

const FocusedInputDesktop desktop{QRectF(0, 0, 1280, 1024), {QRectF(0, 0, 1280, 1024)}};
// The fake's caret at offset 3: (110, 220, 0, 18) in root pixels, 18 tall, on a 1024-tall screen.
const Outcome fakeCaret = Outcome::located({QRectF(110, 786, 1, 18), FocusedInputSource::caret});

std::optional<Outcome> lookUp(FocusedInputLocator &locator, qint64 pid, double *seconds = nullptr, int waitMs = 5000)
{
    std::optional<Outcome> outcome;
    QElapsedTimer timer;
    timer.start();
    auto lookup = locator.locate(pid, desktop, [&](const Outcome &o) { outcome = o; });
    test::waitUntil([&] { return outcome.has_value(); }, waitMs);
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return outcome;
}

void sayAgain(int attempt, const QString &cause)
{
    std::printf("attempt %d: %s; again\n", attempt, qPrintable(cause));
    std::fflush(stdout);
}

// The lookup as the program makes it, on a clock, a budget timer and call time-outs stretched
// this many times: a loaded sanitizer build answers within them, and what is asked, in how many
// round trips, stays the same.
constexpr double patience = 20;

AccessibilityAPI patient(AccessibilityAPI api)
{
    api.setTimeout = [setTimeout = api.setTimeout](const AccessibilityElement &element, float seconds) {
        return setTimeout(element, seconds * float(patience));
    };
    if (api.forLookup)
        api.forLookup = [forLookup = api.forLookup] { return patient(forLookup()); };
    return api;
}

class PatientLocator : public FocusedInputLocator {
public:
    explicit PatientLocator(AtSpiAccessibilityTable &table)
        : FocusedInputLocator(
              accessibilityClient(patient(table.api()), [&table] { return table.isTrusted(); }, true), maxBudget,
              [] { return monotonicSeconds() / patience; },
              [](double delay, std::shared_ptr<DelayedWorkItem> item) {
                  const auto ms = static_cast<int>(std::ceil(delay * patience * 1000));
                  MainQueue::asyncIfNeeded([ms, item] {
                      QTimer::singleShot(ms, QCoreApplication::instance(), [item] { item->perform(); });
                  });
              },
              [](std::function<void()> block) { MainQueue::async(std::move(block)); })
        , m_table(table)
    {
    }
    AtSpiAccessibilityTable &table() { return m_table; }

private:
    AtSpiAccessibilityTable &m_table;
};

// One lookup, once the table has connected to the accessibility bus: the trust check waits for
// that no longer than the program may.
std::optional<Outcome> lookUp(PatientLocator &locator, qint64 pid)
{
    EXPECT_TRUE(test::waitUntil([&] { return locator.table().isTrusted(); }, 20000));
    return lookUp(locator, pid, nullptr, int(FocusedInputLocator::maxBudget * patience * 1000) + 10000);
}

// Every call the lookup may make: roles, states, offsets and extents, never text or names.
bool onlyGeometryAsked(const QStringList &calls)
{
    static const QRegularExpression allowed(QStringLiteral(
        "^(org\\.a11y\\.Bus\\.GetAddress|org\\.a11y\\.atspi\\.Registry\\.RegisterEvent"
        "|org\\.a11y\\.atspi\\.Accessible\\.(GetChildren|GetRole|GetState)"
        "|org\\.freedesktop\\.DBus\\.Properties\\.Get\\.(CaretOffset|Parent|ChildCount|ToolkitName|Version)"
        "|org\\.a11y\\.atspi\\.Component\\.(GetExtents|GetPosition|GetSize)"
        "|org\\.a11y\\.atspi\\.Text\\.(GetNSelections|GetSelection|GetCharacterExtents|GetRangeExtents)) "));
    for (const auto &call : calls) {
        if (!allowed.match(call).hasMatch()) {
            ADD_FAILURE() << "asked for " << qPrintable(call);
            return false;
        }
    }
    return !calls.isEmpty();
}

// Makes a call the fake logs after everything asked before it, and answers how many calls the
// fake has logged by then. `settle` also takes in what reached this side meanwhile, so that on
// the table's own connection the mark comes after any report the fake sent before it.
qsizetype markCalls(const AccessibilityAPI &api, test::FakeAtSpiProcess &fake, int &marks, bool settle)
{
    const QString line =
        QStringLiteral("org.a11y.atspi.Accessible.GetRole /org/a11y/atspi/accessible/mark%1").arg(++marks);
    const AccessibilityElement element{fake.appName(), line.section(QLatin1Char(' '), 1), 0};
    api.setTimeout(element, 10);
    api.copy(element, QStringLiteral("AXRole"));
    EXPECT_TRUE(test::waitUntil([&] { return fake.calls().contains(line); }));
    if (settle)
        QCoreApplication::processEvents();
    return fake.calls().size();
}

} // namespace

TEST(AtSpiAccessibilityTable, LocatesTheFocusedEntryAskingOnlyForGeometry)
{
    test::FakeAtSpiProcess fake;
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    PatientLocator locator(table);
    EXPECT_EQ(lookUp(locator, fake.pid()), fakeCaret);
    const auto calls = fake.calls();
    EXPECT_TRUE(onlyGeometryAsked(calls));
    // The scroll pane around the entry was consulted for the visible frame.
    EXPECT_TRUE(calls.contains(QStringLiteral("org.a11y.atspi.Component.GetExtents /org/a11y/atspi/accessible/scroll")));
    // Another process has no application here.
    EXPECT_EQ(lookUp(locator, fake.pid() + 100000), Outcome::unavailable(Failure::noFocusedElement));
}

TEST(AtSpiAccessibilityTable, FallsBackOnTheLastFocusEventWithoutASearchableTree)
{
    test::FakeAtSpiProcess fake({QStringLiteral("--no-collection"), QStringLiteral("--no-children")});
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    PatientLocator locator(table);
    EXPECT_EQ(lookUp(locator, fake.pid()), Outcome::unavailable(Failure::noFocusedElement));
    table.startFocusTracking();
    // The application reports its focus once the registry passed the registration on; the report
    // has reached the table once a call answered after it has.
    ASSERT_TRUE(test::waitUntil([&] { return !fake.calls().filter(QStringLiteral("RegisterEvent")).isEmpty(); }));
    int marks = 0;
    markCalls(table.api(), fake, marks, true);
    EXPECT_EQ(lookUp(locator, fake.pid()), fakeCaret);
    EXPECT_TRUE(onlyGeometryAsked(fake.calls()));
}

TEST(AtSpiAccessibilityTable, ALookupReadsEachFactOnceInAFewRoundTrips)
{
    // The fake's entry found by the walk down from its window, and by its focus report: after
    // a first lookup, which learns the application, the entry's ancestors and its caret, the
    // entry's facts, the caret's box and the scroll area's extents come in one round trip.
    struct Case {
        QStringList options;
        bool followReports;
        quint64 roundTrips;
    } cases[] = {
        // Two a level (children, then their states and numbers of children), three levels down.
        {{}, false, 7},
        {{QStringLiteral("--no-collection")}, true, 1},
        // The focused panel found first, a level further down.
        {{QStringLiteral("--focused-container")}, false, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.options.join(QLatin1Char(' '))));
        test::FakeAtSpiProcess fake(c.options);
        ASSERT_TRUE(fake.isReady());
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        if (c.followReports)
            table.startFocusTracking();
        PatientLocator locator(table);
        ASSERT_EQ(lookUp(locator, fake.pid()), fakeCaret);
        const auto api = table.api();
        int marks = 0;
        auto mark = [&] { return markCalls(api, fake, marks, false); };
        const auto before = mark();
        const auto tripsBefore = table.busRoundTrips();
        const auto outcome = lookUp(locator, fake.pid());
        const quint64 roundTrips = table.busRoundTrips() - tripsBefore;
        const auto after = mark();
        const QStringList calls = fake.calls().mid(before, after - before - 1);
        ASSERT_EQ(outcome, fakeCaret);
        EXPECT_LE(roundTrips, c.roundTrips);
        EXPECT_EQ(QSet<QString>(calls.begin(), calls.end()).size(), calls.size())
            << qPrintable(calls.join(QLatin1Char('\n')));
        EXPECT_TRUE(onlyGeometryAsked(calls));
        // The report that holds spares the search.
        if (c.followReports) {
            EXPECT_TRUE(calls.filter(QStringLiteral("GetMatches")).isEmpty());
        }
    }
}

TEST(AtSpiAccessibilityTable, AnOpeningAsksAfreshOnlyWhatMayHaveChanged)
{
    // One lookup after another, as openings go, while the entry changes between them. What the
    // table remembers (the focus report, the ancestors' roles, the caret's offset) spares calls
    // only while it still holds, and never moves the answer.
    const Outcome caretAt5 = Outcome::located({QRectF(126, 786, 1, 18), FocusedInputSource::caret});
    const Outcome outOfView = Outcome::unavailable(Failure::noUsableGeometry);
    struct Step {
        QByteArray command;
        Outcome expected;
        quint64 roundTrips;
        bool ancestorRolesRead;
    } steps[] = {
        {{}, fakeCaret, 1, false},
        // The shortcut's grab makes the entry report a loss, and its regain comes late.
        {"report 0", fakeCaret, 1, false},
        {"caret 5", caretAt5, 2, false},
        {{}, caretAt5, 1, false},
        // A new scroll pane around the entry's, showing another part: the entry is out of view.
        // Its role and extents take a round trip each, and the refused caret sends the lookup
        // to the character before it, which takes one more.
        {"nest", outOfView, 4, true},
        {{}, outOfView, 2, false},
        // Out of both panes, straight in the window: nothing clips it any more.
        {"move", caretAt5, 1, false},
    };
    {
        test::FakeAtSpiProcess fake;
        ASSERT_TRUE(fake.isReady());
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        table.startFocusTracking();
        PatientLocator locator(table);
        const auto api = table.api();
        int marks = 0;
        auto mark = [&] { return markCalls(api, fake, marks, true); };
        // The table listens once it asked the registry for the reports.
        ASSERT_TRUE(test::waitUntil([&] { return !fake.calls().filter(QStringLiteral("RegisterEvent")).isEmpty(); }));
        ASSERT_TRUE(fake.command("report 1"));
        mark();
        ASSERT_EQ(lookUp(locator, fake.pid()), fakeCaret);
        for (const auto &step : steps) {
            SCOPED_TRACE(step.command.isEmpty() ? "again" : step.command.constData());
            if (!step.command.isEmpty()) {
                ASSERT_TRUE(fake.command(step.command));
            }
            const auto before = mark();
            const auto tripsBefore = table.busRoundTrips();
            const auto outcome = lookUp(locator, fake.pid());
            const auto roundTrips = table.busRoundTrips() - tripsBefore;
            const auto after = mark();
            EXPECT_EQ(outcome, step.expected);
            EXPECT_EQ(roundTrips, step.roundTrips);
            const auto calls = fake.calls().mid(before, after - before - 1);
            EXPECT_TRUE(onlyGeometryAsked(calls));
            EXPECT_TRUE(calls.filter(QStringLiteral("GetMatches")).isEmpty()) << qPrintable(calls.join(QLatin1Char('\n')));
            const bool rolesRead = std::any_of(calls.begin(), calls.end(), [](const QString &call) {
                return !call.endsWith(QLatin1String("/field")) && call.contains(QLatin1String(".GetRole "));
            });
            EXPECT_EQ(rolesRead, step.ancestorRolesRead) << qPrintable(calls.join(QLatin1Char('\n')));
            // The application's root stands on the desktop, which clips nothing.
            EXPECT_TRUE(calls.filter(QStringLiteral(".Parent /org/a11y/atspi/accessible/root")).isEmpty());
        }
    }
}

TEST(AtSpiAccessibilityTable, FindsTheFocusedInputBeneathAFocusedContainer)
{
    // A panel claims the focus besides the text in it and comes first in the application's
    // order; its report may also be the last one. The focused input beneath it is the answer,
    // found in the same lookup by a walk of our own; a panel with nothing focused and editable
    // beneath it stays what it is, no text input. No application is asked for a search.
    const QString panelChildren = QStringLiteral("org.a11y.atspi.Accessible.GetChildren /org/a11y/atspi/accessible/panel");
    struct Case {
        const char *name;
        QByteArray command;
        bool followReports;
        Outcome expected;
    } cases[] = {
        {"found by the walk", {}, false, fakeCaret},
        {"the last report", "report 1 panel", true, fakeCaret},
        {"nothing focused beneath", "blur", false, Outcome::unavailable(Failure::unsupportedElement)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAtSpiProcess fake({QStringLiteral("--focused-container")});
        ASSERT_TRUE(fake.isReady());
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        if (c.followReports) {
            table.startFocusTracking();
            ASSERT_TRUE(test::waitUntil([&] { return !fake.calls().filter(QStringLiteral("RegisterEvent")).isEmpty(); }));
        }
        if (!c.command.isEmpty()) {
            ASSERT_TRUE(fake.command(c.command));
        }
        PatientLocator locator(table);
        const auto api = table.api();
        int marks = 0;
        // The report has reached the table once a call answered after it has: the first mark.
        const auto before = markCalls(api, fake, marks, true);
        const auto outcome = lookUp(locator, fake.pid());
        const auto after = markCalls(api, fake, marks, true);
        const QStringList calls = fake.calls().mid(before, after - before - 1);
        EXPECT_EQ(outcome, c.expected) << qPrintable(calls.join(QLatin1Char('\n')));
        EXPECT_TRUE(onlyGeometryAsked(calls));
        EXPECT_TRUE(calls.filter(QStringLiteral("GetMatches")).isEmpty()) << qPrintable(calls.join(QLatin1Char('\n')));
        EXPECT_TRUE(calls.contains(panelChildren)) << qPrintable(calls.join(QLatin1Char('\n')));
    }
}

TEST(AtSpiAccessibilityTable, ASpreadsheetIsNeverWalkedCellByCell)
{
    // LibreOffice Calc: a focused panel above a table of 800,000 cells that manages its
    // descendants. A search from above the table, or its list of children, makes the
    // application visit every cell, for minutes; the lookup asks for neither, whether the panel
    // was reported or found by the walk from the window.
    for (const bool followReports : {true, false}) {
        SCOPED_TRACE(followReports ? "reported" : "walked to");
        test::FakeAtSpiProcess fake({QStringLiteral("--sheet")});
        ASSERT_TRUE(fake.isReady());
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        if (followReports) {
            table.startFocusTracking();
            ASSERT_TRUE(test::waitUntil([&] { return !fake.calls().filter(QStringLiteral("RegisterEvent")).isEmpty(); }));
        }
        PatientLocator locator(table);
        int marks = 0;
        markCalls(table.api(), fake, marks, true);
        const auto outcome = lookUp(locator, fake.pid());
        markCalls(table.api(), fake, marks, true);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_FALSE(outcome->geometry()) << qPrintable(describe(*outcome));
        EXPECT_EQ(fake.visits(), 0) << qPrintable(fake.calls().join(QLatin1Char('\n')));
        EXPECT_TRUE(onlyGeometryAsked(fake.calls()));
    }
}

TEST(AtSpiAccessibilityTable, FindsTheParagraphOfAWriterDocumentAtEveryPress)
{
    // LibreOffice Writer: its paragraph does not claim the focus, and whenever its window gains
    // the keyboard it reports the paragraph gaining it, then its root pane. The shortcut's
    // grab takes the keyboard at each press and gives it back when the panel closes.
    test::FakeAtSpiProcess fake({QStringLiteral("--writer")});
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    table.startFocusTracking();
    ASSERT_TRUE(test::waitUntil([&] { return !fake.calls().filter(QStringLiteral("RegisterEvent")).isEmpty(); }));
    PatientLocator locator(table);
    int marks = 0;
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        table.setKeyPress(std::chrono::steady_clock::now());
        ASSERT_TRUE(fake.command("keyboard 0"));
        markCalls(table.api(), fake, marks, true);
        EXPECT_EQ(lookUp(locator, fake.pid()), fakeCaret);
        ASSERT_TRUE(fake.command("keyboard 1"));
        markCalls(table.api(), fake, marks, true);
        // And asked between presses, with the keyboard back.
        EXPECT_EQ(lookUp(locator, fake.pid()), fakeCaret);
    }
    EXPECT_TRUE(fake.calls().filter(QStringLiteral("GetMatches")).isEmpty());
    EXPECT_TRUE(onlyGeometryAsked(fake.calls()));
}

TEST(AtSpiAccessibilityTable, ATerminalIsATextInputThoughNotEditable)
{
    // A terminal is typed into without being editable text. Where its caret's box cannot be
    // had, the panel stands by the terminal itself: (100, 210) 300x40 in root pixels, clipped
    // by nothing.
    test::FakeAtSpiProcess fake({QStringLiteral("--terminal")});
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    PatientLocator locator(table);
    // The outcome says so: the paste then needs a terminal's key.
    EXPECT_EQ(lookUp(locator, fake.pid()),
              Outcome::located({QRectF(100, 774, 300, 40), FocusedInputSource::textField}).withFocusedTerminal(true));
}

TEST(AtSpiAccessibilityTable, TheShortcutsGrabIsWaitedOutUntilTheEntryReportsItsFocusBack)
{
    // The shortcut's key grab takes the focus from the entry, which reports the loss, and the
    // regain follows as the grab ends: the lookup asks once the regain is in, not before.
    test::FakeAtSpiProcess fake;
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    table.startFocusTracking();
    PatientLocator locator(table);
    ASSERT_TRUE(test::waitUntil([&] { return !fake.calls().filter(QStringLiteral("RegisterEvent")).isEmpty(); }));
    ASSERT_TRUE(fake.command("report 1"));
    ASSERT_TRUE(lookUp(locator, fake.pid()) == fakeCaret);
    // A machine so loaded that the regain reaches the table later than the lookup waits for it:
    // the lookup then lasts the whole wait and asks on. That, and only that, is tried again, and
    // said.
    QStringList calls;
    std::optional<Outcome> outcome;
    quint64 roundTrips = 0;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The grab, whose loss comes over the table's connection before the call's answer.
        const AccessibilityElement grab{fake.appName(), QStringLiteral("/org/a11y/atspi/accessible/grab/10"), 0};
        table.api().setTimeout(grab, 10);
        ASSERT_EQ(table.api().copy(grab, QStringLiteral("AXRole")).status, AXError::success);
        QCoreApplication::processEvents();
        const auto before = fake.calls().size();
        const auto tripsBefore = table.busRoundTrips();
        // The reports reach the table through this thread's event loop, as in the program.
        outcome.reset();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer took;
        took.start();
        auto lookup = locator.locate(fake.pid(), desktop, [&](const Outcome &o) {
            outcome = o;
            loop.quit();
        });
        if (!outcome)
            loop.exec();
        const qint64 ms = took.elapsed();
        roundTrips = table.busRoundTrips() - tripsBefore;
        ASSERT_TRUE(test::waitUntil([&] { return fake.calls().size() > before; }));
        calls = fake.calls().mid(before);
        ASSERT_EQ(outcome, fakeCaret);
        const bool asked = !calls.filter(QStringLiteral("GetMatches")).isEmpty() || roundTrips != 1;
        if (!asked || ms < atspi::regainWaitMs)
            break;
        sayAgain(attempt, QStringLiteral("the regain came after the lookup's wait (%1 ms)").arg(ms));
    }
    EXPECT_TRUE(calls.filter(QStringLiteral("GetMatches")).isEmpty()) << qPrintable(calls.join(QLatin1Char('\n')));
    EXPECT_EQ(roundTrips, 1u);
}

TEST(AtSpiAccessibilityTable, ALossFromTheKeysPressOnIsTheGrabsAndLeavesTheEntryStanding)
{
    // The entry loses the focus for a minute, as under a grab that lasts, and nothing else in the
    // application claims it: no search, no windows to walk. A loss from the key's press on is
    // that key's grab, and the entry, which still shows, is the answer in one round trip, even
    // when the loss is told only after the lookup read the entry; a loss well before the press
    // is not.
    using namespace std::chrono;
    struct Case {
        const char *name;
        const char *grab;
        bool lossAfterPress;
        Outcome expected;
    } cases[] = {
        {"the press's grab", "grab", true, fakeCaret},
        {"the press's grab, told late", "lategrab", true, fakeCaret},
        {"a loss before the press", "grab", false, Outcome::unavailable(Failure::noFocusedElement)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A loaded machine may start the lookup later than a press still counts, or take the
        // late loss in later than it is awaited (the lookup then lasts the whole wait): that, and
        // only that, is tried again, and said.
        std::optional<Outcome> outcome;
        quint64 roundTrips = 0;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            test::FakeAtSpiProcess fake({QStringLiteral("--no-collection"), QStringLiteral("--no-children")});
            ASSERT_TRUE(fake.isReady());
            AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
            table.startFocusTracking();
            PatientLocator locator(table);
            ASSERT_TRUE(lookUp(locator, fake.pid()) == fakeCaret);
            if (c.lossAfterPress)
                table.setKeyPress(steady_clock::now());
            const AccessibilityElement grab{
                fake.appName(), QStringLiteral("/org/a11y/atspi/accessible/%1/60000").arg(QLatin1String(c.grab)), 0};
            table.api().setTimeout(grab, 10);
            ASSERT_EQ(table.api().copy(grab, QStringLiteral("AXRole")).status, AXError::success);
            // A loss told at once came before the answer; it is taken in here, as the program's
            // loop would.
            QCoreApplication::processEvents();
            if (!c.lossAfterPress) {
                const auto lost = steady_clock::now();
                ASSERT_TRUE(test::waitUntil([&] { return steady_clock::now() > lost + milliseconds(100); }));
                table.setKeyPress(steady_clock::now());
            }
            const auto tripsBefore = table.busRoundTrips();
            const auto started = steady_clock::now();
            outcome = lookUp(locator, fake.pid());
            const auto took = duration_cast<milliseconds>(steady_clock::now() - started);
            roundTrips = table.busRoundTrips() - tripsBefore;
            ASSERT_EQ(outcome, c.expected);
            if (!c.lossAfterPress || roundTrips == 1)
                break;
            const auto sincePress = duration_cast<milliseconds>(started - *table.keyPress());
            if (sincePress.count() >= atspi::recentLossMs)
                sayAgain(attempt, QStringLiteral("the lookup started %1 ms after the press").arg(sincePress.count()));
            else if (took.count() >= atspi::regainWaitMs)
                sayAgain(attempt, QStringLiteral("the loss came after the lookup's wait (%1 ms)").arg(took.count()));
            else
                break;
        }
        if (c.lossAfterPress) {
            EXPECT_EQ(roundTrips, 1u);
        }
    }
}

TEST(AtSpiAccessibilityTable, MapsBusErrorsToStatusCodes)
{
    test::FakeAtSpiProcess fake;
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    const auto api = table.api();
    const QString base = QStringLiteral("/org/a11y/atspi/accessible/");
    // Time-outs long enough for a loaded machine, but for the stalled object.
    struct Case {
        QString service;
        QString path;
        std::int32_t status;
        float timeout = 10;
    } cases[] = {
        {fake.appName(), base + QStringLiteral("error/UnknownMethod"), AXError::attributeUnsupported},
        {fake.appName(), base + QStringLiteral("error/UnknownInterface"), AXError::attributeUnsupported},
        {fake.appName(), base + QStringLiteral("error/UnknownProperty"), AXError::attributeUnsupported},
        {fake.appName(), base + QStringLiteral("error/UnknownObject"), AXError::invalidUIElement},
        {fake.appName(), base + QStringLiteral("error/NoReply"), AXError::cannotComplete},
        {fake.appName(), base + QStringLiteral("error/Broken"), AXError::failure},
        {fake.appName(), base + QStringLiteral("wrongtype"), AXError::failure},
        {fake.appName(), base + QStringLiteral("stall"), AXError::cannotComplete, 0.05f},
        {QStringLiteral(":1.99999"), base + QStringLiteral("field"), AXError::invalidUIElement},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        const AccessibilityElement element{c.service, c.path, 0};
        ASSERT_EQ(api.setTimeout(element, c.timeout), AXError::success);
        EXPECT_EQ(api.copy(element, QStringLiteral("AXRole")).status, c.status);
        EXPECT_FALSE(api.copy(element, QStringLiteral("AXRole")).value);
    }
    const AccessibilityElement field{fake.appName(), base + QStringLiteral("field"), 0};
    api.setTimeout(field, 10);
    const auto batch = api.copyMultiple(field, {QStringLiteral("AXRole"), QStringLiteral("AXValue")});
    EXPECT_EQ(batch.status, AXError::success);
    EXPECT_EQ(batch.values, (std::vector<AccessibilityValue>{QStringLiteral("AXTextField"),
                                                              AccessibilityErrorBox{AXError::attributeUnsupported}}));
    EXPECT_EQ(api.copy(field, QStringLiteral("AXValue")).status, AXError::attributeUnsupported);
    EXPECT_EQ(api.boundsForRange(field, {0, 5}).status, AXError::parameterizedAttributeUnsupported);
    const auto editable = api.isSettable(field);
    EXPECT_EQ(editable.status, AXError::success);
    EXPECT_TRUE(editable.settable);
}

TEST(AtSpiAccessibilityTable, AStalledApplicationCostsNoMoreThanTheBudget)
{
    test::FakeAtSpiProcess fake({QStringLiteral("--stall")});
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::defaultBudget);
    // Connected first: a loaded machine may take longer to connect than the trust check waits.
    ASSERT_TRUE(test::waitUntil([&] { return table.isTrusted(); }, 20000));
    double seconds = 0;
    const auto outcome = lookUp(locator, fake.pid(), &seconds);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(*outcome == Outcome::unavailable(Failure::targetNotResponding)
                || *outcome == Outcome::unavailable(Failure::timedOut))
        << qPrintable(describe(*outcome));
    // The budget plus the main loop's own delay, never the stall.
    EXPECT_LT(seconds, FocusedInputLocator::defaultBudget + 1.0);
    // The application that stopped answering was then left alone: counted once a later call is
    // in, for the fake logs what it was asked in order. A loaded machine may run an earlier call
    // out of time, before the search.
    int marks = 0;
    markCalls(table.api(), fake, marks, false);
    const auto searches =
        fake.calls().filter(QStringLiteral("Accessible.GetChildren /org/a11y/atspi/accessible/window")).size();
    EXPECT_LE(searches, 1);
}

TEST(AtSpiAccessibilityTable, WithoutAnAccessibilityBusTheLookupIsRefused)
{
    test::AccessibilityTestBus bus;
    ASSERT_TRUE(bus.start());
    AtSpiAccessibilityTable table(bus.connection());
    EXPECT_FALSE(table.isTrusted());
    FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::defaultBudget);
    EXPECT_EQ(lookUp(locator, QCoreApplication::applicationPid()), Outcome::unavailable(Failure::permissionDenied));
}

TEST(AtSpiAccessibilityTable, WalksDownFromTheActiveWindowWhenNoFocusWasReported)
{
    // Neither a search nor a report: the walk finds the entry.
    {
        test::FakeAtSpiProcess fake({QStringLiteral("--no-collection")});
        ASSERT_TRUE(fake.isReady());
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        PatientLocator locator(table);
        EXPECT_TRUE(lookUp(locator, fake.pid()) == fakeCaret);
        EXPECT_TRUE(onlyGeometryAsked(fake.calls()));
    }
    // What the walk meets is untrusted: it keeps to the application's own objects, visits each
    // once, stops at its depth and breadth, and takes a reply of the wrong shape as a failure.
    // Time-outs long enough for a loaded machine: only the walk's own bounds end it.
    struct Case {
        const char *option;
        std::int32_t status;
    } cases[] = {
        {"--inactive", AXError::noValue},
        {"--hostile", AXError::noValue},
        {"--malformed", AXError::failure},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        test::FakeAtSpiProcess fake({QStringLiteral("--no-collection"), QString::fromLatin1(c.option)});
        ASSERT_TRUE(fake.isReady());
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        const auto api = table.api();
        const auto application = api.application(fake.pid());
        ASSERT_EQ(api.setTimeout(application, 10), AXError::success);
        // Off this thread, which meanwhile reads what the fake reports.
        AccessibilityAPI::CopyResult focused;
        std::atomic<bool> done{false};
        std::thread reading([&] {
            focused = api.copy(application, QStringLiteral("AXFocusedUIElement"));
            done = true;
        });
        test::waitUntil([&] { return done.load(); }, 20000);
        reading.join();
        EXPECT_EQ(focused.status, c.status);
        EXPECT_FALSE(focused.value);
        QStringList calls;
        EXPECT_TRUE(test::waitUntil([&] {
            calls = fake.calls();
            return calls.contains(QStringLiteral("org.a11y.atspi.Accessible.GetState /org/a11y/atspi/accessible/window"));
        }));
        EXPECT_TRUE(onlyGeometryAsked(calls));
        for (const auto &call : calls) {
            EXPECT_FALSE(call.contains(QLatin1String("/chain/40"))) << qPrintable(call);
            EXPECT_FALSE(call.contains(QLatin1String("/wide/4999"))) << qPrintable(call);
        }
    }
}

TEST(AtSpiAccessibilityTable, FocusReportsComeFromTheAccessibilityBusThatServesNow)
{
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    PatientLocator locator(table);
    table.startFocusTracking();
    // The bus comes after the tracking started, goes, and a new one comes in its place.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        test::AccessibilityTestBus accessibilityBus;
        ASSERT_TRUE(accessibilityBus.start());
        test::FakeAtSpiProcess fake({QStringLiteral("--no-collection"), QStringLiteral("--no-children"),
                                     QStringLiteral("--serve-on=") + accessibilityBus.address()});
        ASSERT_TRUE(fake.isReady());
        // Looked up as soon as the bus is there, as a press may come: the table connects to it
        // for the lookup while the launcher's coming asks for a connection too. Only the
        // application's report, sent once the registry was asked for it, names its entry.
        const auto outcome = lookUp(locator, fake.pid());
        int marks = 0;
        markCalls(table.api(), fake, marks, true);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(*outcome == fakeCaret) << qPrintable(describe(*outcome)) << "\n"
                                           << qPrintable(fake.calls().join(QLatin1Char('\n')));
        // One connection to each bus: a second one would have dropped the report the first took in.
        EXPECT_EQ(fake.calls().filter(QStringLiteral("Registry.RegisterEvent")).size(), 1)
            << qPrintable(fake.calls().join(QLatin1Char('\n')));
    }
}

TEST(AtSpiAccessibilityTable, ASilentAccessibilityBusHoldsNoThreadButItsOwn)
{
    // A bus address whose socket takes connections and never says a word.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("silent")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    std::vector<int> callers;
    auto takeCallers = [&] {
        for (int fd; (fd = ::accept4(silent, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
            callers.push_back(fd);
    };
    test::FakeAtSpiProcess fake({QStringLiteral("--bus-address=unix:path=") + QString::fromLocal8Bit(path)});
    ASSERT_TRUE(fake.isReady());
    {
        AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
        FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::maxBudget);
        // Generous bounds: a held thread waits out libdbus's 25 s.
        test::StallMeter meter;
        table.startFocusTracking();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                takeCallers();
                return !callers.empty();
            },
            20000));
        // While a connection waits on the socket, the program's other buses go on.
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value());
        EXPECT_LT(timer.elapsed(), 5000);
        // The table refuses each lookup itself, long before the budget's timer would.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lookUp(locator, fake.pid()), Outcome::unavailable(Failure::permissionDenied));
        EXPECT_LT(meter.longestGapMs(), 5000);
        // Lets go of an attempt that still waits on the socket.
        takeCallers();
        for (int fd : callers)
            ::close(fd);
        ::close(silent);
    }
}

TEST(AtSpiAccessibilityTable, FollowsThePrimaryScreen)
{
    test::FakeAtSpiProcess fake;
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus(), AtSpiAccessibilityTable::primaryScreenMapping());
    table.followScreens();
    PatientLocator locator(table);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect geometry = screen->geometry();
    const QRect available = screen->availableGeometry();
    auto moveBy = [&](int dx) {
        QWindowSystemInterface::handleScreenGeometryChange(screen, geometry.translated(dx, 0), available.translated(dx, 0));
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    // The primary screen's left edge moves to x = 100 of the root window: the caret at 110 there
    // stands 10 points into the screen.
    moveBy(100);
    const Outcome moved = Outcome::located({QRectF(10, 786, 1, 18), FocusedInputSource::caret});
    EXPECT_EQ(lookUp(locator, fake.pid()), moved);
    moveBy(0);
    EXPECT_TRUE(lookUp(locator, fake.pid()) == fakeCaret);
}
