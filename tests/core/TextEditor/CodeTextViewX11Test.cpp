/*
 * Checks, against a real X server, what CodeTextView does with the PRIMARY selection and with
 * dragged text. An xclip process owns PRIMARY throughout, and reading it back through a second
 * xclip shows whether the view has taken it over. The first test sends Qt events straight to the
 * viewport; the second moves the real pointer with xdotool, because a drag runs its own event loop
 * fed by the server. Both turn text offsets into points with at(), which works for the document as
 * well as for the surface used for long texts.
 */
#include "core/TextEditor/CodeTextView.h"

#include "core/TextEditor/CodeTextSurface.h"

#include "tests/support/FakeTime.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using namespace vanto::test;

namespace {

// Asks from a separate process, so the answer is what other programs would get and not what Qt
// believes. A failed run gives nullopt, which is distinct from an empty selection.
std::optional<QByteArray> readPrimary()
{
    QByteArray output;
    if (testDisplay()->run(QStringLiteral("xclip"),
                           {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}, {},
                           &output, 5000)
        != 0)
        return std::nullopt;
    return output;
}

// Another client owning PRIMARY with `text`, once xclip -o reads it back.
std::unique_ptr<QProcess> ownPrimary(const QByteArray &text)
{
    // With -quiet xclip stays in the foreground, so the returned process is itself the owner of
    // the selection. Destroying the QProcess kills it, so the caller has to hold on to the result
    // for as long as PRIMARY must stay owned.
    auto owner = testDisplay()->startClient(
        QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")}, text);
    // The owner takes the selection some time after it starts, hence the wait until the text can
    // be read back.
    if (!owner || !waitUntil([&] { return readPrimary() == text; }, 10000))
        return nullptr;
    return owner;
}

// The viewport that shows the text: the surface's for a long text.
QWidget *shownViewport(CodeTextView &view)
{
    return view.surface() ? view.surface()->viewport() : view.viewport();
}

// Follows Qt's rules for the two button arguments: a move has no causing button but lists the held
// one, and a release names its button but no longer lists it as held. The event goes to the
// viewport directly, without the X server.
void mouse(CodeTextView &view, QEvent::Type type, const QPoint &position, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *viewport = shownViewport(view);
    const Qt::MouseButton pressed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(position), QPointF(viewport->mapToGlobal(position)), pressed, held,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// A point in viewport coordinates, one pixel right of the caret's centre so that it falls on the
// character after the offset. The document needs documentPosition(), since its positions differ
// from text offsets wherever a CR LF or a display break lies before them.
QPoint at(CodeTextView &view, qsizetype offset)
{
    if (view.surface())
        return view.surface()->caretRect(offset).center() + QPoint(1, 0);
    QTextCursor cursor(view.document());
    cursor.setPosition(view.documentPosition(offset));
    return view.cursorRect(cursor).center() + QPoint(1, 0);
}

// The real pointer through the X server: the steps of a gesture in one xdotool call.
bool pointer(const QList<std::pair<const char *, QPoint>> &steps)
{
    // Each step becomes a move and, unless it is "move", a button action there: "mousedown" at (5,
    // 7) gives "mousemove 5 7 mousedown 1". The points are screen coordinates, and button 1 is the
    // left one.
    QStringList arguments;
    for (const auto &[action, point] : steps) {
        arguments << QStringLiteral("mousemove") << QString::number(point.x()) << QString::number(point.y());
        if (QByteArray(action) != "move")
            arguments << QString::fromLatin1(action) << QStringLiteral("1");
    }
    return testDisplay()->run(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

// Runs the same checks for a short and a long text. The gestures must select something without
// claiming PRIMARY, and the middle button must ask the function set with setPasteInput() and never
// read PRIMARY itself.
TEST(CodeTextViewX11, SelectingLeavesPrimaryAloneAndTheMiddleButtonPastesTheOwnersText)
{
    ASSERT_NE(testDisplay(), nullptr);
    auto owner = ownPrimary("outside");
    ASSERT_NE(owner, nullptr);

    // A short text in the document, and a long one on the surface.
    const QString hidden = QStringLiteral("secret one\r\nsecret two\r\nsecret three");
    QString longHidden = hidden;
    // Adds lines until the text is just over the threshold, so the second pass is sure to use the
    // surface.
    while (longHidden.size() <= CodeTextViewLoader::backgroundUnits)
        longHidden += QStringLiteral("\r\nsecret line");
    for (const QString &text : {hidden, longHidden}) {
        SCOPED_TRACE(text.size());
        FakeTime time;
        // Declared before the view, so the view is destroyed first and never outlives its session
        // or clock.
        TextEditorSession session(text, 250000, 2097152, time);
        CodeTextView view(&session, time);
        std::optional<QString> ownerText;
        int pastes = 0;
        view.setPasteInput([&] {
            ++pastes;
            return ownerText;
        });
        view.resize(500, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Loading runs in real time here, so the wait is on the view's own state and not on the
        // fake clock.
        ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }, 60000));
        ASSERT_EQ(view.surface() != nullptr, text.size() > CodeTextViewLoader::backgroundUnits);

        struct Gesture {
            const char *name;
            std::function<void()> perform;
        };
        const Gesture gestures[] = {
            {"drag",
             [&] {
                 mouse(view, QEvent::MouseButtonPress, at(view, 0));
                 mouse(view, QEvent::MouseMove, at(view, 4));
                 mouse(view, QEvent::MouseMove, at(view, 9));
                 mouse(view, QEvent::MouseButtonRelease, at(view, 9));
             }},
            {"double click",
             [&] {
                 mouse(view, QEvent::MouseButtonPress, at(view, 3));
                 mouse(view, QEvent::MouseButtonRelease, at(view, 3));
                 // The full series that Qt delivers for a double click: press, release, double
                 // click, release.
                 mouse(view, QEvent::MouseButtonDblClick, at(view, 3));
                 mouse(view, QEvent::MouseButtonRelease, at(view, 3));
             }},
            {"select all", [&] { QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier); }},
            {"shift down", [&] { QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); }},
        };
        QClipboard *clipboard = QGuiApplication::clipboard();
        for (const Gesture &gesture : gestures) {
            SCOPED_TRACE(gesture.name);
            // Starts each gesture from a bare caret, so a selection afterwards comes from this
            // gesture and not from the one before.
            session.select({0, 0});
            gesture.perform();
            QCoreApplication::processEvents();
            EXPECT_GT(session.selection().length, 0);
            // On X11 this asks whether this application owns PRIMARY.
            EXPECT_FALSE(clipboard->ownsSelection());
        }

        // The middle button pastes through the owner's function only: nothing when it has nothing.
        mouse(view, QEvent::MouseButtonPress, at(view, 6), Qt::MiddleButton);
        mouse(view, QEvent::MouseButtonRelease, at(view, 6), Qt::MiddleButton);
        QCoreApplication::processEvents();
        // The function was asked once and returned nullopt, so the text must be unchanged.
        EXPECT_EQ(pastes, 1);
        EXPECT_EQ(session.text(), text);
        ownerText = QStringLiteral("[pasted]");
        mouse(view, QEvent::MouseButtonPress, at(view, 6), Qt::MiddleButton);
        mouse(view, QEvent::MouseButtonRelease, at(view, 6), Qt::MiddleButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(pastes, 2);
        // The paste goes in at the clicked offset, giving "secret[pasted] one". No selected text
        // is replaced by it.
        EXPECT_EQ(session.text(), QString(text).insert(6, QStringLiteral("[pasted]")));
        EXPECT_FALSE(session.text().contains(QStringLiteral("outside")));
        // The outside owner still holds PRIMARY after all the selecting and pasting.
        EXPECT_EQ(readPrimary(), QByteArray("outside"));
        session.dispose();
    }
}

// A long line shows as display segments, each its own block of the document. Text selected
// across a break by the real pointer never reaches PRIMARY, and moved inside the view by the
// pointer, forwards over the break and back, it stays the session's text, with no line feed.
TEST(CodeTextViewX11, TextSelectedAndMovedAcrossADisplayBreakStaysExact)
{
    ASSERT_NE(testDisplay(), nullptr);
    auto owner = ownPrimary("outside");
    ASSERT_NE(owner, nullptr);

    // One line of at least 5000 units without any line break, so every block boundary in the
    // document is a display break. The spaces give the moves word starts to aim at.
    QString text;
    for (int i = 0; text.size() < 5000; ++i)
        text += QStringLiteral("w%1 ").arg(i % 100);
    FakeTime time;
    TextEditorSession session(text, 250000, 2097152, time);
    CodeTextView view(&session, time);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }, 60000));
    // The whole test rests on a break at offset 2000: the block found there must begin exactly at
    // that position.
    ASSERT_EQ(view.document()->findBlock(view.documentPosition(2000)).position(), view.documentPosition(2000))
        << "no display break at offset 2000";
    // Brings the range into view, since the real pointer can only reach what is on the screen.
    const auto showAround = [&](TextRange range) {
        view.setSelectedRange(range);
        view.centerCursor();
        QCoreApplication::processEvents();
    };
    // Fails the test when the offset is scrolled out of view, where a click would land on
    // something else.
    const auto global = [&](qsizetype offset) {
        EXPECT_TRUE(view.viewport()->rect().contains(at(view, offset))) << "offset " << offset << " out of view";
        return view.viewport()->mapToGlobal(at(view, offset));
    };

    // Drags by the pointer. A press inside the selection and a move start the drag, whose own
    // event loop then takes the move to the target and the release; Escape ends a drag that
    // never took them.
    QTimer watch;
    // Runs out after 20 seconds, before the 30 second wait in dragAndWait() does, so a stuck drag
    // is ended while the test is still waiting.
    QTimer escape;
    escape.setSingleShot(true);
    QObject::connect(&escape, &QTimer::timeout,
                     [] { testDisplay()->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}); });
    QPoint dropPoint;
    QPointer<QDrag> lastDrag;
    // The drag blocks in its own event loop, but timers keep firing there, so the rest of the
    // gesture is sent from this one.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDrag *drag = view.viewport()->findChild<QDrag *>();
        // Acts once for each drag. The QPointer becomes null when the drag is deleted, so an old
        // address can't be mistaken for a new drag.
        if (!drag || drag == lastDrag)
            return;
        lastDrag = drag;
        watch.stop();
        // Goes to a point just beside the target first, so that there is real movement onto the
        // target before the release.
        pointer({{"move", dropPoint + QPoint(0, 2)}, {"move", dropPoint}, {"mouseup", dropPoint}});
        escape.start(20000);
    });
    // Returns whether the text changed, which it takes as the sign that the drop arrived. The
    // points are screen coordinates, and from has to lie inside the current selection.
    const auto dragAndWait = [&](QPoint from, QPoint to) {
        const QString before = session.text();
        dropPoint = to;
        watch.start(20);
        // The last move is 40 pixels long, well past the distance that Qt asks for before a press
        // becomes a drag.
        const bool pressed = pointer({{"mousedown", from}, {"move", from + QPoint(0, 2)}, {"move", from + QPoint(40, 0)}});
        const bool changed = pressed && waitUntil([&] { return session.text() != before; }, 30000);
        watch.stop();
        escape.stop();
        // Releases the button again in case the drag never took its release, as a button left down
        // would spoil the next gesture.
        pointer({{"mouseup", to}});
        return changed;
    };

    showAround({2000, 0});
    ASSERT_TRUE(pointer({{"mousedown", global(1990)}, {"move", global(2001)}, {"mouseup", global(2010)}}));
    // Twenty units from 1990 to 2010. The break at 2000 lies between them and must not count as a
    // character.
    ASSERT_TRUE(waitUntil([&] { return session.selection() == TextRange{1990, 20}; }, 10000))
        << session.selection().location << "+" << session.selection().length;
    EXPECT_EQ(readPrimary(), QByteArray("outside"));

    // To the start of a word after the break.
    const qsizetype later = text.indexOf(u' ', 2300) + 1;
    ASSERT_TRUE(dragAndWait(global(2000), global(later)));
    QString expected = text;
    expected.remove(1990, 20);
    // Taking out the 20 units moves everything after them back, so the target is at later - 20.
    // The caret ends after the moved text, at later - 20 + 20, which is later again.
    expected.insert(later - 20, text.mid(1990, 20));
    EXPECT_EQ(session.text(), expected);
    EXPECT_EQ(view.text(), expected);
    EXPECT_EQ(session.selection(), (TextRange{later, 0}));

    // And back over the break, to a word before it.
    const qsizetype earlier = text.indexOf(u' ', 1900) + 1;
    showAround({later - 20, 20});
    // Picks up the moved text, now at later - 20, by its middle.
    ASSERT_TRUE(dragAndWait(global(later - 10), global(earlier)));
    expected.remove(later - 20, 20);
    // The target lies before the removed text, so it needs no shift this time, and the caret ends
    // at earlier + 20.
    expected.insert(earlier, text.mid(1990, 20));
    EXPECT_EQ(session.text(), expected);
    EXPECT_EQ(view.text(), expected);
    EXPECT_EQ(session.selection(), (TextRange{earlier + 20, 0}));
    EXPECT_EQ(readPrimary(), QByteArray("outside"));
    session.dispose();
}
