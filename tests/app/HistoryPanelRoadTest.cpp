// The road of one paste, with the program as its own process on a private desktop: two copies
// made with xclip, a zenity entry in front, the shortcut pressed with xdotool, the panel mapped
// beside the entry's caret with the keyboard, Down and Return, and the older copy typed into the entry.
// Also the panel beside the caret of a document's paragraph at every press.
#include "app/AppKit/PanelPlacement.h"
#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/FocusedInputLocator.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "tests/platform/accessibility/FakeAtSpiProcess.h"
#include "tests/support/AccessibilityTestBus.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>


using namespace vanto;

namespace {

QStringList outputLines(const test::XvfbServer &display, const QStringList &arguments)
{
    QByteArray output;
    if (display.run(QStringLiteral("xdotool"), arguments, {}, &output) != 0)
        return {};
    return QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Where the placement puts the panel beside `caret` (y up, as the placement computes it), in
// X's root pixels (y down).
QRect expectedPanelInX(const std::optional<QRectF> &caret)
{
    const QSizeF screen = QGuiApplication::primaryScreen()->size();
    const QRectF expected = PanelPlacement::frame(QSizeF(360, 480), caret, QRectF(QPointF(0, 0), screen));
    return QRectF(expected.x(), screen.height() - expected.y() - expected.height(), expected.width(), expected.height())
        .toRect();
}

// The program's own lookup of the caret, shown in its log.
void logTheLookup(test::VantoProcess &vanto)
{
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true\nvanto.focusedinput.debug=true"));
}

// The program as it ships shows the panel at launch: once it did, Escape closes it.
void closeThePanelShownAtLaunch(const test::XvfbServer &display, test::VantoProcess &vanto)
{
    ASSERT_TRUE(test::waitUntil([&] { return display.visibleWindowOf(vanto.processId()).has_value(); }, 20000))
        << vanto.errors().constData();
    ASSERT_EQ(display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !display.visibleWindowOf(vanto.processId()); }, 10000));
}

// Presses the shortcut once and waits until the panel shows where it stands. The program gives
// the other application's accessibility 0.25 s to answer where its caret is; a lookup that did
// not make it places the panel elsewhere, and fails the test: it is not pressed again.
void openPanel(const test::XvfbServer &display, test::VantoProcess &vanto, const QRect &expected,
               std::optional<QRect> &panel)
{
    ASSERT_EQ(display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return (panel = display.visibleWindowOf(vanto.processId())).has_value(); }, 10000))
        << vanto.errors().constData();
    // The window manager may still be placing it.
    test::waitUntil([&] { return (panel = display.visibleWindowOf(vanto.processId())) == expected; }, 2000);
    ASSERT_EQ(panel, expected) << (panel ? QStringLiteral("%1,%2 %3x%4")
                                                .arg(panel->x())
                                                .arg(panel->y())
                                                .arg(panel->width())
                                                .arg(panel->height())
                                                .toStdString()
                                          : std::string("not shown"))
                               << "\n"
                               << vanto.errors().constData();
}

} // namespace

TEST(HistoryPanelRoad, TheShortcutOpensBesideTheCaretAndReturnPastesTheOlderCopy)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
    ASSERT_TRUE(bus.startAccessibilityBus(&error)) << qPrintable(error);

    // The program at its default settings: the shortcut Control+Shift+V.
    test::VantoProcess vanto;
    logTheLookup(vanto);
    vanto.start(bus.environment());
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("started") == 1; }, 20000)) << vanto.errors().constData();
    closeThePanelShownAtLaunch(*display, vanto);
    ASSERT_FALSE(HasFatalFailure());

    auto older = display->copyWithXclip("older copy");
    ASSERT_TRUE(older);
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 10000));
    auto newer = display->copyWithXclip("newer copy");
    ASSERT_TRUE(newer);
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 2; }, 10000));

    QProcess zenity;
    zenity.setProcessEnvironment(bus.environment());
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
    ASSERT_TRUE(zenity.waitForStarted());
    std::optional<QRect> entryWindow;
    ASSERT_TRUE(test::waitUntil([&] { return (entryWindow = display->visibleWindowOf(zenity.processId())).has_value(); },
                                20000));

    // Where the caret is, asked the way the program asks; the same answer places the panel.
    AtSpiAccessibilityTable table(bus.connection(), AtSpiAccessibilityTable::primaryScreenMapping());
    table.startFocusTracking();
    FocusedInputLocator locator(accessibilityClient(table.api(), [&table] { return table.isTrusted(); }, true), FocusedInputLocator::maxBudget);
    const QSizeF screen = QGuiApplication::primaryScreen()->size();
    const FocusedInputDesktop desktop{QRectF(QPointF(0, 0), screen), {QRectF(QPointF(0, 0), screen)}};
    std::optional<QRectF> caret;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::optional<FocusedInputOutcome> outcome;
            auto lookup = locator.locate(zenity.processId(), desktop, [&](const FocusedInputOutcome &o) { outcome = o; });
            test::waitUntil([&] { return outcome.has_value(); });
            if (outcome && outcome->geometry())
                caret = outcome->geometry()->bounds;
            return caret.has_value();
        },
        20000));
    // Under openbox here the work area is the whole screen.
    const QRect expectedInX = expectedPanelInX(caret);
    std::optional<QRect> panel;
    openPanel(*display, vanto, expectedInX, panel);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(panel, expectedInX);
    // A floating panel: on top, out of the task bar and the pager, on every desktop.
    const QString id = outputLines(*display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                              QString::number(vanto.processId())})
                           .last();
    QByteArray properties;
    ASSERT_EQ(display->run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE"),
                                                     QStringLiteral("_NET_WM_DESKTOP")},
                           {}, &properties),
              0);
    for (const char *state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(properties.contains(state)) << state << " in " << properties.constData();
    EXPECT_TRUE(properties.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295")) << properties.constData();

    // The panel has the keyboard: Down to the older copy, Return to paste it.
    ASSERT_TRUE(test::waitUntil([&] {
        const QStringList active = outputLines(*display, {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
        return !active.isEmpty() && active.first().toLongLong() == vanto.processId();
    }));
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !display->visibleWindowOf(vanto.processId()); }, 10000));

    // The text is in once the entry's caret stands after it; then zenity prints it on Return.
    AccessibilityAPI api = table.api();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const AccessibilityAPI::CopyResult focused =
                api.copy(api.application(zenity.processId()), QStringLiteral("AXFocusedUIElement"));
            const auto *element = focused.value ? std::get_if<AccessibilityElement>(&*focused.value) : nullptr;
            if (!element)
                return false;
            const AccessibilityAPI::CopyResult range = api.copy(*element, QStringLiteral("AXSelectedTextRange"));
            const auto *selected = range.value ? std::get_if<AccessibilityTextRange>(&*range.value) : nullptr;
            return selected && selected->location == 10;
        },
        10000));
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return zenity.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(QString::fromUtf8(zenity.readAllStandardOutput()), QStringLiteral("older copy\n"));
}

TEST(HistoryPanelRoad, TheShortcutOpensBesideTheCaretOfADocumentAtEveryPress)
{
    // An application in front whose panel claims the focus besides the entry in it, as a word
    // processor's document does; and one that plays LibreOffice Writer, whose paragraph claims
    // no focus and whose window reports losing and regaining the keyboard as Writer does (the
    // shortcut's keyboard hold takes it at every press). The accessibility bus is the fake's.
    for (const char *option : {"--focused-container", "--writer"}) {
        SCOPED_TRACE(option);
        auto *display = test::testDisplay();
        ASSERT_NE(display, nullptr);
        test::FakeAtSpiProcess fake({QString::fromLatin1(option), QStringLiteral("--window")});
        ASSERT_TRUE(fake.isReady());
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QStringList active =
                    outputLines(*display, {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
                return !active.isEmpty() && active.first().toLongLong() == fake.pid();
            },
            20000));

        test::VantoProcess vanto;
        logTheLookup(vanto);
        vanto.start();
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("started") == 1; }, 20000)) << vanto.errors().constData();
        closeThePanelShownAtLaunch(*display, vanto);
        ASSERT_FALSE(HasFatalFailure());

        // The fake's caret: (110, 220) in root pixels, 18 tall; y up, as the placement computes it.
        const QSizeF screen = QGuiApplication::primaryScreen()->size();
        const QRect expectedInX = expectedPanelInX(QRectF(110, screen.height() - 220 - 18, 1, 18));
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE(press);
            // The fake's window has the keyboard again before the next press.
            ASSERT_TRUE(test::waitUntil([&] {
                const QStringList active =
                    outputLines(*display, {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
                return !active.isEmpty() && active.first().toLongLong() == fake.pid();
            }));
            std::optional<QRect> panel;
            openPanel(*display, vanto, expectedInX, panel);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
            ASSERT_TRUE(test::waitUntil([&] { return !display->visibleWindowOf(vanto.processId()); }, 10000));
        }
        // No search was asked of the application: its entry was found by reports and a walk.
        EXPECT_TRUE(fake.calls().filter(QStringLiteral("GetMatches")).isEmpty())
            << qPrintable(fake.calls().join(QLatin1Char('\n')));
    }
}
