#include "tests/app/AppKit/HistoryPanelTestSupport.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/QuickClipboardView.h"
#include "core/Views/FocusRing.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

// The row lies whole inside the list's viewport, and no glide is still on its way.
bool restsInView(const HistoryListView &list, int row)
{
    const QRect cell = list.visualRect(list.listModel().index(row));
    return !list.scrollAnimation() && cell.isValid() && list.viewport()->rect().contains(cell);
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u' ' + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->accessibleName());
    return name;
}

bool drawsOwnFocus(const QWidget *control)
{
    return control->property(FocusRing::drawsOwnFocusProperty).toBool();
}

// How a control looks: a control that shows its focus itself may show it around itself (the
// search field in its box's border and icon).
QImage look(QWidget *control)
{
    if (!drawsOwnFocus(control))
        return control->grab().toImage();
    QWidget *window = control->window();
    const QRect around = QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-12, -12, 12, 12);
    return window->grab(around).toImage();
}

// Keys as the window system delivers them: to the focused control, else to the panel.
void press(PanelWorld &world, Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : world.panel.get(), key);
}

// Scrolled down to old copies, closed and opened again: the selected row shows, and so it does
// after every move of the selection from the keyboard.
TEST(HistoryPanelKeyboardViewTest, TheSelectedRowIsInViewOnOpeningAndAfterEveryMove)
{
    PanelWorld world(false, PanelContent::views);
    world.addItems(60);
    world.open();
    QApplication::setActiveWindow(world.panel.get());
    HistoryListView *list = world.root()->clipboardView()->listView();
    ASSERT_TRUE(waitUntil([&] { return list->listModel().rowCount() == 60; }));
    ClipboardViewModel &viewModel = world.h.manager->viewModel();
    ASSERT_EQ(viewModel.selectedIndex(), 0);
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_FALSE(restsInView(*list, 0));

    world.panel->closePanel(false);
    world.open();
    QApplication::setActiveWindow(world.panel.get());
    EXPECT_TRUE(waitUntil([&] { return restsInView(*list, viewModel.selectedIndex()); })) << "on opening";
    for (int row = 1; row <= 3; ++row) {
        press(world, Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return viewModel.selectedIndex() == row; }));
        EXPECT_TRUE(waitUntil([&] { return restsInView(*list, row); })) << "after Down to row " << row;
    }
}

// Tab from the search field around the advanced layout and back: every control on the way looks
// different while it has the focus, in the program's focus ring or, the search field, in its own.
TEST(HistoryPanelKeyboardViewTest, EveryControlTabReachesShowsThatItHasTheFocus)
{
    FocusRing::install(DesignTokens::hudAccent());
    PanelWorld world(false, PanelContent::viewsWithInspector);
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    world.addItems(3);
    world.open();
    QApplication::setActiveWindow(world.panel.get());
    HistoryListView *list = world.root()->clipboardView()->listView();
    ASSERT_TRUE(waitUntil([&] { return list->listModel().rowCount() == 3; }));
    world.h.manager->setSelectedIndex(0);
    world.h.settle();
    QWidget *search = QApplication::focusWidget();
    ASSERT_NE(search, nullptr);

    // Each stop drawn while it has the focus, and again once Tab took it on; the search field too,
    // once Tab brought the focus back to it.
    QList<QWidget *> stops;
    std::vector<QImage> focused;
    QWidget *current = search;
    bool cameBack = false;
    for (int step = 0; step < 40; ++step) {
        press(world, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget *next = QApplication::focusWidget();
        ASSERT_NE(next, current) << "Tab left the focus on " << qPrintable(describe(current));
        if (const qsizetype at = stops.indexOf(current); at >= 0) {
            EXPECT_TRUE(look(current) != focused[size_t(at)])
                << qPrintable(describe(current)) << " looks the same with and without the focus";
        }
        if (cameBack)
            break;
        cameBack = next == search;
        stops.append(next);
        focused.push_back(look(next));
        // A control that shows its focus itself has no ring over it.
        EXPECT_EQ(FocusRing::installed()->ringedControl(), drawsOwnFocus(next) ? nullptr : next)
            << qPrintable(describe(next));
        current = next;
    }
    EXPECT_TRUE(cameBack) << "Tab never came back to the search field";
    EXPECT_GE(stops.size(), 4);

    // A click puts the ring away until the keyboard moves the focus again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(FocusRing::installed()->ringedControl(), nullptr);
}

} // namespace
