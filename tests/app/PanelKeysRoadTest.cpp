// Keys go where the user means them, with the program as its own process on a private display
// under openbox: a key-recording client stands for the application behind the panel, xdotool for
// the user, and the program's accessibility tree tells what its fields hold.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/platform/windows/KeyRecorder.h"
#include "tests/support/A11yDriver.h"
#include "tests/support/AccessibilityTestBus.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

using namespace vanto;
using test::A11yDriver;
using test::A11yNode;
using test::KeyRecorder;

namespace {

class PanelKeysRoadTest : public ::testing::Test {
public:
    void SetUp() override
    {
        display = test::testDisplay();
        ASSERT_NE(display, nullptr);
        QString error;
        ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
        ASSERT_TRUE(bus.startAccessibilityBus(&error)) << qPrintable(error);
        a11y = std::make_unique<A11yDriver>(bus.connection());
        ASSERT_TRUE(a11y->isConnected());
        // The pointer away from where the panel and its menus open, so that it chooses nothing.
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
    }

    bool xdotool(const QStringList &arguments) const { return display->run(QStringLiteral("xdotool"), arguments) == 0; }
    bool key(const QString &keys) const { return xdotool(QStringList{QStringLiteral("key")} + keys.split(u' ')); }

    // The program in `presentation`, in a home of its own, with one copy of `text` in its history
    // (none for an empty text), and a recorder in front, the application the panel opens over.
    void startWithACopy(const QByteArray &text, const QString &presentation = QStringLiteral("advanced"))
    {
        behind.reset();
        copy.reset();
        vantoProcess = std::make_unique<test::VantoProcess>();
        test::VantoProcess &vanto = *vantoProcess;
        {
            JsonUserDefaults defaults(vanto.defaultsFile());
            defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
            // No getting-started tips over the list: they take the keys.
            defaults.setString(QStringLiteral("vanto.gettingStartedTip"), QStringLiteral("completed"));
            defaults.setString(QStringLiteral("vanto.clipboardPresentation"), presentation);
            defaults.setBool(QStringLiteral("confirmDeleteAnyItem"), true);
        }
        QProcessEnvironment environment = bus.environment();
        // Qt exposes its tree to the accessibility bus only while asked to.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.paste.debug=true;vanto.hotkey.debug=true"));
        vanto.start(environment);
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("started") == 1; }, 20000)) << log().constData();
        ASSERT_TRUE(test::waitUntil([&] { return (application = a11y->application(vanto.processId())).has_value(); }, 20000));
        if (!text.isEmpty()) {
            copy = display->copyWithXclip(text);
            ASSERT_TRUE(copy);
            ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 10000)) << log().constData();
        }
        behind = std::make_unique<KeyRecorder>(*display, QStringLiteral("Behind"));
        ASSERT_TRUE(behind->isReady());
        ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(behind->window())}));
        ASSERT_TRUE(test::waitUntil([&] { return behind->hasFocus(); }));
    }

    // The active window and its process; 0 for none.
    quint64 activeWindow() const
    {
        QByteArray output;
        if (display->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, {}, &output) != 0)
            return 0;
        return output.trimmed().toULongLong();
    }
    qint64 processOf(quint64 window) const
    {
        QByteArray output;
        if (window == 0
            || display->run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(window)}, {}, &output)
                != 0)
            return 0;
        return output.trimmed().toLongLong();
    }

    // Opens the panel with the shortcut and answers its window once it has the keyboard.
    quint64 openPanel()
    {
        if (!key(QStringLiteral("ctrl+shift+v")))
            return 0;
        quint64 panel = 0;
        test::waitUntil([&] { return processOf(panel = activeWindow()) == vantoPid(); }, 10000);
        return processOf(panel) == vantoPid() ? panel : 0;
    }

    // The element named `name`, once it shows; a failure names the elements that show.
    std::optional<A11yNode> element(const QString &name) const
    {
        std::optional<A11yNode> node;
        QStringList seen;
        test::waitUntil(
            [&] {
                seen.clear();
                return (node = a11y->find(*application, name, &seen)).has_value();
            },
            10000);
        if (!node)
            ADD_FAILURE() << name.toStdString() << " not among " << seen.join(QStringLiteral(" | ")).toStdString();
        return node;
    }

    // Clicks the middle of the element named `name`, as the user does.
    bool click(const QString &name) const
    {
        const std::optional<A11yNode> node = element(name);
        if (!node)
            return false;
        const QPoint middle = a11y->extents(*node).center();
        return xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
    }

    // What the search field holds; nothing while it does not show.
    std::optional<QString> searchText() const
    {
        // The first field of the list's column, above the inspector's.
        const std::optional<A11yNode> field = a11y->findWhere(
            *application, [&](const A11yNode &node, const QString &) { return a11y->roleName(node) == QStringLiteral("text"); });
        return field ? a11y->text(*field) : std::nullopt;
    }

    // The recorder's key lines after its first `after` lines, one string to read. The release of
    // the pick's Return may reach it once it has the keyboard again, or not: it is left out.
    std::string keysBehind(int after) const
    {
        QStringList lines = behind->keyLines(after);
        lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("release Return ")); });
        return lines.join(QStringLiteral(", ")).toStdString();
    }

    qint64 vantoPid() const { return vantoProcess->processId(); }
    // The program's windows that show, pop-ups included.
    int visibleWindows() const
    {
        QByteArray visible;
        display->run(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(vantoPid())},
                     {}, &visible);
        return visible.trimmed().isEmpty() ? 0 : int(visible.trimmed().split('\n').size());
    }
    QByteArray log() const { return vantoProcess->errors(); }

    test::XvfbServer *display = nullptr;
    test::AccessibilityTestBus bus;
    std::unique_ptr<A11yDriver> a11y;
    std::optional<A11yNode> application;
    std::unique_ptr<QProcess> copy;
    std::unique_ptr<KeyRecorder> behind;
    // Ends before the copy's owner and the bus.
    std::unique_ptr<test::VantoProcess> vantoProcess;
};

} // namespace

TEST_F(PanelKeysRoadTest, ReturnInTheNoteFieldSavesTheNoteAndPastesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startWithACopy("pasted text"));
    ASSERT_NE(openPanel(), 0u) << log().constData();
    // The newest item shows in the inspector: its note, typed and ended with Return.
    ASSERT_TRUE(click(QStringLiteral("Add note")));
    // The button gives way to the field, which takes the focus.
    ASSERT_TRUE(test::waitUntil([&] { return !a11y->find(*application, QStringLiteral("Add note")); }, 10000));
    const int before = behind->lineCount();
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("kept note")}));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(element(QStringLiteral("kept note")).has_value()) << "the note is not shown as saved";

    // A second Return, outside the field, picks the item: its paste is the only one that arrives.
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(behind->waitForLine(QStringLiteral("release Control_L 0x4"), before, 10000)) << keysBehind(before);
    EXPECT_EQ(keysBehind(before), "press Control_L 0x0, press v 0x4, release v 0x4, release Control_L 0x4");
}

TEST_F(PanelKeysRoadTest, TheKeyboardComesBackToThePanelWhenAWindowItOpenedCloses)
{
    const struct {
        const char *name;
        // Opens the window over the panel.
        std::function<bool(PanelKeysRoadTest &)> open;
        const char *closingKeys;
    } cases[] = {
        {"the password dialog of Reveal Content, Escape",
         [](PanelKeysRoadTest &t) {
             // The newest item hidden, then its content asked for.
             return t.key(QStringLiteral("alt+h")) && t.click(QStringLiteral("Reveal Content"));
         },
         "Escape"},
        {"the delete question, Escape", [](PanelKeysRoadTest &t) { return t.key(QStringLiteral("ctrl+BackSpace")); },
         "Escape"},
        {"the editor from the inspector, Escape", [](PanelKeysRoadTest &t) { return t.click(QStringLiteral("Quick View")); },
         "Escape"},
        {"the editor from the inspector, Ctrl+W",
         [](PanelKeysRoadTest &t) { return t.click(QStringLiteral("Quick View")); }, "ctrl+w"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startWithACopy("a text"));
        const quint64 panel = openPanel();
        ASSERT_NE(panel, 0u) << log().constData();
        ASSERT_TRUE(c.open(*this));
        quint64 opened = 0;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                opened = activeWindow();
                return opened != panel && processOf(opened) == vantoPid();
            },
            10000))
            << "no window of the program took the keyboard; it shows " << visibleWindows() << " windows";
        ASSERT_TRUE(key(QString::fromLatin1(c.closingKeys)));
        EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == panel; }, 10000))
            << "the keyboard went to " << activeWindow() << ", not the panel " << panel;
        const int before = behind->lineCount();
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("qq")}));
        EXPECT_TRUE(test::waitUntil([&] { return searchText() == QStringLiteral("qq"); }, 10000))
            << "the search field holds " << searchText().value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(keysBehind(before), "");
    }
}

TEST_F(PanelKeysRoadTest, AKeyPressedRightAfterTheShortcutActsOnTheCopyMadeJustBefore)
{
    // A large picture, copied just before the shortcut: the program makes its thumbnail aside
    // for some hundred milliseconds after the copy reached it, so the key comes to the panel
    // while the panel still takes the copy in, its list not showing it yet.
    QImage picture(4000, 4000, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));

    const struct {
        const char *key;
        // Whether the key acted on the copy, once.
        std::function<bool(PanelKeysRoadTest &, int linesBefore)> acted;
    } cases[] = {
        // The copy's actions menu opens over the panel.
        {"Right", [](PanelKeysRoadTest &t, int) { return test::waitUntil([&] { return t.visibleWindows() == 2; }, 30000); }},
        // The copy is pasted into the application behind, once. (The shortcut's own releases
        // may reach it too, late.) Taking in and writing back a 4000 × 4000 picture takes seconds
        // in a sanitizer build on a busy machine: the limits only guard against a key lost.
        {"Return",
         [](PanelKeysRoadTest &t, int before) {
             return t.behind->waitForLine(QStringLiteral("release v 0x4"), before, 30000)
                 && t.behind->keyLines(before).count(QStringLiteral("press v 0x4")) == 1;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NO_FATAL_FAILURE(startWithACopy({}));
        copy = display->copyWithXclip(png, QStringLiteral("image/png"));
        ASSERT_TRUE(copy);
        ASSERT_NE(openPanel(), 0u) << log().constData();
        const int before = behind->lineCount();
        ASSERT_TRUE(key(QString::fromLatin1(c.key)));
        EXPECT_TRUE(c.acted(*this, before)) << visibleWindows() << " windows show; behind: " << keysBehind(before)
                                            << "\n" << log().constData();
    }
}

TEST_F(PanelKeysRoadTest, ACancelledQuestionInTheEditorGivesTheKeyboardBackToTheEditor)
{
    // Whether the panel or the editor took the keyboard back once the question closed depended on
    // how soon the window manager gave it to the editor: the sequence is tried a number of times.
    constexpr int tries = 5;
    ASSERT_NO_FATAL_FAILURE(startWithACopy(R"({"name":"vanto","list":[1,2,3]})"));
    const quint64 panel = openPanel();
    ASSERT_NE(panel, 0u) << log().constData();
    // The editor's text: the text element that shows the item's JSON.
    const auto editorText = [&]() -> std::optional<QString> {
        std::optional<QString> found;
        a11y->findWhere(*application, [&](const A11yNode &node, const QString &) {
            if (a11y->roleName(node) != QStringLiteral("text"))
                return false;
            const std::optional<QString> text = a11y->text(node);
            if (!text || !text->contains(QStringLiteral("\"vanto\"")))
                return false;
            found = text;
            return true;
        });
        return found;
    };
    // The window of ours that is active other than `except`, once one is.
    const auto otherWindowOfOurs = [&](quint64 except) {
        quint64 window = 0;
        test::waitUntil(
            [&] {
                window = activeWindow();
                return window != except && window != panel && processOf(window) == vantoPid();
            },
            10000);
        return window != except && window != panel && processOf(window) == vantoPid() ? window : 0;
    };
    // After a question closes: the editor has the keyboard, and what is typed goes into its text.
    const auto typedIntoTheEditor = [&](quint64 editor, const QString &typed) {
        EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == editor; }, 10000))
            << "the keyboard went to " << activeWindow() << ", not the editor " << editor << " (the panel is " << panel
            << ")";
        if (!xdotool({QStringLiteral("type"), typed}))
            return false;
        const bool arrived = test::waitUntil([&] { return editorText().value_or(QString()).contains(typed); }, 10000);
        // Nowhere else: not in the panel's search field.
        QStringList holding;
        a11y->findWhere(*application, [&](const A11yNode &node, const QString &) {
            if (a11y->roleName(node) == QStringLiteral("text") && a11y->text(node).value_or(QString()).contains(typed))
                holding << a11y->text(node).value_or(QString()).left(40);
            return false;
        });
        EXPECT_TRUE(arrived && holding.size() == 1)
            << "fields holding the text: " << holding.join(QStringLiteral(" | ")).toStdString();
        return arrived;
    };

    for (int attempt = 1; attempt <= tries; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(click(QStringLiteral("Quick View")));
        const quint64 editor = otherWindowOfOurs(0);
        ASSERT_NE(editor, 0u) << "the editor did not take the keyboard";
        // A change to keep or not: the text formatted.
        ASSERT_TRUE(click(QStringLiteral("JSON")));
        ASSERT_TRUE(test::waitUntil([&] { return visibleWindows() == 3; }, 10000)) << "the JSON menu did not open";
        // Validate, then Format.
        ASSERT_TRUE(key(QStringLiteral("Down Down Return")));
        ASSERT_TRUE(test::waitUntil([&] { return editorText().value_or(QString()).contains(u'\n'); }, 10000))
            << "the text was not formatted";
        // The find bar opened, a search typed, the bar closed.
        ASSERT_TRUE(key(QStringLiteral("ctrl+f")));
        ASSERT_TRUE(element(QStringLiteral("Close Find (Esc)")).has_value());
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("ok")}));
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(
            test::waitUntil([&] { return !a11y->find(*application, QStringLiteral("Close Find (Esc)")); }, 10000));

        // Closing asks whether to keep the changes; Escape is its Cancel.
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_NE(otherWindowOfOurs(editor), 0u) << "no question took the keyboard";
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(typedIntoTheEditor(editor, QStringLiteral("zz")));

        // Quit asks as well; cancelled the same way.
        ASSERT_TRUE(key(QStringLiteral("ctrl+q")));
        ASSERT_NE(otherWindowOfOurs(editor), 0u) << "no question took the keyboard";
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(typedIntoTheEditor(editor, QStringLiteral("yy")));

        // The editor closed without its changes, for the next try.
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_NE(otherWindowOfOurs(editor), 0u) << "no question took the keyboard";
        ASSERT_TRUE(click(QStringLiteral("Discard")));
        ASSERT_TRUE(test::waitUntil([&] { return activeWindow() == panel; }, 10000))
            << "the keyboard went to " << activeWindow() << ", not the panel " << panel;
    }
}

TEST_F(PanelKeysRoadTest, ARightPressedJustAfterTheShortcutOpensTheActionsMenuEveryTime)
{
    // Right from a second client a few milliseconds after the shortcut, before the panel shows,
    // over a fresh copy each time. On a loaded machine the first opening after the start took
    // the keyboard after the server had given the Right to the application behind; some runs
    // also logged a paint begun inside another one (an opacity effect inside another's paint).
    constexpr int tries = 10;
    ASSERT_NO_FATAL_FAILURE(startWithACopy({}, QStringLiteral("simple")));
    for (int attempt = 1; attempt <= tries; ++attempt) {
        SCOPED_TRACE(attempt);
        copy = display->copyWithXclip(QStringLiteral("copy %1").arg(attempt).toUtf8());
        ASSERT_TRUE(copy);
        ASSERT_TRUE(test::waitUntil([&] { return vantoProcess->said("stored a copy") == attempt; }, 10000))
            << log().constData();
        const int before = behind->lineCount();
        ASSERT_TRUE(key(QStringLiteral("ctrl+shift+v")));
        ASSERT_TRUE(key(QStringLiteral("Right")));
        // The panel and the menu over it.
        ASSERT_TRUE(test::waitUntil([&] { return visibleWindows() == 2; }, 10000))
            << visibleWindows() << " windows show; behind: " << keysBehind(before) << "\n" << log().constData();
        EXPECT_EQ(keysBehind(before).find("Right"), std::string::npos) << keysBehind(before);
        // The menu closed, then the panel with the shortcut (the panel leaves its keys to the
        // field for a moment after a menu closes); the application behind has the keyboard again.
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(test::waitUntil([&] { return visibleWindows() == 1; }, 10000));
        ASSERT_TRUE(key(QStringLiteral("ctrl+shift+v")));
        ASSERT_TRUE(test::waitUntil([&] { return visibleWindows() == 0 && behind->hasFocus(); }, 10000));
    }
    EXPECT_FALSE(log().contains("QPainter::begin")) << log().constData();
}

// On the German layout AltGr+Q is "@". Typed together with the shortcut, before the panel has
// the keyboard, it reaches the search field as typed, every time, and nothing reaches the
// application behind.
TEST_F(PanelKeysRoadTest, AltGrQTypedWithTheShortcutSearchesForTheAtSignOnTheGermanLayout)
{
    struct GermanLayout {
        explicit GermanLayout(test::XvfbServer &display)
            : display(display)
        {
            ok = display.run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}) == 0;
        }
        ~GermanLayout() { display.run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }
        test::XvfbServer &display;
        bool ok = false;
    } german(*display);
    ASSERT_TRUE(german.ok);
    ASSERT_NO_FATAL_FAILURE(startWithACopy("a text", QStringLiteral("simple")));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const int before = behind->lineCount();
        // One client, one go: the shortcut, then AltGr+Q.
        ASSERT_TRUE(key(QStringLiteral("ctrl+shift+v ISO_Level3_Shift+q")));
        EXPECT_TRUE(test::waitUntil([&] { return searchText() == QStringLiteral("@"); }, 10000))
            << "the search field holds " << searchText().value_or(QStringLiteral("(none)")).toStdString() << "\n"
            << log().constData();
        // The shortcut's own modifiers reach it before the grab; the Q does not.
        EXPECT_EQ(keysBehind(before).find("press q"), std::string::npos) << keysBehind(before);
        EXPECT_EQ(keysBehind(before).find("press at"), std::string::npos) << keysBehind(before);
        // An empty field for the next try, whatever the panel keeps.
        ASSERT_TRUE(key(QStringLiteral("BackSpace")));
        ASSERT_TRUE(test::waitUntil([&] { return searchText() == QString(); }, 10000));
        ASSERT_TRUE(key(QStringLiteral("ctrl+shift+v")));
        ASSERT_TRUE(test::waitUntil([&] { return visibleWindows() == 0 && behind->hasFocus(); }, 10000));
    }
}
