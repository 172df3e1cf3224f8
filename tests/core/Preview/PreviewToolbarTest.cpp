/*
 * Builds preview toolbars from lists of action descriptors and checks what comes out: control
 * sizes, which controls appear, their tooltips and the signals they send. Controls are looked up
 * by action through control(), so the tests go from descriptor to button without relying on
 * positions. Two further tests cover the lookup that decides whether a widget's input belongs to a
 * preview, and the path and pixels of the save icon. The focus test needs an active window and
 * waits for one before it moves the focus.
 */
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PreviewSaveIcon.h"
#include "core/Preview/PreviewToolbar.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using A = PreviewAction;

namespace {

// The colours are fixed because no test here compares them; the scale is the one input that
// changes sizes.
PreviewStyle styleAt(double scale)
{
    return PreviewStyle{Qt::darkGray, Qt::white, Qt::gray, Qt::black, Qt::blue, scale};
}

// Without a reason the tooltip falls back to the title, so a caller that doesn't test reasons can
// leave it out.
PreviewActionDescriptor descriptor(A action, const QString &title, bool enabled = true,
                                   std::optional<QString> reason = std::nullopt)
{
    return PreviewActionDescriptor{action, title, enabled, std::move(reason)};
}

const QList<PreviewActionDescriptor> openOpenWithSave{descriptor(A::open, "Open"), descriptor(A::openWith, "Open With…"),
                                                      descriptor(A::saveImage, "Save")};

// The marker text keeps a control without an anchor apart from one whose message is empty, and it
// reads clearly in a failed comparison.
QString tooltipOf(QWidget *control)
{
    TooltipAnchor *anchor = TooltipAnchor::find(control);
    return anchor ? anchor->attachment().tooltip.message : QStringLiteral("<none>");
}

} // namespace

TEST(PreviewToolbar, SizesFollowTheTextSizeOffset)
{
    struct Case {
        double scale;
        double title, symbol;
        int button, header;
        double chevron;
        int menuWidth;
    };
    // The sizes don't grow in step. At -1 the title drops from 12 to 11 and the chevron from 9 to
    // 8, while button and header stay at 26 and 30. At 4 the title reaches 16 but the symbol stops
    // at 14. One factor applied to everything would fail here.
    for (const Case &c : {Case{-1, 11, 11, 26, 30, 8, 14}, Case{0, 12, 12, 26, 30, 9, 14}, Case{4, 16, 14, 30, 38, 13, 18}}) {
        SCOPED_TRACE(c.scale);
        PreviewToolbar header(PreviewKind::image, "Image", openOpenWithSave, styleAt(c.scale));
        EXPECT_DOUBLE_EQ(header.titleLabel()->font().pointSizeF(), c.title);
        EXPECT_EQ(header.titleLabel()->font().weight(), QFont::Medium);
        // No layout or show() has run yet, so the toolbar must have set its height during
        // construction. The matching minimum keeps a layout from squeezing it.
        EXPECT_EQ(header.height(), c.header);
        EXPECT_EQ(header.minimumHeight(), c.header);
        QToolButton *open = header.control(A::open);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->size(), QSize(c.button, c.button));
        EXPECT_EQ(open->iconSize(), QSize(int(c.symbol), int(c.symbol)));
        QToolButton *menu = header.control(A::openWith);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->width(), c.menuWidth);
        EXPECT_DOUBLE_EQ(menu->font().pointSizeF(), c.chevron);
        EXPECT_EQ(menu->iconSize(), QSize(int(c.chevron), int(c.chevron)));
    }
}

TEST(PreviewToolbar, OpenWithJoinsOpenAndNeverStandsAlone)
{
    struct Case {
        const char *name;
        QList<PreviewActionDescriptor> actions;
        QList<A> controls;
    };
    const Case cases[] = {
        {"nothing offered", {}, {}},
        {"open, open with, save", openOpenWithSave, {A::open, A::openWith, A::saveImage}},
        {"open with alone", {descriptor(A::openWith, "Open With…")}, {}},
        {"open alone", {descriptor(A::quickView, "Quick Look"), descriptor(A::open, "Open")}, {A::quickView, A::open}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Passed in without a parent and adopted by the toolbar, which deletes it at the end of
        // the iteration. That is why every case needs a fresh label.
        auto *accessory = new QLabel("accessory");
        PreviewToolbar header(PreviewKind::file, "A file", c.actions, styleAt(0), accessory);
        QList<A> shown;
        // Each control carries its action as an int in a dynamic property. Comparing whole lists
        // checks the order as well as the presence: quick view followed by open must come out in
        // that order.
        for (QToolButton *control : header.controls())
            shown << A(control->property("previewAction").toInt());
        EXPECT_EQ(shown, c.controls);
        EXPECT_EQ(accessory->parentWidget(), &header);
        EXPECT_FALSE(header.symbolLabel()->pixmap().isNull());
        EXPECT_EQ(header.titleLabel()->text(), "A file");
    }

    // The split control: an instant one-entry menu; choosing it asks for open with.
    PreviewToolbar header(PreviewKind::file, "A file", openOpenWithSave, styleAt(0));
    QList<A> chosen;
    QObject::connect(&header, &PreviewToolbar::actionTriggered, [&](A action) { chosen << action; });
    QToolButton *menuButton = header.control(A::openWith);
    EXPECT_EQ(menuButton->popupMode(), QToolButton::InstantPopup);
    ASSERT_NE(menuButton->menu(), nullptr);
    ASSERT_EQ(menuButton->menu()->actions().size(), 1);
    EXPECT_EQ(menuButton->menu()->actions().first()->text(), "Open With…");
    // A shared parent is what makes the two buttons one split control.
    EXPECT_EQ(menuButton->parentWidget(), header.control(A::open)->parentWidget());
    // Triggers the menu entry instead of clicking the button: with an instant popup a click opens
    // the menu and does not trigger the button's own action.
    menuButton->menu()->actions().first()->trigger();
    header.control(A::open)->click();
    header.control(A::saveImage)->click();
    EXPECT_EQ(chosen, (QList<A>{A::openWith, A::open, A::saveImage}));
    // The save button wears the drawn diskette, not a symbol.
    EXPECT_EQ(header.control(A::saveImage)->iconSize(), QSize(18, 18));
}

TEST(PreviewToolbar, TooltipsShowTheReasonElseTheTitle)
{
    struct Case {
        PreviewActionDescriptor open;
        PreviewActionDescriptor openWith;
        const char *openTip;
        const char *openWithTip;
    };
    const Case cases[] = {
        {descriptor(A::open, "Open"), descriptor(A::openWith, "Open With…"), "Open", "Open With…"},
        {descriptor(A::open, "Open", false), descriptor(A::openWith, "Open With…", false), "Open", "Open With…"},
        {descriptor(A::open, "Open", true, QString("Opens in the browser")),
         descriptor(A::openWith, "Open With…", false, QString("Missing")), "Opens in the browser", "Missing"},
        {descriptor(A::open, "Open", false, QString("Missing")), descriptor(A::openWith, "Open With…"), "Missing",
         "Open With…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.openTip);
        PreviewToolbar header(PreviewKind::file, "A file", {c.open, c.openWith}, styleAt(0));
        QToolButton *open = header.control(A::open);
        QToolButton *menu = header.control(A::openWith);
        // A reason wins whether the action is enabled or not: the enabled open with "Opens in the
        // browser" shows that text, while the disabled open without a reason still shows "Open".
        EXPECT_EQ(tooltipOf(open), c.openTip);
        EXPECT_EQ(tooltipOf(menu), c.openWithTip);
        EXPECT_EQ(open->isEnabled(), c.open.enabled);
        EXPECT_EQ(menu->isEnabled(), c.openWith.enabled);
        // The entry inside the menu must follow the button, as it is the entry that sends the
        // action.
        EXPECT_EQ(menu->menu()->actions().first()->isEnabled(), c.openWith.enabled);
        // The accessible name stays the title even where the tooltip shows a reason, so the
        // control keeps its identity for assistive tools.
        EXPECT_EQ(open->accessibleName(), "Open");
        EXPECT_EQ(menu->accessibleName(), "Open With…");
    }
}

TEST(PreviewToolbar, ReportsFocusOnItsControls)
{
    // Outlives the window, whose teardown may still report.
    QList<bool> reports;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *header = new PreviewToolbar(PreviewKind::image, "Image",
                                      {descriptor(A::quickView, "Quick Look"), descriptor(A::open, "Open"),
                                       descriptor(A::saveImage, "Save")},
                                      styleAt(0));
    auto *outside = new QLineEdit;
    layout->addWidget(header);
    layout->addWidget(outside);
    window.show();
    QApplication::setActiveWindow(&window);
    // A widget gets the keyboard focus only in the active window, so hasFocus() below could not
    // become true before this.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    outside->setFocus();
    ASSERT_TRUE(waitUntil([&] { return outside->hasFocus(); }));

    // Connected after the outside field has the focus, so the setup adds no report and the counts
    // below start from zero.
    QObject::connect(header, &PreviewToolbar::focusChanged, [&](bool focused) { reports << focused; });
    header->control(A::quickView)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    // Moving between two controls of the toolbar reports true again, with no false in between. A
    // listener must therefore accept the same value twice in a row.
    header->control(A::saveImage)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    outside->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports, (QList<bool>{true, true, false}));

    header->control(A::open)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 4; }));
    // Hiding the toolbar takes the focus from its control, which must be reported as a loss.
    // Hiding may send more than one report, hence the wait for at least five and the check of just
    // the fourth and fifth.
    header->hide();
    ASSERT_TRUE(waitUntil([&] { return reports.size() >= 5; }));
    EXPECT_EQ(reports.mid(3, 2), (QList<bool>{true, false}));
}

TEST(PreviewFocus, OwnsInputOnlyInsideATaggedView)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outside = new QLineEdit;
    auto *tagged = new QScrollArea;
    tagged->setObjectName(QString::fromLatin1(PreviewFocus::inputIdentifier));
    // Two plain widgets lie between the text view and the tagged area, so looking at the direct
    // parent alone would not find the tag.
    auto *middle = new QWidget;
    auto *inner = new QWidget(middle);
    auto *nested = new QTextEdit(inner);
    tagged->setWidget(middle);
    layout->addWidget(outside);
    layout->addWidget(tagged);

    EXPECT_FALSE(PreviewFocus::ownsInput(nullptr));
    // The window contains the tagged view but is not inside it, so the answer must come from a
    // widget's ancestors and not from its children.
    EXPECT_FALSE(PreviewFocus::ownsInput(&window));
    EXPECT_FALSE(PreviewFocus::ownsInput(outside));
    // The viewport is the child widget that receives a text view's mouse events, so the search has
    // to work from there too.
    EXPECT_TRUE(PreviewFocus::ownsInput(nested->viewport()));
    EXPECT_TRUE(PreviewFocus::ownsInput(nested));
    EXPECT_TRUE(PreviewFocus::ownsInput(tagged));
}

TEST(PreviewSaveIcon, DisketteWithItsCutCornerInsideTheSquare)
{
    const QPainterPath outline = PreviewSaveIcon::outline(QRectF(0, 0, 18, 18));
    // A margin of 1.2 on each side of the 18 square leaves 18 - 2.4 = 15.6. The cut corner doesn't
    // shrink this box, so it needs the point checks below.
    EXPECT_EQ(outline.boundingRect(), QRectF(1.2, 1.2, 15.6, 15.6));
    EXPECT_TRUE(outline.contains(QPointF(9, 9)));
    EXPECT_TRUE(outline.contains(QPointF(2, 16)));
    // The top right corner is cut off; the others are only rounded.
    EXPECT_FALSE(outline.contains(QPointF(16.4, 1.6)));
    EXPECT_TRUE(outline.contains(QPointF(1.9, 1.9)));

    const QImage drawn = PreviewSaveIcon::icon(Qt::red).pixmap(18, 18).toImage();
    // Counts every pixel that is not fully transparent, including the soft edges of lines. More
    // than 40 rules out a blank icon, and the clear centre rules out a filled one.
    int stroked = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            stroked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(stroked, 40);
    EXPECT_EQ(qAlpha(drawn.pixel(9, 9)), 0); // between the shutter and the label
}
