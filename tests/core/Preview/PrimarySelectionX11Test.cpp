/*
 * Checks that selecting text in a guarded view leaves the X11 primary selection with its owner. An
 * xclip process takes the selection first; then three kinds of text view each go through the same
 * mouse and keyboard gestures. After each gesture the view must hold a selection while the
 * application must not own the primary one. At the end an explicit copy must still reach the
 * clipboard, and a second xclip call reads the primary selection from outside the application to
 * confirm its content.
 */
#include "core/Preview/PreviewFileView.h"
#include "core/Preview/PreviewTextView.h"
#include "core/Preview/PrimarySelectionGuard.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <functional>

using namespace vanto;
using namespace vanto::test;

namespace {

const QString content = QStringLiteral("alpha beta gamma\nsecond line of text\nthird line");

// A failed xclip run gives nullopt, which compares unequal to any byte array, so a failure can't
// pass for the expected content.
std::optional<QByteArray> readPrimary()
{
    QByteArray output;
    if (testDisplay()->run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"),
                                                     QStringLiteral("-o")},
                           {}, &output, 5000)
        != 0)
        return std::nullopt;
    return output;
}

// A text view as the gestures need it, whichever class it is.
struct TextView {
    // QTextEdit and QPlainTextEdit share QAbstractScrollArea as a base, but each declares its own
    // cursor methods. The functions hide that difference, and the base pointer is enough for
    // viewport and key events.
    const char *name;
    QAbstractScrollArea *view;
    std::function<QTextCursor()> cursor;
    std::function<void(const QTextCursor &)> setCursor;
    std::function<QRect(const QTextCursor &)> rect;
};

// The lambdas capture the bare pointer, so the view must outlive the returned value.
template <typename View>
TextView textView(const char *name, View *view)
{
    return TextView{name, view, [view] { return view->textCursor(); },
                    [view](const QTextCursor &cursor) { view->setTextCursor(cursor); },
                    [view](const QTextCursor &cursor) { return view->cursorRect(cursor); }};
}

// The viewport point of a text position.
QPoint at(const TextView &text, int position)
{
    // textCursor() returns a copy, so moving it here leaves the view's own cursor and selection
    // alone.
    QTextCursor cursor = text.cursor();
    cursor.setPosition(position);
    // The caret sits on the border between two characters. One pixel to the right puts the point
    // on the character that follows the position.
    return text.rect(cursor).center() + QPoint(1, 0);
}

// Qt tells the button that caused an event from the buttons still held. A move has no cause but
// holds the left button, otherwise it would not count as a drag; a release names the left button
// but holds none.
void mouse(const TextView &text, QEvent::Type type, const QPoint &position,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *viewport = text.view->viewport();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(position), QPointF(viewport->mapToGlobal(position)), button, held, modifiers);
    QApplication::sendEvent(viewport, &event);
}

void click(const TextView &text, const QPoint &position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(text, QEvent::MouseButtonPress, position, modifiers);
    mouse(text, QEvent::MouseButtonRelease, position, modifiers);
}

} // namespace

TEST(PrimarySelectionGuard, SelectingInAGuardedViewLeavesPrimaryToItsOwner)
{
    ASSERT_NE(testDisplay(), nullptr);
    // A selection lives only as long as its owner. The -quiet option keeps xclip in the
    // foreground, so the started process itself stays the owner during the test.
    auto owner = testDisplay()->startClient(QStringLiteral("xclip"),
                                            {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                             QStringLiteral("primary"), QStringLiteral("-i")},
                                            "outside");
    ASSERT_NE(owner, nullptr);
    // The client takes the selection some time after it starts. Without the wait a gesture could
    // run before there is an owner to disturb.
    ASSERT_TRUE(waitUntil([] { return readPrimary() == QByteArray("outside"); }, 10000));

    // The file preview's source text, and the other kinds of text view the guard is given.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
    // Closing flushes the text to disk before the preview is told to read it.
    file.close();
    QWidget window;
    window.resize(500, 600);
    PreviewStyle style{Qt::darkGray, Qt::white, Qt::gray, Qt::black, Qt::blue, 0};
    auto *preview = new PreviewFileView(QStringLiteral("Missing"), QStringLiteral("None"), QStringLiteral("File"),
                                        style, &window);
    preview->setGeometry(0, 0, 500, 200);
    preview->setUrls({QUrl::fromLocalFile(file.fileName())});
    // The text preview guards itself.
    auto *text = new PreviewTextView({content, std::nullopt, std::nullopt, std::nullopt}, std::nullopt, QString(), 13,
                                     &window);
    text->setGeometry(0, 200, 500, 200);
    QTextBrowser *browser = text->textBrowser();
    // Without this flag the browser would ignore the keyboard gestures below and end up with no
    // selection.
    browser->setTextInteractionFlags(browser->textInteractionFlags() | Qt::TextSelectableByKeyboard);
    auto *editor = new QPlainTextEdit(content, &window);
    editor->setGeometry(0, 400, 500, 200);
    PrimarySelectionGuard::install(editor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The file's text may arrive after setUrls() returns, and the gestures need real character
    // positions to aim at.
    ASSERT_TRUE(waitUntil([&] { return preview->content()->textView()->toPlainText() == content; }));

    // The editor comes last on purpose for the copy step below, which uses the selection its final
    // gesture leaves behind.
    const TextView views[] = {
        textView("file preview", preview->content()->textView()),
        textView("browser", browser),
        textView("editor", editor),
    };
    struct Gesture {
        const char *name;
        std::function<void(const TextView &)> perform;
    };
    const Gesture gestures[] = {
        {"drag",
         [](const TextView &t) {
             // Positions 0 to 10 cover "alpha beta"; the stop at 5 makes it a drag in two steps.
             mouse(t, QEvent::MouseButtonPress, at(t, 0));
             mouse(t, QEvent::MouseMove, at(t, 5));
             mouse(t, QEvent::MouseMove, at(t, 10));
             mouse(t, QEvent::MouseButtonRelease, at(t, 10));
         }},
        {"double click",
         [](const TextView &t) {
             // Position 7 lies inside "beta". The plain click comes first because a real double
             // click arrives as press, release, double click, release.
             click(t, at(t, 7));
             mouse(t, QEvent::MouseButtonDblClick, at(t, 7));
             mouse(t, QEvent::MouseButtonRelease, at(t, 7));
         }},
        {"triple click",
         [](const TextView &t) {
             click(t, at(t, 7));
             mouse(t, QEvent::MouseButtonDblClick, at(t, 7));
             mouse(t, QEvent::MouseButtonRelease, at(t, 7));
             // The third press has to follow the double click at once and at the same point, or Qt
             // treats it as a plain click that clears the selection.
             click(t, at(t, 7));
         }},
        {"shift click",
         [](const TextView &t) {
             click(t, at(t, 2));
             // Position 20 is in the second line, which starts at 17, so this selection crosses a
             // paragraph border.
             click(t, at(t, 20), Qt::ShiftModifier);
         }},
        {"select all", [](const TextView &t) { QTest::keyClick(t.view, Qt::Key_A, Qt::ControlModifier); }},
        {"shift end", [](const TextView &t) { QTest::keyClick(t.view, Qt::Key_End, Qt::ShiftModifier); }},
        {"shift down", [](const TextView &t) { QTest::keyClick(t.view, Qt::Key_Down, Qt::ShiftModifier); }},
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const TextView &view : views) {
        for (const Gesture &gesture : gestures) {
            SCOPED_TRACE(std::string(view.name) + ", " + gesture.name);
            // A new cursor stands at the start with nothing selected. The gesture has to make its
            // own selection, and the Shift keys have text ahead of them to extend over.
            view.setCursor(QTextCursor(view.cursor().document()));
            gesture.perform(view);
            QCoreApplication::processEvents();
            const QTextCursor selected = view.cursor();
            // Shows that the gesture really selected something; otherwise the ownership check
            // after it would pass without testing anything.
            EXPECT_TRUE(selected.hasSelection());
            EXPECT_FALSE(clipboard->ownsSelection());
        }
    }
    // The selection still copies on request.
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    // Shift+Down from the start leaves "alpha beta gamma" plus its paragraph end selected. The
    // cursor reports that end as a separator character while the clipboard has a line feed, so it
    // is converted before comparing.
    const QString copied = editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text(QClipboard::Clipboard) == copied; }));
    EXPECT_EQ(readPrimary(), QByteArray("outside"));
}
