/*
 * Checks the getting-started card: its texts, buttons, icon, contrast and placement. The fixture
 * builds real settings over in-memory defaults and fake platform services, and hands the card two
 * closures that read the fixture's permission flag and tray image, so a test steers the card by
 * changing those members or the settings. Button clicks travel through the card's actions to the
 * tips controller owned by the settings. The card's tip and the controller's tip are set
 * separately, so tests that click must first bring both to the same tip.
 */
#include "app/Views/Components/ClipboardGettingStartedView.h"

#include "app/Models/LaunchAtLoginManager.h"
#include "core/Services/GettingStartedController.h"
#include "core/Views/GettingStartedTipView.h"
#include "core/Views/ViewAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/TextContrast.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace vanto {
namespace {

// Members are destroyed in reverse order, so the settings go before the defaults, fakes and
// manager they were given. The cards are locals of the tests and go before the whole fixture.
class ClipboardGettingStartedViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only pointers to the fakes are handed over; the fixture keeps owning them. They exist by
        // now, since members are constructed before SetUp runs.
        AppSettings::Services services;
        services.launchAtLogin = &manager;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Every key combination is reported as available, so no real hot key registration can
        // influence a test.
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
    }

    // Builds a card for one tip and shows it at once, because isVisible() on its buttons is true
    // only when the window above them is shown too. The caller owns the card and must drop it
    // before the fixture ends: its closures capture the fixture.
    std::unique_ptr<ClipboardGettingStartedView> card(GettingStartedTip tip)
    {
        GettingStartedController &tips = settings->gettingStarted();
        // Both closures read the members when they are called, not when the card is built. A test
        // can therefore change the permission under a living card and have it picked up at the
        // next refresh.
        auto view = std::make_unique<ClipboardGettingStartedView>(
            tip, *settings, [this] { return permission; }, [this] { return menuBarImage; },
            ClipboardGettingStartedView::Actions{[&tips] { tips.advance(); }, [&tips] { tips.retreat(); },
                                                 [&tips] { tips.dismiss(); }});
        view->resize(420, 160);
        view->show();
        return view;
    }

    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    // Takes the fake service in its initialiser, so loginItem has to stay declared above it.
    LaunchAtLoginManager manager{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    bool permission = true;
    // Null until a test fills it, which stands for a tray that has no image to offer.
    QImage menuBarImage;
};

// What one tip is expected to show in each layout. The progress text and button labels are not
// held here, as they follow from the step number.
struct TipTexts {
    QString title;
    QString simpleMessage;
    QString advancedMessage; // empty: as the simple layout
    QString symbol;
};

// These three messages are namespace-scope objects that the map below copies from while it is
// initialised. Within one source file that happens from top to bottom, so they must stay above it.
const QString pasteMessage =
    QStringLiteral("Double-click an item or select it and press Return to paste into your previous app.");
const QString permissionMessage = QStringLiteral(
    "Double-click an item or select it and press Return to copy. Direct pasting needs the X server's XTest "
    "extension; see Settings → General.");
const QString copyMessage = QStringLiteral(
    "Double-click an item or select it and press Return to copy. Switch to your destination app and press Ctrl+V.");

// The paste entry holds only the texts for direct paste with permission; the test that walks all
// tips replaces them for the other combinations. A tip without an entry makes at() throw, so a new
// tip cannot go unnoticed.
const std::map<GettingStartedTip, TipTexts> tipTexts{
    {GettingStartedTip::menuBar,
     {QStringLiteral("Find us in the tray"),
      QStringLiteral("Click this icon in your desktop's tray, then choose Open Nimbra Vanto."), {},
      QStringLiteral("doc.on.clipboard")}},
    {GettingStartedTip::paste, {QStringLiteral("Paste an item"), pasteMessage, {}, QStringLiteral("return")}},
    {GettingStartedTip::search,
     {QStringLiteral("Find an item quickly"),
      QStringLiteral("Use Search to find text, links or files. Combine it with filters to narrow the list."), {},
      QStringLiteral("magnifyingglass")}},
    {GettingStartedTip::filters,
     {QStringLiteral("Narrow your list"),
      QStringLiteral("Use the icons below the list to filter by type. Click the selected type again to clear that "
                     "type filter."),
      QStringLiteral("Use the menu beside Search to filter by type, Pinned or Hidden. Reset Filters clears the "
                     "search and all filters."),
      QStringLiteral("line.3.horizontal.circle")}},
    {GettingStartedTip::itemActions,
     {QStringLiteral("More actions for each item"),
      QStringLiteral("Click ••• on a row for actions such as Copy, Pin, Hide and Delete. Pin keeps an item at the top."),
      {}, QStringLiteral("ellipsis.circle")}},
    {GettingStartedTip::preview,
     {QStringLiteral("Preview and details"),
      QStringLiteral("Click Advanced at the bottom right to see previews, details and actions. Press Ctrl+M to switch "
                     "between Simple and Advanced."),
      QStringLiteral("Select an item to see its preview, details and actions. Click Simple or press Ctrl+M to return to "
                     "the list."),
      QStringLiteral("sidebar.right")}},
    {GettingStartedTip::settings,
     {QStringLiteral("View these tips again"),
      QStringLiteral("To view these tips again, open Settings → General → Getting Started and click Show Tips."), {},
      QStringLiteral("gearshape")}},
};

// Walks every tip through the eight combinations of direct paste, permission and presentation. A
// fresh card is built for each one, so this covers the texts a card starts with; how a living card
// reacts to changes is tested separately.
TEST_F(ClipboardGettingStartedViewTest, EveryTipUnderEverySettingShowsItsTexts)
{
    for (const GettingStartedTip tip : GettingStartedTips::allCases) {
        const TipTexts &texts = tipTexts.at(tip);
        EXPECT_EQ(ClipboardGettingStartedView::symbolName(tip).toString(), texts.symbol);
        for (const bool directPaste : {true, false}) {
            for (const bool granted : {true, false}) {
                for (const auto presentation : {ClipboardPresentation::simple, ClipboardPresentation::advanced}) {
                    // Settings and permission are in place before the card is built, so its first
                    // texts already have to reflect them.
                    settings->setDirectPaste(directPaste);
                    settings->setClipboardPresentation(presentation);
                    permission = granted;
                    const auto view = card(tip);
                    const GettingStartedTipView *shown = view->card();
                    const int step = GettingStartedTips::stepNumber(tip);
                    // Names the combination in a failure, since the loops give no other clue.
                    // Booleans print as 0 or 1.
                    const QString where = QStringLiteral("%1, direct paste %2, permission %3, %4")
                                              .arg(GettingStartedTips::rawValue(tip))
                                              .arg(directPaste)
                                              .arg(granted)
                                              .arg(int(presentation));

                    QString title = texts.title;
                    // An empty advanced message means the tip reads the same in both layouts, so
                    // the simple text is expected there as well.
                    QString message = presentation == ClipboardPresentation::advanced && !texts.advancedMessage.isEmpty()
                                          ? texts.advancedMessage
                                          : texts.simpleMessage;
                    if (tip == GettingStartedTip::paste) {
                        // The title follows direct paste alone; the message also the permission.
                        title = directPaste ? QStringLiteral("Paste an item") : QStringLiteral("Copy an item");
                        // Direct paste is asked first: when it is off the permission no longer
                        // matters. Off with permission granted gives the copy message, on without
                        // permission gives the one about the missing extension.
                        message = !directPaste ? copyMessage : granted ? pasteMessage : permissionMessage;
                    }
                    EXPECT_EQ(shown->titleLabel()->text(), title) << where.toStdString();
                    EXPECT_EQ(shown->messageLabel()->text(), message) << where.toStdString();
                    EXPECT_EQ(shown->progressLabel()->text(), QStringLiteral("%1 of 7").arg(step)) << where.toStdString();
                    EXPECT_EQ(shown->advanceButton()->text(), step == 7 ? QStringLiteral("Got it") : QStringLiteral("Next tip"))
                        << where.toStdString();
                    EXPECT_EQ(shown->skipButton()->text(), QStringLiteral("Skip tips"));
                    // The first tip has nothing before it, so the button must be hidden on step 1
                    // and shown from step 2 on.
                    EXPECT_EQ(shown->previousButton()->isVisible(), step > 1) << where.toStdString();
                    if (step > 1) {
                        EXPECT_EQ(shown->previousButton()->text(), QStringLiteral("Previous tip"));
                    }
                    EXPECT_FALSE(shown->iconLabel()->pixmap().isNull()) << where.toStdString();
                }
            }
        }
    }
}

// Follows clicks from the card to the controller and on to the stored state. The controller is
// moved by hand to the tip the card is built for, because the clicks act on the controller's
// current tip.
TEST_F(ClipboardGettingStartedViewTest, ButtonsDriveTheTipsController)
{
    GettingStartedController &tips = settings->gettingStarted();
    tips.restart();
    tips.advance(); // paste
    tips.advance(); // search
    const auto view = card(GettingStartedTip::search);
    QTest::mouseClick(view->card()->advanceButton(), Qt::LeftButton);
    EXPECT_EQ(tips.currentTip(), GettingStartedTip::filters);
    // The controller stands on filters after the first click, so going back has to land on search
    // again.
    QTest::mouseClick(view->card()->previousButton(), Qt::LeftButton);
    EXPECT_EQ(tips.currentTip(), GettingStartedTip::search);
    QTest::mouseClick(view->card()->skipButton(), Qt::LeftButton);
    EXPECT_EQ(tips.currentTip(), std::nullopt);
    // Skipping must also be written to the defaults, not only clear the current tip.
    EXPECT_EQ(defaults.object(settings->gettingStarted().persistenceKey()), QVariant(QStringLiteral("completed")));

    // "Got it" on the last tip ends the tour.
    tips.restart();
    // Ends only when the settings tip comes up. An empty current tip also counts as different from
    // it, so the tour has to be restarted before this loop.
    while (tips.currentTip() != GettingStartedTip::settings)
        tips.advance();
    // Puts the card on the last tip too, so that the click below lands on the button in its "Got
    // it" state.
    view->setTip(GettingStartedTip::settings);
    QTest::mouseClick(view->card()->advanceButton(), Qt::LeftButton);
    EXPECT_EQ(tips.currentTip(), std::nullopt);
}

// Measures each text as it is rendered, in light and in dark, and accepts no contrast ratio below
// 4.5.
TEST_F(ClipboardGettingStartedViewTest, EveryTextReadsInBothAppearances)
{
    GettingStartedController &tips = settings->gettingStarted();
    tips.restart();
    tips.advance();
    tips.advance(); // search: all three buttons show
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const auto view = card(GettingStartedTip::search);
        // The desktop style's own button face, grey in its dark palette.
        QPalette palette = view->palette();
        palette.setColor(QPalette::Button, dark ? QColor(0x4B, 0x4B, 0x4D) : QColor(0xEF, 0xEF, 0xEF));
        view->setPalette(palette);
        ViewAppearance::set(view.get(), dark);
        GettingStartedTipView *tip = view->card();
        // Stops here if the button is hidden, since the measurements below are meant for text that
        // is on screen.
        ASSERT_TRUE(tip->previousButton()->isVisible());
        // The element type is spelled out because labels and buttons have different pointer types,
        // from which a plain braced list could not deduce a common one.
        for (QWidget *text : std::initializer_list<QWidget *>{tip->titleLabel(), tip->messageLabel(),
                                                              tip->progressLabel(), tip->skipButton(),
                                                              tip->previousButton(), tip->advanceButton()}) {
            SCOPED_TRACE(text->objectName().toStdString());
            const test::MeasuredContrast measured = test::renderedContrast(text);
            EXPECT_GE(measured.ratio, 4.5) << measured.text.name().toStdString() << " on "
                                           << measured.background.name().toStdString();
        }
    }
}

// Keeps one card alive and changes things around it. Settings changes must reach it unasked, while
// a permission change has to be announced.
TEST_F(ClipboardGettingStartedViewTest, FollowsTheSettingsAndThePermissionAsTheyChange)
{
    settings->setDirectPaste(true);
    permission = false;
    const auto view = card(GettingStartedTip::paste);
    EXPECT_EQ(view->card()->messageLabel()->text(), permissionMessage);
    permission = true;
    // The permission is a plain flag behind a closure and sends no signal, so the card reads it
    // again only when told to.
    view->pastePermissionDidChange();
    EXPECT_EQ(view->card()->messageLabel()->text(), pasteMessage);
    settings->setDirectPaste(false);
    EXPECT_EQ(view->card()->titleLabel()->text(), QStringLiteral("Copy an item"));

    // Filters is one of the tips whose advanced message differs from the simple one, so the switch
    // of layout shows in the text.
    view->setTip(GettingStartedTip::filters);
    settings->setClipboardPresentation(ClipboardPresentation::advanced);
    EXPECT_EQ(view->card()->messageLabel()->text(), tipTexts.at(GettingStartedTip::filters).advancedMessage);

    // Icon and title grow at different rates: from Small to Huge the icon gains 4 pixels, the
    // title 5.
    const struct {
        const char *scale;
        int icon, title;
    } sizes[] = {{"Small", 18, 11}, {"Huge", 22, 16}};
    for (const auto &size : sizes) {
        settings->setFontSizeScale(QString::fromLatin1(size.scale));
        EXPECT_EQ(view->card()->iconLabel()->width(), size.icon) << size.scale;
        EXPECT_EQ(view->card()->titleLabel()->font().pixelSize(), size.title) << size.scale;
    }
}

// Tells the two icon sources apart by the top left pixel: clear in a symbol, opaque in the filled
// test image.
TEST_F(ClipboardGettingStartedViewTest, TheMenuBarTipShowsTheTrayIconsImage)
{
    // Without an image the clipboard symbol stands in: its corners are clear.
    const auto symbol = card(GettingStartedTip::menuBar);
    const QImage fallback = symbol->card()->iconLabel()->pixmap().toImage();
    EXPECT_EQ(fallback.pixelColor(0, 0).alpha(), 0);

    // Filled to the corners in black, a colour that should not survive: the icon must keep the
    // image's coverage but take the accent colour.
    menuBarImage = QImage(36, 36, QImage::Format_ARGB32_Premultiplied);
    menuBarImage.fill(Qt::black);
    const auto tray = card(GettingStartedTip::menuBar);
    const QImage icon = tray->card()->iconLabel()->pixmap().toImage();
    EXPECT_GT(icon.pixelColor(0, 0).alpha(), 200) << "the tray image, painted in the accent";
    // rgb() leaves out the alpha, so this compares colour alone. The accent is resolved for the
    // light appearance.
    EXPECT_EQ(icon.pixelColor(0, 0).rgb(), tray->card()->style().accent.resolved(false).rgb());

    // Other tips keep their own symbol.
    const auto search = card(GettingStartedTip::search);
    // The tray image is still set at this point, so a clear corner shows that the search tip does
    // not use it.
    EXPECT_EQ(search->card()->iconLabel()->pixmap().toImage().pixelColor(0, 0).alpha(), 0);
}

// Steps one card through all tips in a real layout and compares the advance button's place with
// its place on the first tip, so that someone clicking through need not move the pointer.
TEST_F(ClipboardGettingStartedViewTest, TheAdvanceButtonStaysPutFromTipToTip)
{
    // Widths at which the messages wrap to different numbers of lines, in the panel's text size.
    const int em = QFontMetrics(ClipboardGettingStartedView::style(0).font(12)).averageCharWidth();
    for (const int width : {28 * em, 36 * em, 48 * em}) {
        SCOPED_TRACE(width);
        // The panel stacks the card at the top of the list, as tall as it asks to be.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // The layout gives the card to the window, which deletes it. The actions stay empty
        // because no button is clicked here.
        auto *view = new ClipboardGettingStartedView(GettingStartedTip::menuBar, *settings, [] { return true; },
                                                     [] { return QImage(); }, {});
        column->addWidget(view);
        // Takes up the height left over, so that the card is not stretched and its own height
        // request decides where the button sits.
        column->addStretch(1);
        window.resize(width, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        std::optional<QRect> first;
        for (const GettingStartedTip tip : GettingStartedTips::allCases) {
            view->setTip(tip);
            // Each of the nested layouts, card to window, asks its parent again in a posted event.
            for (int level = 0; level < 4; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QPushButton *advance = view->findChild<GettingStartedTipView *>()->advanceButton();
            // Measured in window coordinates, so a shift in any layout between the button and the
            // window counts.
            const QRect place(advance->mapTo(&window, QPoint(0, 0)), advance->size());
            if (!first) {
                first = place;
                continue;
            }
            // "Got it" on the last tip is narrower, its right edge stays.
            EXPECT_EQ(place.top(), first->top()) << "tip " << GettingStartedTips::stepNumber(tip);
            // The right edge is left + width - 1: a button 80 wide at 300 and one 60 wide at 320
            // both end at 379. Comparing left edges or widths would fail on the last tip.
            EXPECT_EQ(place.right(), first->right()) << "tip " << GettingStartedTips::stepNumber(tip);
        }
    }
}

} // namespace
} // namespace vanto
