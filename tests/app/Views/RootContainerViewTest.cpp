/*
 * Drives a real RootContainerView over fake services and checks what it shows, which widget a
 * click reaches and how its screens come and go. A test builds a RootWorld, opens the history
 * session with authorize(), changes state through the navigation, manager, toast or settings
 * objects and reads the outcome from the view. Authorization comes first because the card stays
 * hidden without it. Animations of the settings and the overlay are stepped by hand with
 * setCurrentTime, so their start, middle and end can be checked exactly, while results that arrive
 * through the event loop are awaited with waitUntil.
 */
#include "app/Views/RootContainerView.h"

#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/Components/QuickFooterBarView.h"
#include "app/Views/Components/QuickSearchBarView.h"
#include "app/Views/Components/TrafficLightCloseButton.h"
#include "app/Views/Components/WindowTitleBarView.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "core/Services/GettingStartedController.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/app/Views/FakeHistoryPanel.h"
#include "tests/app/Views/ViewTestSupport.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;

namespace {

struct RootWorld {
    // The root is made 360 × 480, whatever the panel's size.
    explicit RootWorld(QSize panelSize = QSize(360, 480))
    {
        // Set before the root is built, so whatever the root reads of the panel while it is built
        // or shown already has this size.
        panel.contentSize = panelSize;
        RootContainerView::Services services;
        services.settings = h.settings.get();
        services.navigation = h.navigation.get();
        services.manager = h.manager.get();
        services.historyAccess = &access;
        services.toasts = &h.toasts;
        services.panel = &panel;
        services.scheduler = &h.time;
        services.preferences = &preferences;
        root = std::make_unique<RootContainerView>(services);
        root->resize(360, 480);
        root->show();
    }
    // The body runs while the members are still alive, so an alert that a test left open closes
    // against live services.
    ~RootWorld()
    {
        for (QMessageBox *box : openMessageBoxes())
            box->reject();
    }
    // The session must be authorized as soon as requestAccess returns, since nothing here answers
    // the authenticator. A failed ASSERT leaves only this method: the calling test runs on with
    // the failure recorded.
    void authorize()
    {
        access.requestAccess([](bool) {});
        ASSERT_TRUE(access.isSessionAuthorized());
    }
    // The widget that a click at the root's point reaches.
    QWidget *hit(QPoint point) const { return root->childAt(point); }

    // Members are destroyed in reverse order of declaration. The root holds plain pointers to the
    // others, so it must stay last here to be destroyed first.
    CoordinatorHarness h;
    std::shared_ptr<FakeUserPresenceAuthenticator> accessAuthenticator = std::make_shared<FakeUserPresenceAuthenticator>();
    // It has an authenticator of its own, so the pending count that the clear-all tests read from
    // the harness's authenticator does not include requests for history access.
    ClipboardHistoryAccessController access{[] { return false; }, accessAuthenticator};
    FakeHistoryPanel panel;
    FakeDesktopPreferences preferences;
    std::unique_ptr<RootContainerView> root;
};

// Climbs the parent chain starting at the widget itself, so a widget counts as inside itself. A
// null widget gives false, which makes a hit on empty background fail the check instead of
// crashing.
bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

TEST(RootContainerViewTest, ShowsOnlyTheBackgroundUntilAuthorized)
{
    // A panel wider than the root was made: the root takes the panel's width.
    RootWorld world(QSize(424, 560));
    EXPECT_FALSE(world.root->card()->isVisible());
    // childAt passes over hidden children, so null means that nothing on the root can take a click
    // here yet.
    EXPECT_EQ(world.hit(QPoint(20, 20)), nullptr);
    EXPECT_EQ(world.root->width(), 424);
    // A plain rectangle of the background, corners included: no card, no rounded edge.
    const QImage drawn = world.root->grab().toImage();
    const QColor background = DesignTokens::hudBackground().resolved(world.h.settings->isEffectiveDark());
    // At a width of 424 the last column is 423, and row 479 is the last of the 480 the root was
    // given, so the points cover the four corners and the centre.
    for (const QPoint point : {QPoint(0, 0), QPoint(423, 0), QPoint(212, 240), QPoint(0, 479), QPoint(423, 479)})
        EXPECT_EQ(drawn.pixelColor(point), background) << point.x() << "," << point.y();
    // The message is held, not dropped: the toast stays hidden now, and the same message becomes
    // visible after authorize() below.
    world.h.toasts.show(QStringLiteral("Copied"));
    EXPECT_FALSE(world.root->toast()->isVisible());

    world.authorize();
    EXPECT_TRUE(world.root->card()->isVisible());
    EXPECT_TRUE(world.root->toast()->isVisible());
    world.access.endSession();
    EXPECT_FALSE(world.root->card()->isVisible());
}

TEST(RootContainerViewTest, SettingsModeKeepsTheClipboardViewWithItsSearchText)
{
    RootWorld world;
    // With motion reduced, a switch is complete when setMode returns. With motion, the list would
    // still carry its opacity effect right after the way back, and the checks at the end would
    // fail.
    world.preferences.setReduceMotion(true);
    world.authorize();
    QuickClipboardView *view = world.root->clipboardView();
    view->searchBar()->searchField()->setText(QStringLiteral("needle"));
    // isVisibleTo asks whether the button would show if the root does, so the answer depends only
    // on the widgets between the two.
    EXPECT_TRUE(world.root->titleBar()->settingsButton()->isVisibleTo(world.root.get()));

    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::privacy));
    EXPECT_FALSE(world.root->titleBar()->settingsButton()->isVisibleTo(world.root.get()));
    EXPECT_EQ(world.root->titleBar()->height(), WindowTitleBarView::settingsModeHeight);
    EXPECT_FALSE(world.root->footer()->presentationButton()->isVisibleTo(world.root.get()));
    ASSERT_NE(world.root->settingsContainer(), nullptr);
    // The list is not hidden behind the settings. It stays in place under an opacity effect and
    // lets the mouse through, which is how its search text survives the round trip.
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(view->graphicsEffect(), nullptr);
    const QPoint middle = world.root->rect().center();
    EXPECT_TRUE(isInside(world.hit(middle), world.root->settingsContainer()));

    world.h.navigation->setMode(MainViewMode::clipboard());
    // Compares pointers: the view must be the same object, not a new one filled with the old text.
    EXPECT_EQ(world.root->clipboardView(), view);
    EXPECT_EQ(view->searchBar()->searchField()->text(), QStringLiteral("needle"));
    EXPECT_FALSE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(view->graphicsEffect(), nullptr);
    EXPECT_EQ(world.root->settingsContainer(), nullptr);
}

TEST(RootContainerViewTest, TheSettingsMoveAndFadeInFromTheTrailingEdgeOrJustAppearUnderReducedMotion)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        RootWorld world;
        world.preferences.setReduceMotion(reduce);
        world.authorize();
        world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::privacy));
        // settingsContainer() gives null as soon as the way back starts, while the widget may
        // still be sliding out. This pointer follows the widget itself and becomes null when it is
        // destroyed.
        QPointer<QWidget> settings = world.root->settingsContainer();
        ASSERT_TRUE(settings);
        const int width = settings->parentWidget()->width();
        EXPECT_EQ(settings->size(), settings->parentWidget()->size());
        QAbstractAnimation *move = world.root->settingsTransition();
        // The list fades out as the settings fade in, and back; under reduced motion at once.
        QWidget *list = world.root->clipboardView();
        // A list without an effect counts as fully opaque, because the view removes the effect
        // once the list is fully back.
        const auto listOpacity = [list] {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(list->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };
        if (reduce) {
            EXPECT_EQ(move, nullptr);
        } else {
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->totalDuration(), RootContainerView::settingsTransitionMs);
            // Time 0 puts the settings one full width to the right, just outside their parent,
            // fully transparent over a list that is still opaque.
            move->setCurrentTime(0);
            EXPECT_EQ(settings->x(), width);
            EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect *>(settings->graphicsEffect())->opacity(), 0.0);
            EXPECT_EQ(listOpacity(), 1.0);
            // Halfway only bounds are checked, so the test holds whatever easing curve the
            // transition uses.
            move->setCurrentTime(RootContainerView::settingsTransitionMs / 2);
            EXPECT_GT(settings->x(), 0);
            EXPECT_LT(settings->x(), width);
            EXPECT_GT(listOpacity(), 0.0);
            EXPECT_LT(listOpacity(), 1.0);
            move->setCurrentTime(RootContainerView::settingsTransitionMs);
            // The settings drop their effect once they are fully in. The list keeps its own at 0,
            // which the check after the branch reads for both motion settings.
            EXPECT_EQ(settings->graphicsEffect(), nullptr);
        }
        EXPECT_EQ(listOpacity(), 0.0);
        EXPECT_EQ(settings->pos(), QPoint(0, 0));
        EXPECT_TRUE(isInside(world.hit(world.root->rect().center()), settings));

        world.h.navigation->setMode(MainViewMode::clipboard());
        EXPECT_EQ(world.root->settingsContainer(), nullptr);
        move = world.root->settingsTransition();
        if (reduce) {
            EXPECT_EQ(move, nullptr);
            // The widget may already be destroyed or only hidden and waiting for it. Either way it
            // must no longer be seen.
            EXPECT_TRUE(settings.isNull() || !settings->isVisible());
        } else {
            // On its way out it lets clicks through to the list.
            ASSERT_NE(move, nullptr);
            EXPECT_TRUE(settings->testAttribute(Qt::WA_TransparentForMouseEvents));
            move->setCurrentTime(0);
            EXPECT_EQ(listOpacity(), 0.0);
            move->setCurrentTime(RootContainerView::settingsTransitionMs / 2);
            EXPECT_GT(listOpacity(), 0.0);
            EXPECT_LT(listOpacity(), 1.0);
            move->setCurrentTime(RootContainerView::settingsTransitionMs);
            EXPECT_EQ(settings->x(), width);
            // The widget may outlive the end of its animation, so its destruction is awaited.
            ASSERT_TRUE(waitUntil([&] { return settings.isNull(); }));
        }
        EXPECT_EQ(list->graphicsEffect(), nullptr);
    }
}

// At the start of the way back to the list the settings screen fades from full opacity, with a
// button in it under an opacity effect of its own. Every widget paints.
TEST(RootContainerViewTest, ScreensWithEffectsInsidePaintWhileTheyFade)
{
    // A message handler is a plain function pointer, so its lambda cannot capture. A static list
    // can be reached without capture, and it is cleared in case the test runs again in the same
    // process.
    static QStringList paintFaults;
    paintFaults.clear();
    // Only painter complaints are collected. Other messages are swallowed while this handler is
    // installed, as it does not pass them on.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (message.startsWith(QStringLiteral("QPainter")) || message.contains(QStringLiteral("Painter not active")))
            paintFaults << message;
    });
    RootWorld world;
    world.authorize();
    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::about));
    ASSERT_NE(world.root->settingsTransition(), nullptr);
    // Jumps to the end of the way in, so the settings start the way back from their resting state
    // with no effect of their own.
    world.root->settingsTransition()->setCurrentTime(RootContainerView::settingsTransitionMs);
    // As the About tab's dimmed "Check for Updates" button is.
    auto *dimmed = new QPushButton(QStringLiteral("Check for Updates"), world.root->settingsContainer());
    auto *dimming = new QGraphicsOpacityEffect(dimmed);
    dimming->setOpacity(0.5);
    dimmed->setGraphicsEffect(dimming);
    dimmed->setGeometry(20, 20, 160, 30);
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden button would never paint its effect.
    dimmed->show();
    // grab() paints the whole tree before it returns, so any complaint arrives while the handler
    // is still installed. This first one covers the button's effect alone; the two after the
    // switch add the fading screen's effect around it.
    world.root->grab();
    world.h.navigation->setMode(MainViewMode::clipboard());
    ASSERT_NE(world.root->settingsTransition(), nullptr);
    world.root->settingsTransition()->setCurrentTime(0);
    world.root->grab();
    world.root->settingsTransition()->setCurrentTime(RootContainerView::settingsTransitionMs / 2);
    world.root->grab();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(paintFaults.isEmpty()) << paintFaults.join(QLatin1Char('\n')).toStdString();
}

TEST(RootContainerViewTest, TheBannerFollowsTheHistoryNotice)
{
    RootWorld world;
    world.authorize();
    EXPECT_FALSE(world.root->banner()->isVisibleTo(world.root.get()));
    // Taken without a banner, as the height to compare with once the banner takes its room from
    // the list.
    const int contentHeight = world.root->clipboardView()->height();

    world.h.manager->setHistoryNotice(HistoryNotice::itemTooLarge);
    EXPECT_TRUE(world.root->banner()->isVisibleTo(world.root.get()));
    EXPECT_EQ(world.root->bannerText()->text(),
              QStringLiteral("This item is too large for the history memory limit. It was not saved. Your existing "
                             "history is unchanged."));
    // The banner is marked visible at once, but the new height comes with a later layout pass and
    // has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return world.root->clipboardView()->height() < contentHeight; }));

    world.h.manager->setHistoryNotice(std::nullopt);
    EXPECT_FALSE(world.root->banner()->isVisibleTo(world.root.get()));
}

TEST(RootContainerViewTest, TheToastTakesNoClickAndLiesUnderTheClearAllOverlay)
{
    RootWorld world;
    world.authorize();
    world.h.toasts.show(QStringLiteral("These files are missing"));
    ASSERT_TRUE(world.root->toast()->isVisible());
    EXPECT_EQ(world.root->toastText()->text(), QStringLiteral("These files are missing"));
    // A click where the toast lies reaches the card below it.
    const QPoint onToast = world.root->toastText()->mapTo(world.root.get(), world.root->toastText()->rect().center());
    EXPECT_TRUE(isInside(world.hit(onToast), world.root->card()));

    world.h.navigation->showClearAllConfirmation();
    // The request goes through the harness's authenticator first. The test has to answer it before
    // it can expect the overlay.
    ASSERT_TRUE(waitUntil([&] { return world.h.authenticator->pendingCount() == 1; }));
    ASSERT_TRUE(world.h.authenticator->succeed());
    ASSERT_TRUE(waitUntil([&] { return world.root->clearAllOverlay() != nullptr; }));
    EXPECT_TRUE(isInside(world.hit(onToast), world.root->clearAllOverlay()));
    const QObjectList layers = world.root->children();
    // Qt stacks siblings in the order of children(), later ones on top, so a higher index means
    // the overlay covers the toast.
    EXPECT_GT(layers.indexOf(world.root->clearAllOverlay()), layers.indexOf(world.root->toast()));

    // Cancel closes the overlay, which fades out; confirming with the word clears the history.
    QPointer<ClearAllConfirmationOverlay> leaving = world.root->clearAllOverlay();
    // The click lowers the navigation flag and clears clearAllOverlay() at once. The widget lives
    // on to fade out, letting the mouse through, until it is destroyed.
    leaving->cancelButton()->click();
    EXPECT_FALSE(world.h.navigation->isShowingClearAllConfirmation());
    EXPECT_EQ(world.root->clearAllOverlay(), nullptr);
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(waitUntil([&] { return leaving.isNull(); }));

    // Puts something into the history, so that finding it empty afterwards proves the clearing.
    ASSERT_TRUE(world.h.capture(Payload::Text{QStringLiteral("gone soon")}));
    world.h.navigation->showClearAllConfirmation();
    ASSERT_TRUE(waitUntil([&] { return world.h.authenticator->pendingCount() == 1; }));
    ASSERT_TRUE(world.h.authenticator->succeed());
    ASSERT_TRUE(waitUntil([&] { return world.root->clearAllOverlay() != nullptr; }));
    // Changed only after the overlay is up: the preference in force when the overlay leaves
    // decides whether it fades.
    world.preferences.setReduceMotion(true);
    leaving = world.root->clearAllOverlay();
    leaving->field()->setText(QStringLiteral("clear"));
    leaving->clearButton()->click();
    EXPECT_TRUE(world.h.stored().empty());
    // Under reduced motion it goes at once.
    EXPECT_TRUE(leaving.isNull() || !leaving->isVisible());
}

TEST(RootContainerViewTest, TheClearAllOverlayScalesAndFadesInAndAnAnswerScalesItOut)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        RootWorld world;
        world.preferences.setReduceMotion(reduce);
        world.authorize();
        world.h.navigation->showClearAllConfirmation();
        ASSERT_TRUE(waitUntil([&] { return world.h.authenticator->pendingCount() == 1; }));
        ASSERT_TRUE(world.h.authenticator->succeed());
        ASSERT_TRUE(waitUntil([&] { return world.root->clearAllOverlay() != nullptr; }));
        QPointer<ClearAllConfirmationOverlay> overlay = world.root->clearAllOverlay();
        const QRect full = world.root->rect();
        // For the 360 × 480 root, 0.96 gives 345.6 × 460.8. A QRect holds whole pixels, so its
        // size and centre may be off by one.
        const QRect small = RootContainerView::scaledAboutCentre(full, 0.96);
        EXPECT_LE((small.center() - full.center()).manhattanLength(), 1);
        EXPECT_NEAR(small.width(), 0.96 * full.width(), 1);
        EXPECT_NEAR(small.height(), 0.96 * full.height(), 1);

        // The overlay's own look: the same whatever the motion preference.
        QAbstractAnimation *scale = world.root->overlayTransition();
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->totalDuration(), RootContainerView::overlayTransitionMs);
        scale->setCurrentTime(0);
        EXPECT_EQ(overlay->geometry(), small);
        EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect *>(overlay->graphicsEffect())->opacity(), 0.0);
        scale->setCurrentTime(RootContainerView::overlayTransitionMs);
        EXPECT_EQ(overlay->geometry(), full);
        // As with the settings screen, the effect is removed once the overlay is fully in.
        EXPECT_EQ(overlay->graphicsEffect(), nullptr);

        // An answer scales and fades it out, except under reduced motion.
        overlay->cancelButton()->click();
        EXPECT_EQ(world.root->clearAllOverlay(), nullptr);
        scale = world.root->overlayTransition();
        if (reduce) {
            EXPECT_EQ(scale, nullptr);
            EXPECT_TRUE(overlay.isNull() || !overlay->isVisible());
            // The overlay may be gone by now, and the steps below dereference it and its
            // animation.
            continue;
        }
        ASSERT_NE(scale, nullptr);
        scale->setCurrentTime(RootContainerView::overlayTransitionMs / 2);
        const double opacity = qobject_cast<QGraphicsOpacityEffect *>(overlay->graphicsEffect())->opacity();
        EXPECT_GT(opacity, 0.0);
        EXPECT_LT(opacity, 1.0);
        scale->setCurrentTime(RootContainerView::overlayTransitionMs);
        // The way out ends at the same 0.96 rectangle from which the way in started.
        EXPECT_EQ(overlay->geometry(), small);
        ASSERT_TRUE(waitUntil([&] { return overlay.isNull(); }));
    }
}

TEST(RootContainerViewTest, ThePastePermissionAlertLowersItsFlagsOnEveryWayOut)
{
    RootWorld world;
    world.authorize();
    world.h.navigation->showPastePermissionAlert();
    // The call has returned with the alert still open, so the test can press its buttons itself.
    QMessageBox *alert = world.root->pastePermissionAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), QStringLiteral("Direct Paste Unavailable"));
    EXPECT_TRUE(world.h.manager->viewModel().isModalPresented());
    buttonTitled(alert, QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(world.h.navigation->isShowingPastePermissionAlert());
    EXPECT_FALSE(world.h.manager->viewModel().isModalPresented());

    // A second way out after the flags went down changes nothing.
    world.h.manager->viewModel().setModalPresented(true);
    // The modal flag is now up with no paste alert behind it, as if another dialog had raised it.
    // A late dismissal must not lower a flag that is not its own.
    world.h.navigation->dismissPastePermissionAlert();
    EXPECT_TRUE(world.h.manager->viewModel().isModalPresented());
    world.h.manager->viewModel().setModalPresented(false);

    world.h.navigation->showPastePermissionAlert();
    alert = world.root->pastePermissionAlert();
    ASSERT_NE(alert, nullptr);
    // This button lowers both flags just as Cancel does, and moves on to the General settings as
    // well.
    buttonTitled(alert, QStringLiteral("Open Settings → General"))->click();
    EXPECT_FALSE(world.h.navigation->isShowingPastePermissionAlert());
    EXPECT_FALSE(world.h.manager->viewModel().isModalPresented());
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::general));
}

TEST(RootContainerViewTest, TipsRingTheSettingsButtonAndTheSwitchOnlyOverAQuietList)
{
    RootWorld world;
    world.authorize();
    GettingStartedController &tips = world.h.settings->gettingStarted();
    tips.restart();
    // Also stops when the tips run out, so a missing preview tip fails the assertion below instead
    // of looping forever.
    while (tips.currentTip() && tips.currentTip() != GettingStartedTip::preview)
        tips.advance();
    ASSERT_EQ(tips.currentTip(), GettingStartedTip::preview);
    EXPECT_TRUE(world.root->highlightsPresentation());
    EXPECT_FALSE(world.root->highlightsSettings());
    EXPECT_TRUE(world.root->footer()->highlightsPresentation());

    tips.advance();
    ASSERT_EQ(tips.currentTip(), GettingStartedTip::settings);
    EXPECT_TRUE(world.root->titleBar()->highlightsSettings());
    // The tip itself stays current here. Only the ring goes, because a modal dialog is up; the
    // settings screen below has the same effect.
    world.h.manager->viewModel().setModalPresented(true);
    EXPECT_FALSE(world.root->titleBar()->highlightsSettings());
    world.h.manager->viewModel().setModalPresented(false);
    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::general));
    EXPECT_FALSE(world.root->highlightsSettings());
    // Back on the list with no dialog open, only dismiss() can account for the missing ring in the
    // last check.
    world.h.navigation->setMode(MainViewMode::clipboard());
    tips.dismiss();
    EXPECT_FALSE(world.root->titleBar()->highlightsSettings());
}

TEST(RootContainerViewTest, TheCloseControlAsksThePanelToClose)
{
    RootWorld world;
    world.authorize();
    TrafficLightCloseButton *close = world.root->titleBar()->closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    // Compares the whole list of recorded requests, so a second close from the same click would
    // fail too.
    EXPECT_EQ(world.panel.closes, QList<bool>{false});
}

TEST(RootContainerViewTest, EveryTooltipOfThePanelIsTheBubbleAndNeverQtsOwn)
{
    RootWorld world;
    world.authorize();
    // The title bar, search bar, filters, footer and the notice's button attach their tooltips
    // before the panel's host exists.
    const QList<TooltipAnchor *> anchors = world.root->findChildren<TooltipAnchor *>();
    const QList<QWidget *> attachedEarly{world.root->titleBar()->closeButton(), world.root->titleBar()->settingsButton(),
                                         world.root->footer()->statistics(), world.root->footer()->presentationButton()};
    // find() must return an anchor that lies inside the root's tree, so the loop below is sure to
    // test these four controls.
    for (QWidget *control : attachedEarly)
        EXPECT_TRUE(anchors.contains(TooltipAnchor::find(control)));
    for (TooltipAnchor *anchor : anchors) {
        QWidget *control = anchor->control();
        SCOPED_TRACE(anchor->attachment().tooltip.accessibilityDescription().toStdString());
        EXPECT_TRUE(control->toolTip().isEmpty());
        EXPECT_TRUE(anchor->payload());
        const QPoint inside = control->rect().center();
        QHelpEvent hover(QEvent::ToolTip, inside, control->mapToGlobal(inside));
        QCoreApplication::sendEvent(control, &hover);
        // A widget without tooltip text ignores this event, and Qt then offers it to its parents.
        // Still unaccepted at the end, it was taken by no widget on the way up, so Qt showed no
        // tooltip of its own.
        EXPECT_FALSE(hover.isAccepted());
    }
}

TEST(RootContainerViewTest, AnOpenPreviewOfAHiddenItemClosesWhenTheSessionIsReset)
{
    RootWorld world;
    world.authorize();
    ASSERT_TRUE(world.h.capture(Payload::Text{QStringLiteral("secret")}));
    const ClipboardItem item = world.h.manager->items().first();
    world.h.store->updateItemHidden(item.id(), true);
    // The item is hidden yet unlocked when its preview opens, which leaves the lock below as the
    // change that has to close it.
    world.h.hiddenItems->markItemUnlockedInSession(item.id(), QStringLiteral("secret"));
    world.h.navigation->showItemPreview(item.id(), [&](const QUuid &id) { return world.h.store->item(id); });
    ASSERT_TRUE(world.h.navigation->hasPreview());

    world.h.hiddenItems->lockItemInSession(item.id());
    ASSERT_TRUE(waitUntil([&] { return !world.h.navigation->hasPreview(); }));
}

TEST(RootContainerViewTest, TheToastSlidesAndFadesOrOnlyFadesUnderReducedMotion)
{
    // The two sets of values come from a static function of the preference alone, so they are
    // checked without building a root.
    const RootContainerView::ToastTransition moving = RootContainerView::toastTransition(false);
    EXPECT_EQ(moving.durationMs, 180);
    EXPECT_EQ(moving.curve.type(), QEasingCurve::OutQuad);
    EXPECT_TRUE(moving.slides);
    const RootContainerView::ToastTransition still = RootContainerView::toastTransition(true);
    EXPECT_EQ(still.durationMs, 120);
    EXPECT_EQ(still.curve.type(), QEasingCurve::InOutQuad);
    EXPECT_FALSE(still.slides);

    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        RootWorld world;
        world.preferences.setReduceMotion(reduce);
        world.authorize();
        QWidget *toast = world.root->toast();
        // Both extremes start at the resting place, y 0, so lowest drops below 0 only if the toast
        // was really seen above the top edge.
        int highest = 0;
        int lowest = 0;
        world.h.toasts.show(QStringLiteral("Copied"));
        ASSERT_TRUE(toast->isVisible());
        ASSERT_TRUE(waitUntil([&] {
            highest = std::max(highest, toast->y());
            lowest = std::min(lowest, toast->y());
            // With motion, the wait ends when the toast rests at 0 after having been seen above
            // it: samples of -8 and then 0 pass. Under reduced motion, one negative sample makes
            // the condition false for good and the wait fails.
            return toast->y() == 0 && (lowest < 0) == !reduce;
        }));
        // The centre clears the message 2 s after the last show; the toast then leaves.
        world.h.time.advance(std::chrono::seconds(2));
        // The message is gone before the toast is, so the toast has to stay visible on its own
        // while it leaves.
        ASSERT_FALSE(world.h.toasts.message());
        EXPECT_TRUE(toast->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !toast->isVisible(); }));
        // No sample on the way in lay below the resting place, so the toast did not overshoot it.
        EXPECT_EQ(highest, 0);
    }
}

TEST(RootContainerViewTest, TheAdvancedPanelsListHoldsExactlyTenRows)
{
    RootWorld world;
    world.authorize();
    world.h.settings->gettingStarted().dismiss();
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    QList<ClipboardItem> items;
    for (int i = 0; i < 11; ++i)
        items.append(makeItem(ItemTraits().withText(QStringLiteral("row %1").arg(i))));
    HistoryListView *list = world.root->clipboardView()->listView();
    struct Case {
        const char *scale;
        double offset;
        int row;
    };
    // Each case pairs a font scale with its size offset and the row height expected from it. Ten
    // rows and nine gaps of 2 then make 518, 538, 578 and 638 pixels.
    for (const Case &c : {Case{"Small", -1, 50}, Case{"Normal", 0, 52}, Case{"Large", 2, 56}, Case{"Huge", 4, 62}}) {
        SCOPED_TRACE(c.scale);
        world.h.settings->setFontSizeScale(QString::fromUtf8(c.scale));
        // The root gets the panel height calculated for the offset, and the list must end up with
        // the matching list height once the layout has run.
        world.root->resize(world.root->width(), int(AdvancedClipboardLayout::panelHeight(c.offset)));
        // Also takes the list back to ten rows after the previous case left it with eleven.
        world.h.manager->setItems(items.mid(0, 10));
        ASSERT_TRUE(waitUntil([&] { return list->height() == int(AdvancedClipboardLayout::listHeight(c.offset)); }))
            << list->height();
        // Ten rows, their nine gaps of 2 and nothing more: no scrolling, the tenth row ends at the bottom.
        EXPECT_EQ(list->viewport()->height(), 10 * c.row + 9 * 2);
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        // At Normal, nine rows with their gaps put the tenth at 9 × 54 = 486, and 486 + 52 = 538
        // is the bottom of the viewport.
        EXPECT_EQ(list->visualRect(list->listModel().index(9)).top() + c.row, list->viewport()->height());
        // An eleventh scrolls in by exactly its row and gap.
        world.h.manager->setItems(items);
        // At Normal that is 54. A larger value would mean that space beyond the row and its gap
        // had crept in.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), c.row + 2);
    }
}
