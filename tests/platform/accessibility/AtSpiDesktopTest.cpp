#include "core/Services/FocusedInputLocator.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "tests/platform/accessibility/AccessibilityTestBus.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

using Outcome = FocusedInputLocator::Outcome;
using Failure = FocusedInputLocator::Failure;

FocusedInputDesktop currentDesktop()
{
    const QRectF primary(QPointF(0, 0), QSizeF(QGuiApplication::primaryScreen()->size()));
    return {primary, {primary}};
}

std::optional<Outcome> lookUp(FocusedInputLocator &locator, qint64 pid, double *seconds = nullptr)
{
    std::optional<Outcome> outcome;
    QElapsedTimer timer;
    timer.start();
    auto lookup = locator.locate(pid, currentDesktop(), [&](const Outcome &o) { outcome = o; });
    test::waitUntil([&] { return outcome.has_value(); });
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return outcome;
}

} // namespace

TEST(AtSpiDesktop, LocatesTheCaretOfATypedZenityEntry)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
    ASSERT_TRUE(bus.startAccessibilityBus(&error)) << qPrintable(error);

    QProcess zenity;
    zenity.setProcessEnvironment(bus.environment());
    zenity.setStandardOutputFile(QProcess::nullDevice());
    zenity.setStandardErrorFile(QProcess::nullDevice());
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
    ASSERT_TRUE(zenity.waitForStarted());
    std::optional<QRect> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = display->visibleWindowOf(zenity.processId())).has_value(); }, 20000));
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("hello")}), 0);

    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    table.startFocusTracking();
    // A sanitizer build answers slower: the longest budget keeps this about the answer.
    FocusedInputLocator locator(table.client(), FocusedInputLocator::maxBudget);
    std::optional<Outcome> outcome;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            outcome = lookUp(locator, zenity.processId());
            return outcome && outcome->geometry();
        },
        20000))
        << "last failure " << (outcome && outcome->failure() ? int(*outcome->failure()) : -1);
    const auto geometry = *outcome->geometry();
    EXPECT_TRUE(geometry.source == FocusedInputSource::caret || geometry.source == FocusedInputSource::character);
    // Back to X's coordinates: the caret stands inside zenity's window.
    window = display->visibleWindowOf(zenity.processId());
    ASSERT_TRUE(window);
    const double screenHeight = currentDesktop().primaryFrame.height();
    const QRectF caretInX(geometry.bounds.x(), screenHeight - geometry.bounds.y() - geometry.bounds.height(),
                          geometry.bounds.width(), geometry.bounds.height());
    EXPECT_TRUE(QRectF(*window).contains(caretInX))
        << "caret " << caretInX.x() << "," << caretInX.y() << " " << caretInX.width() << "x" << caretInX.height()
        << " window " << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
    zenity.kill();
    zenity.waitForFinished();
}

TEST(AtSpiDesktop, WithoutTheAccessibilityBusTheLookupIsRefusedWithinTheBudget)
{
    test::AccessibilityTestBus bus;
    ASSERT_TRUE(bus.start());
    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    FocusedInputLocator locator(table.client(), FocusedInputLocator::defaultBudget);
    double seconds = 0;
    EXPECT_EQ(lookUp(locator, QCoreApplication::applicationPid(), &seconds),
              Outcome::unavailable(Failure::permissionDenied));
    // The budget's timer would have answered a time-out had the refusal taken longer.
    EXPECT_LT(seconds, FocusedInputLocator::defaultBudget + 1.0);
}
