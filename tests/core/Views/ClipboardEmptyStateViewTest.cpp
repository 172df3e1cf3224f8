/*
 * Checks how the empty clipboard view picks one of three arrangements by the height it gets, makes
 * room for an optional bottom message, and takes its fonts, colours and icon size from the
 * guidance style. A small window holds one view, and the tests resize it or change its texts, then
 * read the labels and areas back. Limits for the heights are measured from the view itself, so
 * they hold whatever fonts are installed. Colours are told apart by the test style's distinct
 * values.
 */
#include "core/Views/ClipboardEmptyStateView.h"

#include "core/Views/ViewAppearance.h"
#include "tests/core/Views/GuidanceTestStyle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vanto {
namespace {

using test::guidanceTestStyle;
using Arrangement = ClipboardEmptyStateView::Arrangement;

struct EmptyStateWindow {
    explicit EmptyStateWindow(std::optional<QString> bottomMessage = std::nullopt, double offset = 0)
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the view is as tall as the window, so a height given to setHeight()
        // reaches the view unchanged.
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ClipboardEmptyStateView(QStringLiteral("No items yet"),
                                           QStringLiteral("Copy something and it shows up here, ready to paste."),
                                           guidanceTestStyle(offset), bottomMessage,
                                           new QPushButton(QStringLiteral("Open Settings")));
        // The layout hands the view to the window as its child, and the window deletes it.
        layout->addWidget(view);
        window.resize(300, 400);
        window.show();
        // Lets posted layout requests settle.
        QCoreApplication::processEvents();
    }
    // Keeps the width, since the natural heights were measured for it. No events are processed
    // here, so the tests rely on the arrangement being up to date when resize() returns.
    void setHeight(int height) { window.resize(300, height); }

    QWidget window;
    ClipboardEmptyStateView *view = nullptr;
};

TEST(ClipboardEmptyStateViewTest, ChoosesTheFirstArrangementWhoseNaturalHeightFits)
{
    EmptyStateWindow ui;
    const int width = ui.view->contentArea()->width();
    const int regular = ui.view->naturalContentHeight(false, width);
    const int compact = ui.view->naturalContentHeight(true, width);
    // Must be strictly smaller: with equal heights, the case one pixel below regular would already
    // have to scroll.
    ASSERT_LT(compact, regular) << "the compact density drops the icon and tightens the spacing";

    // An exact fit still counts as fitting. With natural heights of 200 and 150, for example, 200
    // is regular, 199 and 150 are compact, and 149 scrolls.
    const struct {
        int height;
        Arrangement expected;
    } cases[] = {
        {regular + 40, Arrangement::regular},   {regular, Arrangement::regular},
        {regular - 1, Arrangement::compact},    {compact, Arrangement::compact},
        {compact - 1, Arrangement::scrollingCompact}, {20, Arrangement::scrollingCompact},
        {regular, Arrangement::regular}, // and back when the room grows again
    };
    for (const auto &c : cases) {
        ui.setHeight(c.height);
        EXPECT_EQ(ui.view->arrangement(), c.expected) << "height " << c.height;
        EXPECT_EQ(ui.view->iconLabel()->isVisible(), c.expected == Arrangement::regular) << "height " << c.height;
        EXPECT_EQ(ui.view->contentArea()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff,
                  c.expected != Arrangement::scrollingCompact)
            << "height " << c.height;
    }
}

TEST(ClipboardEmptyStateViewTest, TheBottomMessageTakesItsRoomFromTheContentArea)
{
    EmptyStateWindow without;
    EXPECT_FALSE(without.view->bottomArea()->isVisible());
    EXPECT_EQ(without.view->contentArea()->height(), without.view->height());

    EmptyStateWindow with(QStringLiteral("History is kept in memory only."));
    ASSERT_TRUE(with.view->bottomArea()->isVisible());
    EXPECT_EQ(with.view->contentArea()->height() + with.view->bottomArea()->height(), with.view->height());
    EXPECT_EQ(with.view->bottomLabel()->y(), 12);
    // QRect::bottom() is the last row inside the label, hence the extra 1. A 14-pixel label at y
    // 12 ends at row 25, and in a 50-pixel area 50 - 25 - 1 leaves 24.
    EXPECT_EQ(with.view->bottomArea()->height() - with.view->bottomLabel()->geometry().bottom() - 1, 24);
    EXPECT_EQ(with.view->bottomLabel()->font().pixelSize(), 11);
    // The bright variant, as no appearance was set on the window.
    EXPECT_EQ(with.view->bottomLabel()->palette().color(QPalette::WindowText), QColor(202, 2, 2));
}

TEST(ClipboardEmptyStateViewTest, MessageIsTheHeadlineWithoutATitle)
{
    EmptyStateWindow ui;
    QLabel *message = ui.view->messageLabel();
    EXPECT_TRUE(ui.view->titleLabel()->isVisible());
    EXPECT_EQ(ui.view->titleLabel()->font().pixelSize(), 15);
    EXPECT_EQ(ui.view->titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(ui.view->titleLabel()->palette().color(QPalette::WindowText), QColor(201, 1, 1));
    EXPECT_EQ(message->font().pixelSize(), 12);
    EXPECT_EQ(message->font().weight(), QFont::Normal);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(202, 2, 2));

    // The message pointer taken above stays in use, so setTexts() has to restyle the existing
    // label, not replace it.
    ui.view->setTexts(std::nullopt, QStringLiteral("No matches"), std::nullopt);
    EXPECT_FALSE(ui.view->titleLabel()->isVisible());
    EXPECT_EQ(message->font().pixelSize(), 15);
    EXPECT_EQ(message->font().weight(), QFont::DemiBold);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(201, 1, 1));

    // The colours follow the window's appearance where they are painted.
    ViewAppearance::set(&ui.window, true);
    // Grabbing forces a paint, after which the palette holds the dark variant of the headline
    // colour.
    ui.window.grab();
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(1, 1, 1));
}

TEST(ClipboardEmptyStateViewTest, EveryFontAndTheIconFollowTheTextSizeOffset)
{
    // The offset is added in whole pixels to base sizes of 15, 12, 11 and 32, so 4 gives 19, 16,
    // 15 and 36.
    const struct {
        double offset;
        int title, message, bottom, icon;
    } cases[] = {{-1, 14, 11, 10, 31}, {0, 15, 12, 11, 32}, {4, 19, 16, 15, 36}};
    for (const auto &c : cases) {
        EmptyStateWindow ui(QStringLiteral("bottom"), c.offset);
        EXPECT_EQ(ui.view->titleLabel()->font().pixelSize(), c.title) << c.offset;
        EXPECT_EQ(ui.view->messageLabel()->font().pixelSize(), c.message) << c.offset;
        EXPECT_EQ(ui.view->bottomLabel()->font().pixelSize(), c.bottom) << c.offset;
        EXPECT_EQ(ui.view->iconLabel()->width(), c.icon) << c.offset;
        EXPECT_FALSE(ui.view->iconLabel()->pixmap().isNull()) << "the clipboard symbol is drawn";
    }
}

} // namespace
} // namespace vanto
