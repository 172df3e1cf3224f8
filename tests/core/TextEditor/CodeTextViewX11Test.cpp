#include "core/TextEditor/CodeTextView.h"

#include "core/TextEditor/CodeTextSurface.h"

#include "tests/support/FakeTime.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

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

// The viewport that shows the text: the surface's for a long text.
QWidget *shownViewport(CodeTextView &view)
{
    return view.surface() ? view.surface()->viewport() : view.viewport();
}

void mouse(CodeTextView &view, QEvent::Type type, const QPoint &position, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *viewport = shownViewport(view);
    const Qt::MouseButton pressed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(position), QPointF(viewport->mapToGlobal(position)), pressed, held,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

QPoint at(CodeTextView &view, qsizetype offset)
{
    if (view.surface())
        return view.surface()->caretRect(offset).center() + QPoint(1, 0);
    QTextCursor cursor(view.document());
    cursor.setPosition(view.documentPosition(offset));
    return view.cursorRect(cursor).center() + QPoint(1, 0);
}

} // namespace

TEST(CodeTextViewX11, SelectingLeavesPrimaryAloneAndTheMiddleButtonPastesTheOwnersText)
{
    ASSERT_NE(testDisplay(), nullptr);
    auto owner = testDisplay()->startClient(
        QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")},
        "outside");
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitUntil([] { return readPrimary() == QByteArray("outside"); }, 10000));

    // A short text in the document, and a long one on the surface.
    const QString hidden = QStringLiteral("secret one\r\nsecret two\r\nsecret three");
    QString longHidden = hidden;
    while (longHidden.size() <= CodeTextViewLoader::backgroundUnits)
        longHidden += QStringLiteral("\r\nsecret line");
    for (const QString &text : {hidden, longHidden}) {
        SCOPED_TRACE(text.size());
        FakeTime time;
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
                 mouse(view, QEvent::MouseButtonDblClick, at(view, 3));
                 mouse(view, QEvent::MouseButtonRelease, at(view, 3));
             }},
            {"select all", [&] { QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier); }},
            {"shift down", [&] { QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); }},
        };
        QClipboard *clipboard = QGuiApplication::clipboard();
        for (const Gesture &gesture : gestures) {
            SCOPED_TRACE(gesture.name);
            session.select({0, 0});
            gesture.perform();
            QCoreApplication::processEvents();
            EXPECT_GT(session.selection().length, 0);
            EXPECT_FALSE(clipboard->ownsSelection());
        }

        // The middle button pastes through the owner's function only: nothing when it has nothing.
        mouse(view, QEvent::MouseButtonPress, at(view, 6), Qt::MiddleButton);
        mouse(view, QEvent::MouseButtonRelease, at(view, 6), Qt::MiddleButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(pastes, 1);
        EXPECT_EQ(session.text(), text);
        ownerText = QStringLiteral("[pasted]");
        mouse(view, QEvent::MouseButtonPress, at(view, 6), Qt::MiddleButton);
        mouse(view, QEvent::MouseButtonRelease, at(view, 6), Qt::MiddleButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(pastes, 2);
        EXPECT_EQ(session.text(), QString(text).insert(6, QStringLiteral("[pasted]")));
        EXPECT_FALSE(session.text().contains(QStringLiteral("outside")));
        EXPECT_EQ(readPrimary(), QByteArray("outside"));
        session.dispose();
    }
}
