#include "tests/core/Views/TooltipTestWorld.h"
#include "tests/support/Wait.h"
#include "tests/support/X11InputFocus.h"

#include <QLineEdit>
#include <QWindow>

#include <xcb/xcb.h>

using namespace vanto;

namespace {

class TooltipFocusX11Test : public test::TooltipTestWorld {};

} // namespace

TEST_F(TooltipFocusX11Test, TheBubbleNeverTakesTheKeyboardFocusFromItsOwner)
{
    ASSERT_TRUE(qApp->nativeInterface<QNativeInterface::QX11Application>()) << "needs the private X server";
    auto *field = new QLineEdit(window.get());
    window->layout()->addWidget(field);
    // A loaded machine can take seconds to bring the window manager's frame up. Now and then the
    // window manager takes the window in without Qt hearing of an expose; showing it again brings one.
    constexpr int windowManagerMs = 30000;
    if (!test::waitUntil([&] { return window->windowHandle()->isExposed(); }, 3000)) {
        window->hide();
        window->show();
    }
    ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle()->isExposed(); }, windowManagerMs));
    window->activateWindow();
    field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == window.get() && field->hasFocus(); },
                                windowManagerMs));
    ASSERT_TRUE(test::waitUntil([&] { return test::inputFocus() == xcb_window_t(window->winId()); }, windowManagerMs));

    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Copy");
    attachment.feedback = TooltipFeedback("Copied", 60);
    attach(first, attachment);
    ASSERT_TRUE(bubbleShows());
    ASSERT_TRUE(test::waitUntil([&] { return coordinator.panel()->windowHandle()->isExposed(); }));
    // Typing still goes to the field: the owner keeps the focus, in Qt and in the X server.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(test::inputFocus(), xcb_window_t(window->winId()));
    EXPECT_EQ(coordinator.panel()->windowHandle()->transientParent(), window->windowHandle());
}
