#include "core/Services/FocusedInputLocator.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "tests/platform/accessibility/AccessibilityTestBus.h"
#include "tests/platform/accessibility/FakeAtSpiProcess.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

using Outcome = FocusedInputLocator::Outcome;
using Failure = FocusedInputLocator::Failure;

const FocusedInputDesktop desktop{QRectF(0, 0, 1280, 1024), {QRectF(0, 0, 1280, 1024)}};
// The fake's caret at offset 3: (110, 220, 0, 18) in root pixels, 18 tall, on a 1024-tall screen.
const Outcome fakeCaret = Outcome::located({QRectF(110, 786, 1, 18), FocusedInputSource::caret});

std::optional<Outcome> lookUp(FocusedInputLocator &locator, qint64 pid, double *seconds = nullptr)
{
    std::optional<Outcome> outcome;
    QElapsedTimer timer;
    timer.start();
    auto lookup = locator.locate(pid, desktop, [&](const Outcome &o) { outcome = o; });
    test::waitUntil([&] { return outcome.has_value(); });
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return outcome;
}

// Every call the lookup may make: roles, states, offsets and extents, never text or names.
bool onlyGeometryAsked(const QStringList &calls)
{
    static const QRegularExpression allowed(QStringLiteral(
        "^(org\\.a11y\\.Bus\\.GetAddress|org\\.a11y\\.atspi\\.Registry\\.RegisterEvent"
        "|org\\.a11y\\.atspi\\.Accessible\\.(GetChildren|GetRole|GetState)|org\\.a11y\\.atspi\\.Collection\\.GetMatches"
        "|org\\.freedesktop\\.DBus\\.Properties\\.Get\\.(CaretOffset|Parent)"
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

} // namespace

TEST(AtSpiAccessibilityTable, LocatesTheFocusedEntryAskingOnlyForGeometry)
{
    test::FakeAtSpiProcess fake;
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    FocusedInputLocator locator(table.client(), FocusedInputLocator::maxBudget);
    // A loaded machine may let one call outlast its messaging time-out: ask again then.
    EXPECT_TRUE(test::waitUntil([&] { return lookUp(locator, fake.pid()) == fakeCaret; }, 20000));
    const auto calls = fake.calls();
    EXPECT_TRUE(onlyGeometryAsked(calls));
    // The scroll pane around the entry was consulted for the visible frame.
    EXPECT_TRUE(calls.contains(QStringLiteral("org.a11y.atspi.Component.GetExtents /org/a11y/atspi/accessible/scroll")));
    // Another process has no application here.
    EXPECT_TRUE(test::waitUntil(
        [&] { return lookUp(locator, fake.pid() + 100000) == Outcome::unavailable(Failure::noFocusedElement); }, 20000));
}

TEST(AtSpiAccessibilityTable, FallsBackOnTheLastFocusEventWithoutASearchableTree)
{
    test::FakeAtSpiProcess fake({QStringLiteral("--no-collection")});
    ASSERT_TRUE(fake.isReady());
    AtSpiAccessibilityTable table(QDBusConnection::sessionBus());
    FocusedInputLocator locator(table.client(), FocusedInputLocator::maxBudget);
    EXPECT_EQ(lookUp(locator, fake.pid()), Outcome::unavailable(Failure::noFocusedElement));
    table.startFocusTracking();
    // The application reports its focus once the registry passed the registration on.
    std::optional<Outcome> outcome;
    EXPECT_TRUE(test::waitUntil([&] {
        outcome = lookUp(locator, fake.pid());
        return outcome == fakeCaret;
    }));
    EXPECT_TRUE(onlyGeometryAsked(fake.calls()));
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
    EXPECT_EQ(api.copyMultiple(field, {QStringLiteral("AXRole")}).status, AXError::notImplemented);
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
    FocusedInputLocator locator(table.client(), FocusedInputLocator::defaultBudget);
    double seconds = 0;
    const auto outcome = lookUp(locator, fake.pid(), &seconds);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(*outcome == Outcome::unavailable(Failure::targetNotResponding)
                || *outcome == Outcome::unavailable(Failure::timedOut));
    // The budget plus the main loop's own delay, never the stall.
    EXPECT_LT(seconds, FocusedInputLocator::defaultBudget + 1.0);
    // The application that stopped answering was asked once and then left alone.
    const auto searches = fake.calls().filter(QStringLiteral("Collection.GetMatches")).size();
    if (*outcome == Outcome::unavailable(Failure::targetNotResponding)) {
        EXPECT_EQ(searches, 1);
    }
    EXPECT_LE(searches, 1);
}

TEST(AtSpiAccessibilityTable, WithoutAnAccessibilityBusTheLookupIsRefused)
{
    test::AccessibilityTestBus bus;
    ASSERT_TRUE(bus.start());
    AtSpiAccessibilityTable table(bus.connection());
    EXPECT_FALSE(table.isTrusted());
    FocusedInputLocator locator(table.client(), FocusedInputLocator::defaultBudget);
    EXPECT_EQ(lookUp(locator, QCoreApplication::applicationPid()), Outcome::unavailable(Failure::permissionDenied));
}
