// The windows the panel opens stand above it: the program as its own process on a private display
// with openbox, driven through its accessibility tree (buttons pressed by name) and the keyboard;
// the stacking is what the window manager reports.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/A11yDriver.h"
#include "tests/support/AccessibilityTestBus.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

using namespace vanto;

namespace {

using test::A11yDriver;
using test::A11yNode;

// The program's managed windows that show, bottom to top, as the window manager stacks them.
QStringList stackedWindows(const test::XvfbServer &display, qint64 pid)
{
    QByteArray stacking, visible;
    if (display.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, {},
                    &stacking)
            != 0
        || display.run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
                       {}, &visible)
            != 0)
        return {};
    QSet<qulonglong> ours;
    for (const QByteArray &id : visible.split('\n'))
        if (!id.trimmed().isEmpty())
            ours.insert(id.trimmed().toULongLong());
    QStringList result;
    const QByteArray list = stacking.mid(stacking.indexOf('#') + 1);
    for (const QByteArray &id : list.split(',')) {
        bool ok = false;
        const qulonglong value = id.trimmed().toULongLong(&ok, 16);
        if (ok && ours.contains(value))
            result << QString::number(value);
    }
    return result;
}

// The program's windows that show, pop-ups included.
int visibleWindows(const test::XvfbServer &display, qint64 pid)
{
    QByteArray visible;
    display.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)}, {},
                &visible);
    return int(visible.trimmed().split('\n').size() - (visible.trimmed().isEmpty() ? 1 : 0));
}

QByteArray windowProperty(const test::XvfbServer &display, const QString &window, const char *name)
{
    QByteArray output;
    display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QString::fromLatin1(name)}, {}, &output);
    return output;
}

} // namespace

// Each road in a program of its own, whose history holds only what the road needs.
TEST(DialogsAbovePanelRoad, EveryWindowThePanelOpensStandsAboveIt)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::AccessibilityTestBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
    ASSERT_TRUE(bus.startAccessibilityBus(&error)) << qPrintable(error);
    A11yDriver a11y(bus.connection());
    ASSERT_TRUE(a11y.isConnected());
    // The pointer away from where the panel and its menus open, so that it chooses nothing.
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}), 0);
    const auto key = [&](const char *keys) {
        return display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)}) == 0;
    };
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("note.txt"));
    {
        QFile note(file);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("a note");
    }

    // The copy's actions menu is a pop-up, not in the accessibility tree: its entries are counted
    // from its end (Up from none is the last): Delete, Hide and Pin, then the item's own actions
    // in reverse. No copy: the settings' windows.
    const struct {
        const char *road;
        QByteArray copy;
        const char *type;
        int upFromTheEnd;
    } roads[] = {
        {"Save Text As", "a text", "UTF8_STRING", 4},
        {"Open With", QUrl::fromLocalFile(file).toEncoded() + "\n", "text/uri-list", 5},
        {"Add Application and the licences", {}, nullptr, 0},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        test::VantoProcess vanto;
        JsonUserDefaults defaults(vanto.defaultsFile());
        defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
        // No getting-started tips over the list: they take the keys.
        defaults.setString(QStringLiteral("vanto.gettingStartedTip"), QStringLiteral("completed"));
        QProcessEnvironment environment = bus.environment();
        // Qt exposes its tree to the accessibility bus only while asked to.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        vanto.start(environment);
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("started") == 1; }, 20000)) << vanto.errors().constData();
        std::unique_ptr<QProcess> owner;
        if (road.type) {
            owner = display->copyWithXclip(road.copy, QString::fromLatin1(road.type));
            ASSERT_TRUE(owner);
            ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 10000)) << vanto.errors().constData();
        }
        std::optional<A11yNode> application;
        ASSERT_TRUE(test::waitUntil([&] { return (application = a11y.application(vanto.processId())).has_value(); }, 20000));

        // The panel, on top, with the keyboard.
        ASSERT_TRUE(key("ctrl+shift+v"));
        QStringList panelOnly;
        ASSERT_TRUE(test::waitUntil([&] { return (panelOnly = stackedWindows(*display, vanto.processId())).size() == 1; },
                                    10000));
        const QString panel = panelOnly.first();
        ASSERT_TRUE(windowProperty(*display, panel, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
        ASSERT_TRUE(test::waitUntil([&] {
            QByteArray active;
            display->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, {}, &active);
            return active.trimmed() == panel.toLatin1();
        }));

        const auto press = [&](const QString &name) {
            std::optional<A11yNode> node;
            QStringList seen;
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    seen.clear();
                    return (node = a11y.find(*application, name, &seen)).has_value();
                },
                10000))
                << name.toStdString() << " among " << seen.join(QStringLiteral(" | ")).toStdString();
            a11y.press(*node);
        };
        // The window opened over the panel stands above it, transient for it; Escape closes it.
        const auto expectAboveThePanel = [&](const char *what) {
            SCOPED_TRACE(what);
            QStringList stacked;
            ASSERT_TRUE(test::waitUntil([&] { return (stacked = stackedWindows(*display, vanto.processId())).size() == 2; },
                                        10000))
                << stacked.join(u' ').toStdString();
            const QString opened = stacked.first() == panel ? stacked.last() : stacked.first();
            EXPECT_EQ(stacked.last().toStdString(), opened.toStdString())
                << "stacked bottom to top: " << stacked.join(u' ').toStdString();
            const QByteArray transientFor = windowProperty(*display, opened, "WM_TRANSIENT_FOR");
            EXPECT_TRUE(transientFor.contains("0x" + QByteArray::number(panel.toULongLong(), 16))) << transientFor.constData();
            ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), opened,
                                                               QStringLiteral("key"), QStringLiteral("Escape")}),
                      0);
            ASSERT_TRUE(test::waitUntil([&] { return stackedWindows(*display, vanto.processId()) == panelOnly; }, 10000));
        };

        if (road.type) {
            ASSERT_TRUE(key("Right"));
            ASSERT_TRUE(test::waitUntil([&] { return visibleWindows(*display, vanto.processId()) == 2; }, 10000))
                << visibleWindows(*display, vanto.processId()) << " windows show";
            for (int up = 0; up < road.upFromTheEnd; ++up)
                ASSERT_TRUE(key("Up"));
            ASSERT_TRUE(key("Return"));
            expectAboveThePanel(road.road);
        } else {
            ASSERT_TRUE(key("ctrl+comma"));
            press(QStringLiteral("Privacy & Security"));
            press(QStringLiteral("Add Application\u2026"));
            expectAboveThePanel("Add Application");
            press(QStringLiteral("About"));
            press(QStringLiteral("Third-Party Licenses"));
            expectAboveThePanel("Third-Party Licenses");
        }
    }
}
