/*
 * Exercises the settings container in a real window: its tab bar, back button, pages, footer and
 * save notice. A click on a tab goes to the navigation state, whose section and mode changes
 * decide which page the container builds. Text size and theme come from the shared settings
 * object, and the tests read fonts, widths and colours back after changing it. Painting is checked
 * by rendering widgets into transparent images and sampling pixels. ContainerWorld owns the shared
 * state and can replace the container without losing it, and layout-dependent checks first let the
 * event loop run.
 */
#include "app/Views/Settings/SettingsContainerView.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/AppearanceSettingsTab.h"
#include "app/Views/Settings/PrivacySettingsTab.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/TextContrast.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace vanto;
using namespace vanto::test;

namespace {

struct ContainerWorld {
    ContainerWorld() { open(); }
    // A new container, as the panel builds one each time the settings are entered.
    void open()
    {
        // Destroys the old container before the new one is built, so two never follow the same
        // settings and navigation at once.
        container.reset();
        container = std::make_unique<SettingsContainerView>(*h.settings, *h.navigation);
        // Narrower than the five tabs, so that the bar scrolls.
        container->resize(300, 520);
        container->show();
        // A failed ASSERT returns from open() only; the test that called it carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(container.get()));
    }
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Where the bar shows the tab's centre, against its own centre.
    int tabCentreOffset(SettingsCategory category) const
    {
        QScrollArea *bar = container->barScroll();
        // geometry() is relative to the tab's parent and does not include the scrolling, so the
        // scroll value is taken off. A tab centred at 250 in a bar scrolled by 100 shows at 150,
        // which is the middle of a 300-pixel viewport, and the result is 0.
        const int centre = container->tab(category)->geometry().center().x() - bar->horizontalScrollBar()->value();
        return centre - bar->viewport()->width() / 2;
    }

    // Declared before the container, which holds references into it, so it is destroyed after the
    // container.
    CoordinatorHarness h;
    std::unique_ptr<SettingsContainerView> container;
};

void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

// The section has to be stored before the mode changes, so that whoever reacts to the mode finds
// the new section already in place.
TEST(SettingsContainerViewTest, ATabWritesTheSectionThenTheModeAndBackKeepsTheSection)
{
    ContainerWorld world;
    EXPECT_EQ(world.container->currentTab()->objectName(), QStringLiteral("General"));
    QStringList order;
    QObject::connect(world.h.navigation.get(), &AppNavigationState::lastSettingsSectionChanged,
                     [&](SettingsCategory c) { order << QStringLiteral("section ") + rawValue(c); });
    QObject::connect(world.h.navigation.get(), &AppNavigationState::modeChanged, [&](const MainViewMode &mode) {
        // Only a settings mode has a category, so the optional is dereferenced on that branch
        // alone.
        order << QStringLiteral("mode ") + (mode.isSettings() ? rawValue(*mode.settingsCategory()) : QStringLiteral("list"));
    });
    world.click(world.container->tab(SettingsCategory::appearance));
    EXPECT_EQ(order, (QStringList{"section Appearance", "mode Appearance"}));
    EXPECT_NE(qobject_cast<AppearanceSettingsTab *>(world.container->currentTab()), nullptr);
    EXPECT_TRUE(world.container->tab(SettingsCategory::appearance)->isSelected());
    EXPECT_FALSE(world.container->tab(SettingsCategory::general)->isSelected());

    world.click(world.container->backButton());
    // Back changes the mode but leaves the stored section alone, and the reopening below relies on
    // that.
    EXPECT_FALSE(world.h.navigation->mode().isSettings());
    EXPECT_EQ(world.h.navigation->lastSettingsSection(), SettingsCategory::appearance);
    EXPECT_EQ(TooltipAnchor::find(world.container->backButton())->attachment().tooltip.message,
              QStringLiteral("Back (Esc)"));

    // Reopened without a category: the last one, centred in the bar.
    world.h.navigation->openSettings();
    world.open();
    EXPECT_NE(qobject_cast<AppearanceSettingsTab *>(world.container->currentTab()), nullptr);
    EXPECT_TRUE(world.container->tab(SettingsCategory::appearance)->isSelected());
    // One pixel of slack covers the integer halving of the widths.
    EXPECT_LE(std::abs(world.tabCentreOffset(SettingsCategory::appearance)), 1);
}

// A page is deleted when another category takes its place, so nothing may keep a plain pointer to
// it across a tab change.
TEST(SettingsContainerViewTest, EachCategoryIsBuiltAfreshAndOnlyPrivacyHasTheFooter)
{
    ContainerWorld world;
    world.h.navigation->openSettings(SettingsCategory::appearance);
    // A QPointer turns null when its object is deleted, which makes the end of the first page
    // observable.
    QPointer<SettingsTabView> first = world.container->currentTab();
    for (SettingsCategory category : allSettingsCategories()) {
        SCOPED_TRACE(rawValue(category).toStdString());
        world.click(world.container->tab(category));
        EXPECT_EQ(world.container->privacyFooter()->isVisible(), category == SettingsCategory::privacy);
        EXPECT_TRUE(world.container->currentTab()->isVisible());
    }
    world.click(world.container->tab(SettingsCategory::appearance));
    // Waits instead of checking at once, as the old page may be deleted only when the event loop
    // runs. Returning to the same category must not bring the old page back.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_NE(world.container->currentTab(), nullptr);
}

TEST(SettingsContainerViewTest, TheAccessibilityRequestBringsTheContentToItsTop)
{
    ContainerWorld world;
    // Content taller than the area, so that it scrolls.
    world.container->currentTab()->setMinimumHeight(2000);
    QScrollBar *scroll = world.container->contentScroll()->verticalScrollBar();
    // The range becomes known only after layout. Without this wait maximum() could still be 0, the
    // bar would never leave the top, and the check below would pass without proving anything.
    ASSERT_TRUE(waitUntil([&] { return scroll->maximum() > 0; }));
    scroll->setValue(scroll->maximum());
    world.h.navigation->openAccessibilityPermissionSettings();
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::general));
}

namespace {

// Lets the scroll areas take in what the last change asked of the layouts.
void settle()
{
    // One round of layout can post events for another, so a single turn may not be enough.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
}

// The lowest edge of what the page draws, in its own coordinates.
int contentBottom(const QWidget *page, const QWidget *tab)
{
    int bottom = 0;
    for (const QWidget *child : tab->findChildren<QWidget *>()) {
        // isVisibleTo(page) asks whether the child would show along with the page, so parts hidden
        // on purpose are left out. Empty widgets draw nothing and must not count either.
        if (child->isVisibleTo(page) && !child->size().isEmpty())
            bottom = std::max(bottom, child->mapTo(page, QPoint(0, child->height())).y());
    }
    return bottom;
}

} // namespace

// Scrolled to its end, a page hands no position to the next: each category opens at its top, and
// at its end every page shows its last row above the bottom margin, never blank space.
TEST(SettingsContainerViewTest, EachCategoryOpensAtItsTopAndNoPageScrollsPastItsContent)
{
    ContainerWorld world;
    // Every click below changes the category.
    world.h.navigation->openSettings(SettingsCategory::about);
    QScrollBar *scroll = world.container->contentScroll()->verticalScrollBar();
    for (const char *scale : {"Small", "Normal", "Large"}) {
        SCOPED_TRACE(scale);
        // The text size changes the height of each page, and the window width is set to match it,
        // so every round scrolls over different ranges.
        world.h.settings->setFontSizeScale(QString::fromLatin1(scale));
        world.container->resize(int(SettingsLayout::windowWidth(world.h.settings->fontScaleOffset())), 560);
        for (SettingsCategory category : allSettingsCategories()) {
            SCOPED_TRACE(rawValue(category).toStdString());
            settle();
            // Leaves the outgoing page at its end, the position that must not carry over to the
            // next one.
            scroll->setValue(scroll->maximum());
            world.click(world.container->tab(category));
            settle();
            EXPECT_EQ(scroll->value(), 0);
            const QWidget *page = world.container->contentScroll()->widget();
            const int viewport = world.container->contentScroll()->viewport()->height();
            // 22 is the page's bottom margin below its last row.
            const int needed = contentBottom(page, world.container->currentTab()) + 22;
            // A short page may be stretched to fill the viewport, but a long one must end with its
            // content. With a viewport of 500, content of 300 + 22 allows a height of 500, and
            // content of 900 + 22 allows 923, where the extra 1 is for rounding.
            EXPECT_LE(page->height(), std::max(viewport, needed + 1)) << "viewport " << viewport << ", content " << needed;
        }
    }
}

TEST(SettingsContainerViewTest, TheBarAndItsTabsGrowWithTheTextSize)
{
    struct Case {
        QString scale;
        double offset;
        int barHeight;
    };
    // The bar grows by 2 for each point of offset, 48 + 2 × 2 = 52 and 48 + 2 × 4 = 56, but does
    // not shrink below 48 at Small.
    const Case cases[] = {{"Small", -1, 48}, {"Normal", 0, 48}, {"Large", 2, 52}, {"Huge", 4, 56}};
    ContainerWorld world;
    world.h.navigation->openSettings(SettingsCategory::shortcuts);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale.toStdString());
        // The container follows the setting within this call: the checks below read heights,
        // widths and fonts without running the event loop.
        world.h.settings->setFontSizeScale(c.scale);
        EXPECT_EQ(world.container->categoryBar()->height(), c.barHeight);
        for (SettingsCategory category : allSettingsCategories()) {
            CategoryTabButton *tab = world.container->tab(category);
            // Widget widths are whole pixels. Rounding up keeps the title from being cut.
            EXPECT_EQ(tab->width(), int(std::ceil(SettingsLayout::tabWidth(category, c.offset))));
            EXPECT_EQ(SettingsLayout::fontSize(tab->font()), 13.5 + c.offset);
            EXPECT_EQ(tab->symbolSize(), 14 + c.offset);
        }
        EXPECT_EQ(SettingsLayout::fontSize(world.container->backButton()->font()), 13 + c.offset);
        EXPECT_EQ(SettingsLayout::fontSize(world.container->titleLabel()->font()), 14.5 + c.offset);
        // The tabs have just changed width, so the bar must have scrolled again to keep the
        // selected one in the middle.
        EXPECT_LE(std::abs(world.tabCentreOffset(SettingsCategory::shortcuts)), 1);
    }
    // At Huge every tab is 4 points plus its title's growth wider: a whole number of points more
    // than 4, since a title's width is rounded up.
    for (SettingsCategory category : allSettingsCategories()) {
        // Takes off the fixed 4 points, leaving what the larger title adds.
        const double titleGrowth = SettingsLayout::tabWidth(category, 4) - SettingsLayout::tabWidth(category, 0) - 4;
        EXPECT_GT(titleGrowth, 0);
        EXPECT_EQ(titleGrowth, std::floor(titleGrowth));
    }
}

TEST(SettingsContainerViewTest, SelectedHoveredAndPlainTabsHaveTheirColours)
{
    ContainerWorld world;
    // The colours are resolved for whichever appearance is in effect, so the test holds in light
    // and in dark.
    const bool dark = world.h.settings->isEffectiveDark();
    // Every tab draws its symbol; the Shortcuts one ("command") is our keyboard drawing.
    for (SettingsCategory category : allSettingsCategories())
        EXPECT_TRUE(SymbolImage::exists(iconName(category))) << rawValue(category).toStdString();
    CategoryTabButton *selected = world.container->tab(SettingsCategory::general);
    CategoryTabButton *other = world.container->tab(SettingsCategory::about);
    EXPECT_EQ(selected->fillColor(), DesignTokens::hudAccent().resolved(dark));
    EXPECT_EQ(selected->contentColor(), QColor(Qt::white));
    EXPECT_EQ(selected->font().weight(), QFont::DemiBold);
    EXPECT_EQ(other->fillColor().alpha(), 0);
    EXPECT_EQ(other->contentColor(), DesignTokens::hudSecondaryText().resolved(dark));
    EXPECT_EQ(other->font().weight(), QFont::Medium);
    hover(other, true);
    // The hover fill is 8 % white on dark and 8 % black on light.
    QColor hoverFill = dark ? QColor(Qt::white) : QColor(Qt::black);
    hoverFill.setAlphaF(0.08f);
    EXPECT_EQ(other->fillColor(), hoverFill);
    EXPECT_EQ(other->contentColor(), DesignTokens::hudPrimaryText().resolved(dark));
    // Selected under the pointer: still the accent, and the same width.
    const int width = selected->width();
    hover(selected, true);
    EXPECT_EQ(selected->fillColor(), DesignTokens::hudAccent().resolved(dark));
    // The click moves the selection away from the first tab, while the second is still under the
    // simulated pointer and must show the accent over its hover fill.
    world.click(other);
    EXPECT_EQ(other->fillColor(), DesignTokens::hudAccent().resolved(dark));
    // The tab has gone from DemiBold back to Medium. Its width must not follow the weight, or the
    // row would shift with each selection.
    EXPECT_EQ(selected->width(), width);
}

namespace {

// Source-over blending on an opaque colour, with the opacity multiplied into the top colour's own
// alpha. A top channel of 0.5 with alpha 1 at opacity 0.4 over 1.0 gives 0.5 × 0.4 + 1.0 × 0.6 =
// 0.8.
QColor blendOverPage(QColor top, double opacity, const QColor &below)
{
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

bool isNearPaint(const QColor &drawn, const QColor &expected)
{
    // Each channel may be off by 2 for rounding in blending and premultiplied storage, but alpha
    // must be exactly 255: a pixel that is nearly opaque counts as unpainted.
    return drawn.alpha() == 255 && std::abs(drawn.red() - expected.red()) <= 2
        && std::abs(drawn.green() - expected.green()) <= 2 && std::abs(drawn.blue() - expected.blue()) <= 2;
}

} // namespace

// Drawn on a clear surface, as on a translucent window: a pixel the page leaves unpainted stays
// clear, which shows black without a compositor.
TEST(SettingsContainerViewTest, TheBarAndThePagePaintThePanelsColoursFromEdgeToEdge)
{
    ContainerWorld world;
    // As wide as the panel in settings mode: the tabs' row is narrower than the bar.
    world.container->resize(int(SettingsLayout::windowWidth(0)), 520);
    for (const char *theme : {"light", "dark"}) {
        world.h.settings->setThemeAppearance(QString::fromLatin1(theme));
        const bool dark = world.h.settings->isEffectiveDark();
        QApplication::processEvents();
        QImage drawn(world.container->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // DrawWindowBackground is left out of the flags, so render() does not fill in the
        // container's own background and gaps in the painting stay transparent.
        world.container->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor page = DesignTokens::hudBackground().resolved(dark);
        // The bar is the surface colour at 40 % over the page's background, so its expected colour
        // has to be computed.
        const QColor band = blendOverPage(DesignTokens::hudSurface().resolved(dark), 0.4, page);
        const QWidget *bar = world.container->categoryBar();
        const int barY = bar->geometry().center().y();
        // The viewport's rectangle is moved into the container's coordinates, the ones the
        // rendered image uses.
        const QRect content = QRect(world.container->contentScroll()->viewport()->mapTo(world.container.get(), QPoint(0, 0)),
                                    world.container->contentScroll()->viewport()->size());
        EXPECT_EQ(bar->width(), world.container->width());
        // The points lie 2 pixels inside the edges, clear of text and controls. In the bar, width
        // - 3 is 2 pixels in from the last column, width - 1.
        const struct {
            const char *where;
            QPoint point;
            QColor expected;
        } cases[] = {
            {"bar, leading end", {2, barY}, band},
            {"bar, trailing end", {world.container->width() - 3, barY}, band},
            {"page, top leading inset", content.topLeft() + QPoint(2, 2), page},
            {"page, top trailing inset", content.topRight() + QPoint(-2, 2), page},
            {"page, bottom leading inset", content.bottomLeft() + QPoint(2, -2), page},
        };
        for (const auto &c : cases) {
            const QColor pixel = drawn.pixelColor(c.point);
            EXPECT_TRUE(isNearPaint(pixel, c.expected)) << theme << ", " << c.where << ": " << qPrintable(pixel.name(QColor::HexArgb))
                                                 << " for " << qPrintable(c.expected.name());
        }
    }
}

// The Privacy page's information popover is a window of its own: it paints the panel's surface
// on every pixel, never clear ones.
TEST(SettingsContainerViewTest, ThePrivacyPopoverPaintsThePanelsSurface)
{
    ContainerWorld world;
    world.click(world.container->tab(SettingsCategory::privacy));
    auto *tab = qobject_cast<PrivacySettingsTab *>(world.container->currentTab());
    ASSERT_NE(tab, nullptr);
    // click() runs the button's handlers before it returns, so the popover can be fetched on the
    // next line.
    tab->infoButton()->click();
    QWidget *popover = tab->infoPopover();
    ASSERT_NE(popover, nullptr);
    QImage drawn(popover->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    popover->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor surface = DesignTokens::hudSurface().resolved(world.h.settings->isEffectiveDark());
    // Sampled 4 pixels inside the edges: the last column is width - 1, so width - 5 mirrors the 4
    // on the leading side.
    for (const QPoint point : {QPoint(4, 4), QPoint(popover->width() - 5, popover->height() / 2),
                               QPoint(popover->width() / 2, popover->height() - 5)})
        EXPECT_TRUE(isNearPaint(drawn.pixelColor(point), surface)) << point.x() << "," << point.y() << ": "
                                                            << qPrintable(drawn.pixelColor(point).name(QColor::HexArgb));
    tab->infoButton()->click();
}

// A change the disk does not take (here a folder in the settings file's place) is told in the
// settings, with its reason, readable, also in a window opened later; once the folder is gone the
// store writes it by itself and the notice goes.
TEST(SettingsContainerViewTest, AChangeThatCannotBeSavedIsToldUntilItIsSaved)
{
    // Only the navigation and the service fakes are taken from the harness. The settings under
    // test get a store of their own, whose path can be blocked.
    CoordinatorHarness h;
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("com.nimbra.vanto/defaults.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    JsonUserDefaults defaults(path);
    // Short delays, so that the store's own retry comes within the time waitUntil allows.
    defaults.setRetryDelays(20, 80);
    AppSettings::Services services;
    // The services are passed as plain pointers into h, which is declared first and so outlives
    // the settings.
    services.launchAtLogin = &h.launchAtLogin;
    services.systemAppearance = &h.systemAppearance;
    services.applicationAppearance = &h.applicationAppearance;
    AppSettings settings(defaults, false, QString(), services);
    SettingsContainerView container(settings, *h.navigation);
    container.resize(420, 520);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    EXPECT_FALSE(container.saveNotice()->isVisible());

    // Inverts the current value, so that the setter makes a real change whatever the default is.
    const bool closeAfterPaste = !settings.closeAfterPaste();
    settings.setCloseAfterPaste(closeAfterPaste);
    // The write is tried within the setter and has already failed here. Without that failure the
    // rest of the test would have nothing to show.
    ASSERT_FALSE(defaults.changesSaved());
    EXPECT_TRUE(container.saveNotice()->isVisible());
    const QString text = container.saveNoticeText()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Settings could not be saved"))) << text.toStdString();
    // The notice must carry the store's own reason, not just a general sentence.
    EXPECT_TRUE(text.contains(defaults.saveFailure())) << text.toStdString();
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        settings.setThemeAppearance(theme);
        // Measured on the rendered label after each theme change, so it judges the colours as
        // drawn and not the tokens behind them.
        const MeasuredContrast measured = renderedContrast(container.saveNoticeText());
        EXPECT_GE(measured.ratio, 4.5) << theme.toStdString() << ": " << measured.text.name().toStdString()
                                       << " on " << measured.background.name().toStdString();
    }
    {
        SettingsContainerView later(settings, *h.navigation);
        // This second container is never shown, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the notice would appear with it.
        EXPECT_TRUE(later.saveNotice()->isVisibleTo(&later));
    }

    // rmdir() removes only an empty folder, so this also requires that the failed writes left
    // nothing inside.
    ASSERT_TRUE(QDir().rmdir(path));
    // No setting is touched after the folder is gone, so only the store's own retry can make the
    // notice disappear.
    EXPECT_TRUE(waitUntil([&] { return !container.saveNotice()->isVisible(); }));
    // A second store reads the value from disk, which proves that it was written and not merely
    // kept in memory.
    EXPECT_EQ(JsonUserDefaults(path).storedBool(QStringLiteral("closeAfterPaste")), closeAfterPaste);
}
