/*
 * Drives the history list through synthetic mouse events, accessibility calls and changes to the
 * manager, then checks selection, pasting, scrolling, row texts and thumbnails. Input on a row
 * goes from the viewport to the view model's selection and to two callbacks, which the fixture
 * replaces with recorders. Reloads arrive through the manager's setItems, and the list has to
 * match rows by item identifier across them. Animations are moved by setting their time, so a test
 * need not wait for a glide to run.
 */
#include "app/Views/HistoryListView.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/CompactClipboardRowView.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/Row/RowThumbnailCache.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/app/Views/ListTestItems.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vanto {
namespace {

// A tip ring is laid over the control and shows.
bool ringed(const QWidget *control)
{
    const GettingStartedHighlightView *ring = GettingStartedHighlightView::find(control);
    // A control without a ring counts as not ringed.
    return ring && ring->isHighlighted();
}

using test::ListItem;
using test::waitUntil;

// One list of 360 by 480 over a fresh harness. With simple rows at normal text size 60 pixels
// apart, about eight fit on screen, so tests that need scrolling publish 30 or more.
class HistoryListViewTest : public testing::Test {
protected:
    HistoryListViewTest()
    {
        view.resize(360, 480);
        view.setPreferences(&preferences);
        view.onPasteRow = [this](int row) { pasted.append(row); };
        // Records the view model's state at the moment the menu opens. Read after the click, it
        // could not show whether the selection came before the menu.
        view.onShowActionsMenu = [this](const ClipboardItem &item, const QRectF &frame) {
            menus.append({item.id(), frame, harness.manager->viewModel().selectedIndex(),
                          harness.manager->viewModel().shouldScrollToSelected()});
        };
    }

    void publish(int count, ListItem prototype = {})
    {
        QList<ClipboardItem> items;
        for (int i = 0; i < count; ++i)
            items.append(prototype.make());
        harness.manager->setItems(items);
    }

    void show()
    {
        view.show();
        // An ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A point on the row's covered area, or on its actions strip.
    QPoint rowPoint(int row, bool actions = false) const
    {
        const auto &c = view.rowDelegate().context();
        // The area an index takes up includes the gap between rows, for example 56 + 4 pixels, so
        // the painted row is worked out from it before a point is chosen.
        const QRectF rect = CompactClipboardRowView::rowRect(view.visualRect(view.listModel().index(row)), c.isSimple,
                                                             c.fontOffset);
        const QRectF area = actions ? CompactClipboardRowView::actionsButtonRect(rect)
                                    : CompactClipboardRowView::mouseTargetRect(rect);
        return area.center().toPoint();
    }

    void mouse(QEvent::Type type, QPoint position)
    {
        QWidget *target = view.viewport();
        // A release reports the button that changed but none still held, as Qt does; the other
        // events carry the left button as down.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, target->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent handles the event before it returns, so results can be checked on the next
        // line.
        QApplication::sendEvent(target, &event);
    }

    // Qt's order for a double click: press, release, double-click press, release.
    void doubleClick(QPoint position, std::optional<QPoint> lastRelease = std::nullopt)
    {
        mouse(QEvent::MouseButtonPress, position);
        mouse(QEvent::MouseButtonRelease, position);
        mouse(QEvent::MouseButtonDblClick, position);
        // Giving lastRelease ends the double click somewhere other than where it began.
        mouse(QEvent::MouseButtonRelease, lastRelease.value_or(position));
    }

    void click(QPoint position)
    {
        mouse(QEvent::MouseButtonPress, position);
        mouse(QEvent::MouseButtonRelease, position);
    }

    // What was known when the menu was asked for, including the selection and the scroll request
    // at that time.
    struct Menu {
        QUuid id;
        QRectF frame;
        int selectedWhenOpened;
        bool scrollRequestWhenOpened;
    };

    test::CoordinatorHarness harness;
    FakeDesktopPreferences preferences;
    // Declared after the harness and the preferences it uses, so it is destroyed before them.
    HistoryListView view{*harness.manager};
    QList<int> pasted;
    QList<Menu> menus;
};

TEST_F(HistoryListViewTest, AClickSelectsWithoutScrollingOrPasting)
{
    publish(60);
    show();
    view.verticalScrollBar()->setValue(250);
    // The state left by arrow key navigation, together with a pending scroll request. The click
    // has to clear all of it, or the list would move under the pointer.
    harness.manager->historyNavigationKeys().insert(ClipboardManager::downArrowKeyCode);
    harness.manager->setNavigatingHistory(true);
    harness.manager->viewModel().setShouldScrollToSelected(true);
    // The first visible row may be cut off by the top edge; two rows further down, the row is
    // fully in view.
    const int row = view.visibleRows().first + 2;

    click(rowPoint(row));
    EXPECT_EQ(harness.manager->viewModel().selectedIndex(), row);
    EXPECT_FALSE(harness.manager->viewModel().shouldScrollToSelected());
    EXPECT_TRUE(harness.manager->historyNavigationKeys().isEmpty());
    EXPECT_FALSE(harness.manager->isNavigatingHistory());
    // The scroll position is unchanged although a scroll request was pending before the click.
    EXPECT_EQ(view.verticalScrollBar()->value(), 250);
    EXPECT_TRUE(pasted.isEmpty());
    // The selected row reports its frame for the actions menu.
    EXPECT_EQ(harness.manager->viewModel().selectedRowRect(), view.rowFrame(row));
}

TEST_F(HistoryListViewTest, ADoubleClickPastesOnceOnItsReleaseInside)
{
    publish(5);
    show();
    const QPoint point = rowPoint(3);
    mouse(QEvent::MouseButtonPress, point);
    mouse(QEvent::MouseButtonRelease, point);
    mouse(QEvent::MouseButtonDblClick, point);
    // The first click has already selected the row, but the paste waits for the release that ends
    // the double click.
    EXPECT_TRUE(pasted.isEmpty());
    EXPECT_EQ(harness.manager->viewModel().selectedIndex(), 3);
    mouse(QEvent::MouseButtonRelease, point);
    EXPECT_EQ(pasted, QList<int>{3});

    // A third click pastes nothing more.
    mouse(QEvent::MouseButtonPress, point);
    mouse(QEvent::MouseButtonRelease, point);
    EXPECT_EQ(pasted, QList<int>{3});
}

TEST_F(HistoryListViewTest, ReleasesOutsideTheRowAndDoubleClicksOnTheActionsStripPasteNothing)
{
    publish(5);
    show();
    // Three releases away from row 1's covered area: on the next row, on its own actions strip,
    // and below the last row. Five rows of 60 end well above the point 2 pixels from the bottom of
    // the viewport.
    doubleClick(rowPoint(1), rowPoint(2));
    doubleClick(rowPoint(1), rowPoint(1, true));
    doubleClick(rowPoint(1), QPoint(view.viewport()->width() / 2, view.viewport()->height() - 2));
    EXPECT_TRUE(pasted.isEmpty());

    harness.manager->viewModel().setSelectedIndex(4);
    doubleClick(rowPoint(2, true));
    EXPECT_TRUE(pasted.isEmpty());
    // The strip is the actions button: each of its clicks opens the menu.
    EXPECT_EQ(menus.size(), 2);
}

TEST_F(HistoryListViewTest, TheActionsButtonSelectsItsRowThenOpensTheMenuAtTheRow)
{
    publish(8);
    show();
    // Raised beforehand so that the record can show it was lowered by the time the menu opened.
    harness.manager->viewModel().setShouldScrollToSelected(true);
    click(rowPoint(4, true));
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0].id, view.listModel().item(4).id());
    EXPECT_EQ(menus[0].selectedWhenOpened, 4);
    EXPECT_FALSE(menus[0].scrollRequestWhenOpened);
    EXPECT_EQ(menus[0].frame, view.rowFrame(4));
    // A press on the button released elsewhere opens nothing.
    mouse(QEvent::MouseButtonPress, rowPoint(4, true));
    // Both points lie on an actions strip, but in different rows, so press and release have to
    // agree on the row as well.
    mouse(QEvent::MouseButtonRelease, rowPoint(5, true));
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(HistoryListViewTest, RowsOfferPasteToAssistiveTechnology)
{
    publish(5);
    show();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 5);
    QAccessibleInterface *row = list->child(3);
    ASSERT_NE(row, nullptr);
    // Asking twice gives the same object, which lets a screen reader keep the pointer.
    EXPECT_EQ(list->child(3), row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    const QString title = view.listModel().index(3).data(Qt::AccessibleTextRole).toString();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(row->text(QAccessible::Name), title);
    EXPECT_EQ(row->parent(), list);
    EXPECT_EQ(list->indexOfChild(row), 3);
    // Accessible rectangles are in screen coordinates, and childAt takes the same.
    EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
    EXPECT_FALSE(row->state().selected);
    harness.manager->viewModel().setSelectedIndex(3);
    // The interface obtained before the selection changed reports the new state, so it reads the
    // list live.
    EXPECT_TRUE(row->state().selected);

    QAccessibleActionInterface *actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QStringLiteral("Paste")});
    actions->doAction(QStringLiteral("Paste"));
    // The action goes through the same callback as a double click.
    EXPECT_EQ(pasted, QList<int>{3});

    // A new copy moves the item down one row: the row the screen reader holds goes with it.
    QList<ClipboardItem> items = harness.manager->items();
    items.prepend(ListItem::of(ClipboardItemType::text, QStringLiteral("newer")).make());
    harness.manager->setItems(items);
    EXPECT_EQ(row->text(QAccessible::Name), title);
    // One item in front moves the row from 3 to 4. The held interface follows the item and not the
    // position.
    EXPECT_EQ(list->indexOfChild(row), 4);
    EXPECT_EQ(list->child(4), row);
    EXPECT_EQ(row->rect(), list->child(4)->rect());
    actions->doAction(QStringLiteral("Paste"));
    // The second paste reports the new row 4, so the row is looked up when the action runs.
    EXPECT_EQ(pasted, (QList<int>{3, 4}));

    // A row no longer in the list pastes nothing.
    publish(2);
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_FALSE(row->isValid());
    actions->doAction(QStringLiteral("Paste"));
    EXPECT_EQ(pasted, (QList<int>{3, 4}));
}

TEST_F(HistoryListViewTest, ADoubleClickPastesThroughTheCoordinator)
{
    // A separate list without the fixture's recorders, so its double click takes the default path
    // to the manager.
    HistoryListView plain(*harness.manager);
    plain.resize(360, 480);
    ASSERT_TRUE(harness.capture(CapturedClipboardPayload::Text{QStringLiteral("first")}));
    // The newest capture comes first, which puts "first" at index 1, the row clicked below.
    ASSERT_TRUE(harness.capture(CapturedClipboardPayload::Text{QStringLiteral("second")}));
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const auto &c = plain.rowDelegate().context();
    // The same geometry as rowPoint, which works on the fixture's own view and cannot be used for
    // this one.
    const QPoint point = CompactClipboardRowView::mouseTargetRect(
                             CompactClipboardRowView::rowRect(plain.visualRect(plain.listModel().index(1)), c.isSimple,
                                                              c.fontOffset))
                             .center()
                             .toPoint();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, plain.viewport()->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(plain.viewport(), &event);
    }
    // The paste does not finish within the release event, so the pasteboard is polled until
    // something arrives.
    ASSERT_TRUE(waitUntil([&] { return !harness.fakePasteboard.representations().isEmpty(); }));
    QStringList texts;
    for (const PasteboardRepresentation &representation : harness.fakePasteboard.representations())
        texts.append(QString::fromUtf8(representation.data));
    // An item may be written in several representations, so all of them are searched for the text.
    EXPECT_TRUE(texts.contains("first"));
    EXPECT_FALSE(texts.contains("second"));
}

TEST_F(HistoryListViewTest, AReloadKeepsTheTopRowByIdentifier)
{
    publish(60);
    show();
    // Row 1 is measured because the first and last rows of the simple list also carry the edge
    // padding.
    const int stride = view.sizeHintForRow(1);
    const int padding = HistoryListView::simpleEdgePadding;
    // Row 20 becomes the top row with 7 of its pixels scrolled off. The odd offset shows that the
    // exact position is kept and not rounded to a row.
    view.verticalScrollBar()->setValue(padding + stride * 20 + 7);
    const QUuid top = view.listModel().item(view.visibleRows().first).id();

    QList<ClipboardItem> items = harness.manager->items();
    items.prepend(ListItem{}.make());
    items.prepend(ListItem{}.make());
    // Two new items move the top row from 20 to 22. Index 30 lies below it, so removing that item
    // must not shift anything on screen.
    items.removeAt(30);
    harness.manager->setItems(items);
    EXPECT_EQ(view.listModel().item(view.visibleRows().first).id(), top);
    // With a stride of 60 the offset beyond the padding goes from 1207 to 1327, which is two rows
    // more with the same 7 pixels.
    EXPECT_EQ(view.verticalScrollBar()->value(), padding + stride * 22 + 7);
    EXPECT_EQ(view.listModel().row(top), 22);
}

TEST_F(HistoryListViewTest, AtTheTopNewCopiesComeInAtTheTop)
{
    for (const ClipboardPresentation presentation : {ClipboardPresentation::simple, ClipboardPresentation::advanced}) {
        SCOPED_TRACE(int(presentation));
        harness.settings->setClipboardPresentation(presentation);
        publish(20);
        show();
        // At the very top the rule from the test before does not apply: keeping the old top row in
        // place would hide each new copy above the edge.
        view.verticalScrollBar()->setValue(0);
        for (int copy = 0; copy < 5; ++copy) {
            QList<ClipboardItem> items = harness.manager->items();
            const ClipboardItem newest = ListItem{}.make();
            items.prepend(newest);
            harness.manager->setItems(items);
            EXPECT_EQ(view.verticalScrollBar()->value(), 0);
            EXPECT_EQ(view.visibleRows().first, 0);
            // rowFrame is in window coordinates, so the viewport's top is mapped to the window
            // too. This matters in the advanced form, where the viewport starts 6 pixels down.
            EXPECT_GE(view.rowFrame(0)->top(), view.viewport()->mapTo(view.window(), QPoint(0, 0)).y());
            EXPECT_EQ(view.listModel().item(0).id(), newest.id());
        }
    }
}

TEST_F(HistoryListViewTest, AReloadDuringAGlideEndsAtTheSameItem)
{
    publish(60);
    show();
    ClipboardViewModel &viewModel = harness.manager->viewModel();
    // The request has to be raised before the selection changes, because the change is what uses
    // it up.
    viewModel.setShouldScrollToSelected(true);
    viewModel.setSelectedIndex(45);
    QPropertyAnimation *glide = view.scrollAnimation();
    ASSERT_NE(glide, nullptr);
    // Puts the glide halfway without waiting, so the reload below lands in the middle of it.
    glide->setCurrentTime(glide->duration() / 2);
    const QUuid target = view.listModel().item(45).id();

    QList<ClipboardItem> items = harness.manager->items();
    for (int i = 0; i < 3; ++i)
        items.prepend(ListItem{}.make());
    harness.manager->setItems(items);
    // Fetched again, since the reload may have replaced the animation that the earlier pointer
    // referred to.
    glide = view.scrollAnimation();
    ASSERT_NE(glide, nullptr);
    // What is left of the glide may not take longer than a whole one.
    EXPECT_LE(glide->duration(), HistoryListView::selectionScrollMs);
    glide->setCurrentTime(glide->duration());
    // Three new items move the target from 45 to 48. The glide ends with that row at the lower
    // edge, where QRect::bottom() is the last pixel inside and so height - 1.
    EXPECT_EQ(view.visualRect(view.listModel().index(48)).bottom(), view.viewport()->height() - 1);
    EXPECT_EQ(view.listModel().item(48).id(), target);
}

TEST_F(HistoryListViewTest, DrawingRowsNeverDecodesAFileList)
{
    QStringList paths;
    for (int i = 0; i < 1000; ++i)
        paths.append(QStringLiteral("/home/user/files/f%1.txt").arg(i));
    // A batch is stored as one path per line, 1000 lines here.
    const ListItem fileList = ListItem::of(ClipboardItemType::file).with(&ListItem::filePath, paths.join('\n'));
    const ClipboardItem batch = fileList.make();
    QList<ClipboardItem> items{batch, fileList.with(&ListItem::filePath, QStringLiteral("/tmp/report.pdf")).make(),
                               fileList.with(&ListItem::hidden, true).make(), ListItem{}.make()};
    // Unlocked before the list sees it, so the hidden batch gets its real texts and its file count
    // of 1000 below.
    harness.hiddenItems->markItemUnlockedInSession(items[2].id(), std::nullopt);
    harness.manager->setItems(items);
    harness.manager->setTotalItemCount(items.size());
    show();
    const HistoryListModel &model = view.listModel();
    // The title names the first three files and counts them all.
    EXPECT_EQ(model.contentTexts(0).title, QStringLiteral("1000 files (f0.txt, f1.txt, f2.txt…)"));
    EXPECT_EQ(model.contentTexts(0).subtitle, QStringLiteral("1000 files · 2 KB"));
    EXPECT_EQ(model.contentTexts(0).fileCount, 1000);
    EXPECT_EQ(model.contentTexts(1).title, QStringLiteral("report.pdf"));
    EXPECT_EQ(model.contentTexts(2).fileCount, 1000);
    EXPECT_EQ(model.contentTexts(3).fileCount, 0);

    struct Case {
        const char *change;
        std::function<void()> act;
        // How far the global decode counter may rise while this change is made and painted.
        quint64 decodes;
    };
    const auto republish = [&](std::function<void(QList<ClipboardItem> &)> edit) {
        // edit is captured by value because the parameter is gone once republish returns, while
        // the harness is reached by reference when the case runs.
        return [&, edit] {
            QList<ClipboardItem> changed = harness.manager->items();
            edit(changed);
            harness.manager->setItems(changed);
        };
    };
    const Case cases[] = {
        {"painting, hovering and reading the titles",
         [&] {
             for (int i = 0; i < 3; ++i) {
                 // grab() paints the widget at once, so any decoding done while painting would be
                 // counted.
                 view.grab();
                 mouse(QEvent::MouseMove, rowPoint(i));
                 view.listModel().index(i).data(Qt::AccessibleTextRole);
             }
             harness.manager->viewModel().setSelectedIndex(2);
             view.grab();
         },
         0},
        {"a reload of the same items", republish([](QList<ClipboardItem> &) {}), 0},
        {"a reload in another order", republish([](QList<ClipboardItem> &list) { list.move(0, 3); }), 0},
        {"a search that leaves the list out and brings it back",
         [&] {
             // Drops the batch but leaves the total count alone, as a search would. The next case
             // also sets the total to 0, which marks a cleared history.
             harness.manager->setItems(items.mid(1));
             harness.manager->setItems(items);
         },
         0},
        {"the history cleared, then the same items again",
         [&] {
             harness.manager->setItems({});
             harness.manager->setTotalItemCount(0);
             // Restores the original order as well, so the batch is back at index 0 for the size
             // change that follows.
             harness.manager->setItems(items);
             harness.manager->setTotalItemCount(items.size());
         },
         0},
        // The texts are made again, from the list the item decoded once (the subtitle below).
        {"a refreshed copy of another size",
         republish([](QList<ClipboardItem> &list) { list[0].setByteSize(4096); }), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // The counter keeps running across cases and earlier work, so only its growth during a
        // case is compared.
        const quint64 before = FileReferenceCodec::decodeCount();
        c.act();
        // Painting follows each change, so decoding put off until the rows are drawn is counted
        // too.
        view.grab();
        EXPECT_EQ(FileReferenceCodec::decodeCount() - before, c.decodes);
    }
    // The size of 4096 bytes shows as 4 KB, which proves the texts were made again even though
    // nothing was decoded. The row is looked up by identifier, not assumed.
    EXPECT_EQ(model.contentTexts(*model.row(batch.id())).subtitle, QStringLiteral("1000 files · 4 KB"));
}

TEST_F(HistoryListViewTest, ASelectionRequestGlidesToTheRowAndIsLowered)
{
    publish(60);
    show();
    ClipboardViewModel &viewModel = harness.manager->viewModel();
    QScrollBar *bar = view.verticalScrollBar();
    viewModel.setShouldScrollToSelected(true);
    viewModel.setSelectedIndex(45);
    // The list lowers the request as it takes it up, so one request scrolls once.
    EXPECT_FALSE(viewModel.shouldScrollToSelected());
    QPropertyAnimation *glide = view.scrollAnimation();
    ASSERT_NE(glide, nullptr);
    EXPECT_EQ(glide->duration(), HistoryListView::selectionScrollMs);
    EXPECT_EQ(glide->easingCurve().type(), QEasingCurve::OutQuad);
    // The glide has been set up but has not moved the bar yet.
    EXPECT_EQ(bar->value(), 0);
    glide->setCurrentTime(glide->duration());
    // Just far enough: the row ends at the bottom edge.
    EXPECT_EQ(view.visualRect(view.listModel().index(45)).bottom(), view.viewport()->height() - 1);

    // Without the request the list stays where it is.
    const int value = bar->value();
    viewModel.setSelectedIndex(2);
    EXPECT_EQ(bar->value(), value);
    // Null also shows that the finished glide is no longer reported as running.
    EXPECT_EQ(view.scrollAnimation(), nullptr);

    // A row asked for by identifier glides a little longer, to the list's top with its padding.
    harness.manager->quickClipboardScrollToItem(view.listModel().item(0).id());
    glide = view.scrollAnimation();
    ASSERT_NE(glide, nullptr);
    EXPECT_EQ(glide->duration(), HistoryListView::itemScrollMs);
    glide->setCurrentTime(glide->duration());
    // At value 0 the padding above the first row is in view as well, not just the row.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(HistoryListViewTest, ReducedMotionScrollsAtOnce)
{
    publish(60);
    show();
    // Changed after the list is shown, so the preference has to be taken into account at the time
    // of scrolling.
    preferences.setReduceMotion(true);
    ClipboardViewModel &viewModel = harness.manager->viewModel();
    viewModel.setShouldScrollToSelected(true);
    viewModel.setSelectedIndex(45);
    // The end position is the same as with a glide; it is reached within the call, with no
    // animation to wait for.
    EXPECT_EQ(view.scrollAnimation(), nullptr);
    EXPECT_EQ(view.visualRect(view.listModel().index(45)).bottom(), view.viewport()->height() - 1);
    harness.manager->quickClipboardScrollToItem(view.listModel().item(0).id());
    EXPECT_EQ(view.scrollAnimation(), nullptr);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST_F(HistoryListViewTest, TheSimpleListsPaddingScrollsWithTheRows)
{
    publish(60);
    show();
    QScrollBar *bar = view.verticalScrollBar();
    const auto rowTop = [&](int row) { return view.visualRect(view.listModel().index(row)).top(); };
    // The padding is part of the scrolled content: it shows above row 0 at the top, and below the
    // last row at the maximum.
    EXPECT_EQ(rowTop(0), HistoryListView::simpleEdgePadding);
    EXPECT_EQ(rowTop(1) - rowTop(0), view.sizeHintForRow(1));
    bar->setValue(bar->maximum());
    EXPECT_EQ(view.visualRect(view.listModel().index(59)).bottom(),
              view.viewport()->height() - 1 - HistoryListView::simpleEdgePadding);
    // The last row keeps its padding only while it is last.
    publish(61);
    // Row 59 was last and carried the padding. With a 61st row added, its height has to fall back
    // to that of an ordinary row.
    EXPECT_EQ(view.sizeHintForRow(59), view.sizeHintForRow(1));

    // The advanced list keeps its padding outside the scrolling instead.
    bar->setValue(0);
    harness.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    EXPECT_EQ(rowTop(0), 0);
    EXPECT_EQ(view.sizeHintForRow(0), view.sizeHintForRow(1));
}

TEST_F(HistoryListViewTest, RowsFollowThePresentationAndTextSize)
{
    publish(3);
    show();
    // Row height plus the gap to the next: 60 in the simple form and, below, 54 in the advanced
    // one.
    EXPECT_EQ(view.sizeHintForRow(1), 56 + 4);
    EXPECT_EQ(view.viewport()->geometry().top(), 0);
    harness.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    EXPECT_EQ(view.sizeHintForRow(1), 52 + 2);
    EXPECT_EQ(view.viewport()->geometry().top(), 6);
    // bottom() is the last pixel inside, so 1 more comes off to get the 6 pixel margin below the
    // viewport.
    EXPECT_EQ(view.height() - view.viewport()->geometry().bottom() - 1, 6);
    harness.settings->setFontSizeScale(QStringLiteral("Huge"));
    // Huge text adds 10 to an advanced row, 52 to 62, but 16 to a simple one, 56 to 72. The gaps
    // of 2 and 4 stay the same.
    EXPECT_EQ(view.sizeHintForRow(1), 62 + 2);
    harness.settings->setClipboardPresentation(ClipboardPresentation::simple);
    EXPECT_EQ(view.sizeHintForRow(1), 72 + 4);
}

TEST_F(HistoryListViewTest, TipsRingTheSelectedRowOrItsActionsButton)
{
    publish(30);
    show();
    harness.manager->viewModel().setSelectedIndex(2);
    view.setHighlightedTip(GettingStartedTip::paste);
    const QRectF row = *view.rowFrame(2);
    QWidget *rowRing = view.selectedRowRingAnchor();
    // The anchor is placed in viewport coordinates. Moving it by the viewport's offset gives view
    // coordinates, which are window coordinates here because the view is its own window.
    EXPECT_EQ(QRectF(rowRing->geometry()).translated(view.viewport()->mapTo(&view, QPoint(0, 0))), row);
    EXPECT_TRUE(ringed(rowRing));
    EXPECT_FALSE(ringed(view.actionsButtonRingAnchor()));

    view.setHighlightedTip(GettingStartedTip::itemActions);
    // One tip is shown at a time, so the ring leaves the row when it goes to the button.
    EXPECT_FALSE(ringed(rowRing));
    EXPECT_TRUE(ringed(view.actionsButtonRingAnchor()));
    EXPECT_EQ(view.actionsButtonRingAnchor()->size(), QSize(22, 22));

    // The ring follows the selection and leaves with it.
    harness.manager->viewModel().setSelectedIndex(29);
    EXPECT_FALSE(ringed(view.actionsButtonRingAnchor()));
}

// Adds stored images to the list fixture, since thumbnails need image data in the store and not
// just items in the list.
class HistoryListThumbnailTest : public HistoryListViewTest {
protected:
    QList<ClipboardItem> storeImages(int count, bool hidden = false)
    {
        QList<ClipboardItem> items;
        for (int i = 0; i < count; ++i) {
            const ListItem image = ListItem::of(ClipboardItemType::image)
                                      .with(&ListItem::hidden, hidden)
                                      .with(&ListItem::imageID, QStringLiteral("image-%1").arg(i));
            const QByteArray data = test::encodedImage("PNG", QSize(30, 20));
            // The items returned by the store are the ones published, so their identifiers match
            // the saved images. The same bytes serve for both data arguments.
            items.append(harness.store->saveOrUpdate(image.make(), data, data).value());
        }
        return items;
    }
};

TEST_F(HistoryListThumbnailTest, ScrollingHoldsThumbnailsOnlyForRowsOnScreen)
{
    harness.manager->setItems(storeImages(200));
    show();
    int most = 0;
    int shownMost = 0;
    // A step of 37 is shorter than a row and does not divide 60, so the edges cut rows at many
    // different offsets.
    for (int value = 0; value <= view.verticalScrollBar()->maximum(); value += 37) {
        view.verticalScrollBar()->setValue(value);
        const auto [first, last] = view.visibleRows();
        most = std::max(most, view.thumbnails().liveCount());
        shownMost = std::max(shownMost, last - first + 1);
        // One thumbnail for each visible row, partly visible ones included, right after the
        // scroll. From row 3 to row 11 that would be 11 - 3 + 1 = 9.
        EXPECT_EQ(view.thumbnails().liveCount(), last - first + 1);
        EXPECT_NE(view.thumbnails().thumbnail(view.listModel().item(last).id()), nullptr);
    }
    EXPECT_LE(most, shownMost);
    // At the end of the scroll the first row's thumbnail has been let go.
    EXPECT_EQ(view.thumbnails().thumbnail(view.listModel().item(0).id()), nullptr);
}

TEST_F(HistoryListThumbnailTest, ASessionResetDropsAnUnlockedRowsThumbnail)
{
    // All three images are hidden and the middle one alone is unlocked, so just that row may hold
    // a thumbnail.
    const QList<ClipboardItem> items = storeImages(3, true);
    harness.hiddenItems->markItemUnlockedInSession(items[1].id(), std::nullopt);
    harness.manager->setItems(items);
    show();
    EXPECT_EQ(view.thumbnails().thumbnail(items[0].id()), nullptr);
    EXPECT_NE(view.thumbnails().thumbnail(items[1].id()), nullptr);
    harness.hiddenItems->resetSession();
    // The thumbnail is not required to be gone when resetSession returns, so the check polls for
    // it.
    EXPECT_TRUE(waitUntil([&] { return view.thumbnails().thumbnail(items[1].id()) == nullptr; }));
    EXPECT_EQ(view.thumbnails().liveCount(), 0);
}

} // namespace
} // namespace vanto
