/*
 * Builds the clipboard history panel and keeps it in step with the manager, the settings, the
 * navigation state and the paste permission. The constructor lays out the search bar, notice,
 * guidance card and list beside an inspector, with a type filter bar below, then connects signals
 * to a handful of refresh methods and runs them once for the first state. The simple presentation
 * shows the filter bar, the other one the inspector. The inspector is tied to an item id: the same
 * id updates it in place, another one rebuilds it, after a pause if the manager asks for deferral.
 * Deletions requested by signal or from the inspector meet in handleDelete(), which deletes or
 * asks first.
 */
#include "app/Views/QuickClipboardView.h"

#include "app/Views/HistoryPanelHandle.h"
#include "app/Views/PastePermissionStatus.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/Components/LayerFadeEffect.h"
#include "app/Views/Components/ClipboardGettingStartedView.h"
#include "app/Views/Components/QuickEmptyStateView.h"
#include "app/Views/Components/QuickSearchBarView.h"
#include "app/Views/Components/SimpleTypeFilterBarView.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/Modals/DeleteConfirmationAlert.h"
#include "app/Views/PanelSymbols.h"
#include "base/DelayedWorkItem.h"
#include "core/Services/GettingStartedController.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vanto {

namespace {

// A hairline in the separator colour at 40 %.
QWidget *divider(Qt::Orientation orientation)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("divider"));
    line->setAttribute(Qt::WA_StyledBackground);
    // An alpha of 102 out of 255 gives the 40 %.
    line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 102);"));
    const int side = int(AdvancedClipboardLayout::dividerHeight);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(side);
    else
        line->setFixedWidth(side);
    return line;
}

// The inspector's column, tinted a little. Painted, not styled: a style sheet here would fix the
// palette and fonts of every view inside at their first showing, through later theme changes.
class InspectorPane : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(128, 128, 128, 4)); }
};

// Shared by the search area and the guidance card, so that their edges line up in both
// presentations.
int horizontalInset(bool isSimple)
{
    return isSimple ? 10 : 14;
}

} // namespace

QuickClipboardView::QuickClipboardView(ClipboardManager &clipboardManager, std::function<void()> onOpenSettings,
                                       Services services, QWidget *parent)
    : QWidget(parent)
    , m_manager(clipboardManager)
    , m_settings(clipboardManager.coordinator().settings())
    , m_navigation(clipboardManager.navigationState())
    , m_onOpenSettings(std::move(onOpenSettings))
    , m_services(std::move(services))
{
    // Comes before any child is built, since buildNotice() already draws symbols.
    ensurePanelSymbols();
    // Missing services get defaults here, so the rest of the class uses the scheduler and the beep
    // without testing them. The preferences, the panel and the factories may stay unset and are
    // tested where they are used.
    if (!m_services.scheduler)
        m_services.scheduler = &Scheduler::mainQueue();
    if (!m_services.beep)
        m_services.beep = [] { QApplication::beep(); };
    // A status of the view's own starts as granted, so without the service the accessibility
    // notice stays hidden.
    if (!m_services.pastePermission)
        m_ownPastePermission = std::make_unique<PastePermissionStatus>();
    m_pastePermission = m_services.pastePermission ? m_services.pastePermission : m_ownPastePermission.get();

    const bool isSimple = m_settings.clipboardPresentation() == ClipboardPresentation::simple;
    auto *mainColumn = new QVBoxLayout(this);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    m_contentRow = new QHBoxLayout;
    m_contentRow->setSpacing(0);
    mainColumn->addLayout(m_contentRow, 1);
    m_typeFilterDivider = divider(Qt::Horizontal);
    mainColumn->addWidget(m_typeFilterDivider);
    m_typeFilterBar = new SimpleTypeFilterBarView(
        m_manager,
        {ClipboardItemType::image, ClipboardItemType::link, ClipboardItemType::text, ClipboardItemType::color,
         ClipboardItemType::file});
    mainColumn->addWidget(m_typeFilterBar);

    auto *listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    // The stretch gives the list column all width that the divider and the inspector's fixed width
    // leave over.
    m_contentRow->addLayout(listColumn, 1);
    m_inspectorDivider = divider(Qt::Vertical);
    m_contentRow->addWidget(m_inspectorDivider);
    m_inspectorPane = new InspectorPane;
    m_inspectorPane->setObjectName(QStringLiteral("inspectorPane"));
    auto *pane = new QVBoxLayout(m_inspectorPane);
    pane->setContentsMargins(0, 0, 0, 0);
    m_contentRow->addWidget(m_inspectorPane);

    // The layout sits in a widget of its own because refreshPresentation() fixes the height of
    // that widget through parentWidget().
    auto *searchArea = new QWidget;
    m_searchArea = new QHBoxLayout(searchArea);
    m_searchBar = new QuickSearchBarView(m_manager, isSimple, m_onOpenSettings);
    m_searchArea->addWidget(m_searchBar);
    listColumn->addWidget(searchArea);

    buildNotice();
    listColumn->addWidget(m_notice);

    // Also a wrapper widget, so that refreshGettingStarted() can hide the card together with its
    // margins.
    auto *cardArea = new QWidget;
    m_cardArea = new QVBoxLayout(cardArea);
    listColumn->addWidget(cardArea);

    listColumn->addWidget(divider(Qt::Horizontal));
    m_listArea = new QStackedWidget;
    m_listView = new HistoryListView(m_manager);
    m_listView->setPreferences(m_services.preferences);
    // Without a panel the callback stays unset. The panel is captured as a plain pointer and must
    // outlive the list.
    if (HistoryPanelHandle *panel = m_services.panel) {
        m_listView->onShowActionsMenu = [panel](const ClipboardItem &item, const QRectF &rowFrame) {
            panel->showActionsMenu(item, rowFrame);
        };
    }
    m_listArea->addWidget(m_listView);
    ClipboardViewModel &viewModel = m_manager.viewModel();
    m_emptyState = new QuickEmptyStateView(viewModel.searchQuery(), viewModel.isFiltered(), m_settings, m_navigation,
                                           [this] { m_manager.viewModel().resetFilters(); });
    m_emptyState->setPreferences(m_services.preferences);
    m_listArea->addWidget(m_emptyState);
    listColumn->addWidget(m_listArea, 1);

    GettingStartedController &tips = m_settings.gettingStarted();
    connect(&m_manager, &ClipboardManager::quickClipboardRequestDeleteSelected, this,
            [this](const std::optional<ClipboardItem> &item) {
                // A request without an item means the selected one; when nothing is selected
                // either, it is dropped.
                if (const std::optional<ClipboardItem> target = item ? item : selectedItem())
                    handleDelete(*target);
            });
    // The question names its item, so it goes when the panel closes, as the other questions do.
    connect(&m_navigation, &AppNavigationState::sessionPresentationReset, this, [this] {
        // Once: a closed dialog would report its end again.
        if (QMessageBox *question = std::exchange(m_deleteConfirmation, nullptr))
            question->reject();
    });
    connect(&m_navigation, &AppNavigationState::modeChanged, this, &QuickClipboardView::modeChanged);
    connect(&m_navigation, &AppNavigationState::itemPreviewIDChanged, this, &QuickClipboardView::refreshGettingStarted);
    connect(&viewModel, &ClipboardViewModel::isModalPresentedChanged, this, &QuickClipboardView::refreshGettingStarted);
    connect(&tips, &GettingStartedController::currentTipChanged, this, &QuickClipboardView::refreshGettingStarted);
    connect(&m_settings, &AppSettings::changed, this, [this] {
        refreshPresentation();
        refreshNotice();
    });
    connect(m_pastePermission, &PastePermissionStatus::hasPermissionChanged, this, [this] {
        refreshNotice();
        if (m_gettingStartedCard)
            m_gettingStartedCard->pastePermissionDidChange();
    });
    // Remembers the generation whose items are on display. showEvent() compares it with the
    // current one to tell whether a reload is already under way.
    m_publishedReload = m_manager.coordinator().reloadGeneration();
    connect(&m_manager, &ClipboardManager::itemsChanged, this, [this] {
        // Recorded before the widgets are refreshed, so anything they trigger already sees this
        // list as the published one.
        m_publishedReload = m_manager.coordinator().reloadGeneration();
        refreshListArea();
        itemsReloaded();
    });
    connect(&viewModel, &ClipboardViewModel::selectedIndexChanged, this, &QuickClipboardView::refreshInspector);
    // Once navigating starts or ends, the deferral question has to be asked again, so this signal
    // runs the same decision as a selection change.
    connect(&m_manager, &ClipboardManager::isNavigatingHistoryChanged, this, &QuickClipboardView::refreshInspector);
    // The empty state's wording follows the search and the filters.
    connect(&viewModel, &ClipboardViewModel::searchQueryChanged, this, &QuickClipboardView::refreshListArea);
    connect(&viewModel, &ClipboardViewModel::selectedFilterTypeChanged, this, &QuickClipboardView::refreshListArea);
    connect(&viewModel, &ClipboardViewModel::selectedFilterAppChanged, this, &QuickClipboardView::refreshListArea);
    connect(&viewModel, &ClipboardViewModel::selectedFilterPinnedChanged, this, &QuickClipboardView::refreshListArea);
    connect(&viewModel, &ClipboardViewModel::selectedFilterHiddenChanged, this, &QuickClipboardView::refreshListArea);

    // No signal has fired yet, so the first state is set by hand. This call also builds the first
    // inspector through refreshInspector().
    refreshPresentation();
    refreshNotice();
    refreshGettingStarted();
    refreshListArea();
}

QuickClipboardView::~QuickClipboardView()
{
    // Stops pending work from outliving the view. The callbacks check a guarded pointer as well.
    if (m_searchFocusWork)
        m_searchFocusWork->cancel();
    if (m_inspectorRest)
        m_inspectorRest->cancel();
}

// Only builds the strip; whether it shows is decided in refreshNotice(). The widget has no parent
// until the constructor adds it to the list column.
void QuickClipboardView::buildNotice()
{
    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("accessibilityNotice"));
    m_notice->setAttribute(Qt::WA_StyledBackground);
    // The selector names the strip itself, so its label and buttons do not inherit the orange
    // background.
    m_notice->setStyleSheet(QStringLiteral("#accessibilityNotice { background: rgba(255, 149, 0, 31); }"));
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(SymbolImage::pixmap(SymbolName("exclamationmark.triangle.fill"), 13, QColor(255, 149, 0),
                                        devicePixelRatioF()));
    row->addWidget(icon);
    auto *text = new QLabel(L10n(QStringLiteral("panel.accessibility_notice"),
                                 QStringLiteral("Enable Accessibility to paste directly into other apps.")));
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPixelSize(12);
    text->setFont(font);
    row->addWidget(text, 1);
    m_noticeSettingsButton = new QPushButton(L10n(QStringLiteral("common.settings"), QStringLiteral("Settings")));
    m_noticeSettingsButton->setAutoDefault(false);
    // Neither button of the notice accepts the focus, so clicking one leaves the keyboard in the
    // search field.
    m_noticeSettingsButton->setFocusPolicy(Qt::NoFocus);
    QFont mini = m_noticeSettingsButton->font();
    mini.setPixelSize(10);
    m_noticeSettingsButton->setFont(mini);
    connect(m_noticeSettingsButton, &QPushButton::clicked, this,
            [this] { m_navigation.openAccessibilityPermissionSettings(); });
    row->addWidget(m_noticeSettingsButton);
    m_noticeDismissButton = new QToolButton;
    m_noticeDismissButton->setAutoRaise(true);
    m_noticeDismissButton->setFocusPolicy(Qt::NoFocus);
    m_noticeDismissButton->setIcon(QIcon(SymbolImage::pixmap(SymbolName("xmark"), 10,
                                                             palette().color(QPalette::PlaceholderText),
                                                             devicePixelRatioF())));
    m_noticeDismissButton->setStyleSheet(QStringLiteral("QToolButton { padding: 4px; border: none; }"));
    const QString dismiss = L10n(QStringLiteral("common.dismiss"), QStringLiteral("Dismiss"));
    m_noticeDismissButton->setAccessibleName(dismiss);
    corvoTooltip(m_noticeDismissButton, dismiss);
    connect(m_noticeDismissButton, &QToolButton::clicked, this, &QuickClipboardView::handleDismissAccessibilityNotice);
    row->addWidget(m_noticeDismissButton);
}

std::optional<ClipboardItem> QuickClipboardView::selectedItem() const
{
    const QList<ClipboardItem> &items = m_manager.items();
    const int index = m_manager.viewModel().selectedIndex();
    // Rows and index come from different objects and can disagree for a moment, because a new list
    // is published before the selection follows. An index out of range counts as no selection.
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items.at(index);
}

std::optional<GettingStartedTip> QuickClipboardView::highlightedTip() const
{
    // Suppresses only the highlighting: the card itself reads currentTip() directly and keeps its
    // tip during settings, a preview or a modal question.
    if (m_navigation.mode().isSettings() || m_navigation.hasPreview() || m_manager.viewModel().isModalPresented())
        return std::nullopt;
    return m_settings.gettingStarted().currentTip();
}

void QuickClipboardView::setSearchFocused(bool focused)
{
    m_isSearchFocused = focused;
    QLineEdit *field = m_searchBar->searchField();
    if (focused)
        field->setFocus(Qt::OtherFocusReason);
    else if (field->hasFocus())
        field->clearFocus();
}

void QuickClipboardView::handleDelete(const ClipboardItem &item)
{
    const bool isProtected = item.isPinned() || item.isHidden();
    // Pinned and hidden items follow their own setting and ignore the general one. With
    // confirmDeletePinnedItem off and confirmDeleteAnyItem on, a pinned item goes without a
    // question while an ordinary one is asked about.
    const bool asks = isProtected ? m_settings.confirmDeletePinnedItem() : m_settings.confirmDeleteAnyItem();
    if (!asks) {
        m_manager.coordinator().deleteItem(item.id());
        return;
    }
    // A newer request replaces a question still up.
    if (m_deleteConfirmation)
        m_deleteConfirmation->reject();
    // Must follow the rejection above: the old question's end callback resets the pending item and
    // the modal flag, and would wipe the new request if that were stored first.
    m_itemPendingDeletion = item;
    m_manager.viewModel().setModalPresented(true);
    // The alert reads the item through a callback and the deletion goes by id, so rows moving
    // while the question is up cannot redirect it to a neighbour.
    m_deleteConfirmation = DeleteConfirmationAlert::present(
        this, [this] { return m_itemPendingDeletion; },
        [this](const ClipboardItem &confirmed) { m_manager.coordinator().deleteItem(confirmed.id()); },
        [this] {
            // Undoes both settings made before presenting. A modal flag left on would keep the
            // guidance highlights suppressed.
            m_itemPendingDeletion.reset();
            m_manager.viewModel().setModalPresented(false);
        });
}

void QuickClipboardView::handleDismissAccessibilityNotice()
{
    // The notice fades while the list rises into its place; with reduced motion it goes at once.
    const bool reduceMotion = m_services.preferences && m_services.preferences->reduceMotion();
    // A hidden notice has nothing to animate, and an existing animation means a second click must
    // not start another one.
    if (m_notice->isVisible() && !reduceMotion && !m_noticeDismissal) {
        auto *fade = new LayerFadeEffect(m_notice);
        m_notice->setGraphicsEffect(fade);
        auto *animation = new QParallelAnimationGroup(m_notice);
        auto *opacity = new QPropertyAnimation(fade, "opacity");
        opacity->setStartValue(1.0);
        opacity->setEndValue(0.0);
        auto *height = new QPropertyAnimation(m_notice, "maximumHeight");
        // Both parts share duration and curve, so they stay in step: for a notice 40 pixels high,
        // half the time gives a maximum height of 20 and an opacity of 0.5.
        height->setStartValue(m_notice->height());
        height->setEndValue(0);
        for (QPropertyAnimation *part : {opacity, height}) {
            part->setDuration(noticeDismissalMs);
            part->setEasingCurve(QEasingCurve::InOutQuad);
            animation->addAnimation(part);
        }
        // By the time finished is emitted the animation no longer counts as running, so
        // refreshNotice() goes on to hide the strip and remove the effect and the height limit.
        connect(animation, &QAbstractAnimation::finished, this, &QuickClipboardView::refreshNotice);
        m_noticeDismissal = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Set after the animation has started: a settings change runs refreshNotice(), which leaves a
    // running fold alone but would hide the notice at once if none were running. That immediate
    // hiding is the path for reduced motion.
    m_settings.setHasDismissedAccessibilityBanner(true);
}

QAbstractAnimation *QuickClipboardView::noticeDismissal() const
{
    // An animation that has stopped but is not yet deleted counts as none.
    return m_noticeDismissal && m_noticeDismissal->state() == QAbstractAnimation::Running ? m_noticeDismissal.data()
                                                                                          : nullptr;
}

// Paste, copy, pin, hide and delete look up the selection when they are invoked, not when the
// inspector is built. They hold a guarded pointer because an inspector or a pending copy can call
// back after this view is gone.
ItemInspectorCallbacks QuickClipboardView::inspectorCallbacks()
{
    const QPointer<QuickClipboardView> self(this);
    // Brings the panel back before the outcome is told, on the main queue.
    const auto backToPanel = [self](std::function<void()> then) {
        MainQueue::async([self, then = std::move(then)] {
            // If the view is gone by now, the outcome is dropped and the continuation does not
            // run.
            if (!self)
                return;
            if (self->m_services.panel)
                self->m_services.panel->makeKeyAndOrderFront();
            then();
        });
    };
    ItemInspectorCallbacks callbacks;
    callbacks.onPaste = [self] {
        const std::optional<ClipboardItem> item = self ? self->selectedItem() : std::nullopt;
        // The row is searched by id in the coordinator's own list, because selectItem() takes a
        // row. An item no longer listed there is not pasted.
        ClipboardManager *manager = item ? self->m_manager.coordinator().manager() : nullptr;
        if (!manager)
            return;
        const QList<ClipboardItem> &items = manager->items();
        for (int row = 0; row < items.size(); ++row) {
            if (items.at(row).id() == item->id()) {
                self->m_manager.coordinator().selectItem(row, false);
                return;
            }
        }
    };
    callbacks.onCopy = [self, backToPanel](std::function<void(bool)> completion) {
        const std::optional<ClipboardItem> item = self ? self->selectedItem() : std::nullopt;
        if (!item) {
            // With nothing selected the caller hears the failure immediately, without the detour
            // through the main queue.
            completion(false);
            return;
        }
        self->m_manager.copyToPasteboard(*item, false, [backToPanel, completion](bool copied) {
            backToPanel([completion, copied] { completion(copied); });
        });
    };
    callbacks.onTogglePin = [self] {
        if (const std::optional<ClipboardItem> item = self ? self->selectedItem() : std::nullopt)
            self->m_manager.coordinator().togglePin(item->id());
    };
    callbacks.onToggleHidden = [self, backToPanel] {
        const std::optional<ClipboardItem> item = self ? self->selectedItem() : std::nullopt;
        if (!item)
            return;
        self->m_manager.toggleHidden(item->id(), [self, backToPanel](const ClipboardManager::HiddenStateResult &result) {
            // The result is reduced to a flag here because the reference may not last until the
            // queued call. The panel comes back on success too; only a failure beeps.
            const bool failed = !result.hasValue();
            backToPanel([self, failed] {
                // Uses self unchecked, because backToPanel() tested it directly before calling
                // this.
                if (failed)
                    self->m_services.beep();
            });
        });
    };
    // A note belongs to the item the inspector was built for, wherever the selection went since.
    const std::optional<ClipboardItem> builtFor = selectedItem();
    // Without a selection at building time there is no id, and notes reported later are ignored.
    callbacks.onUpdateNotes = [self, id = builtFor ? std::optional<QUuid>(builtFor->id()) : std::nullopt](
                                  const QString &notes) {
        if (self && id)
            self->m_manager.updateNotes(*id, notes);
    };
    callbacks.onDelete = [self] {
        // Goes through handleDelete(), so the inspector's button obeys the same confirmation
        // settings as the other requests.
        if (const std::optional<ClipboardItem> item = self ? self->selectedItem() : std::nullopt)
            self->handleDelete(*item);
    };
    return callbacks;
}

double QuickClipboardView::inspectorWidth() const
{
    return AdvancedClipboardLayout::inspectorWidth(m_settings.fontScaleOffset());
}

void QuickClipboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The panel's opening has just started a reload, before its window shows: a second one
    // would only cancel it and read the history again.
    const QWindow *shown = window()->windowHandle();
    const bool windowOpening = !shown || !shown->isVisible();
    // Suppose generation 7 is on display and the opening has started a reload that makes it 8: 8
    // differs from 7, so nothing is started here. If it is still 7, no reload is on its way and
    // one is needed. A view shown again inside a window already visible reloads in either case.
    if (!windowOpening || m_manager.coordinator().reloadGeneration() == m_publishedReload)
        m_manager.coordinator().reloadItems();
    // The permission may have changed while the view was hidden, so it is read again at each
    // showing.
    m_pastePermission->refresh();
    if (!m_navigation.mode().isSettings())
        setSearchFocused(true);
}

bool QuickClipboardView::event(QEvent *event)
{
    // The keyboard back, after a dialog or the preview window closed: typing goes to the search
    // field as after an opening, not to a button that kept the focus. A field that takes typing
    // keeps it.
    if (event->type() == QEvent::WindowActivate && isVisible() && !m_navigation.mode().isSettings()) {
        // Accepting input methods serves as the mark of a widget that takes typing. The event
        // still goes on to QWidget afterwards.
        const QWidget *focus = window()->focusWidget();
        if (!focus || !focus->testAttribute(Qt::WA_InputMethodEnabled))
            setSearchFocused(true);
    }
    return QWidget::event(event);
}

void QuickClipboardView::paintEvent(QPaintEvent *)
{
    const bool dark = m_settings.isEffectiveDark();
    QPainter painter(this);
    painter.fillRect(rect(), DesignTokens::hudBackground().resolved(dark));
    QColor tint = DesignTokens::hudAccent().resolved(dark);
    // Scales the accent's own alpha instead of replacing it: an opaque accent is laid on at 0.03,
    // a half transparent one at 0.015.
    tint.setAlphaF(tint.alphaF() * 0.03f);
    painter.fillRect(rect(), tint);
}

void QuickClipboardView::refreshNotice()
{
    // Both conditions are needed: the permission is missing and the notice has not been dismissed.
    const bool shown = !m_pastePermission->hasPermission() && !m_settings.hasDismissedAccessibilityBanner();
    if (QAbstractAnimation *dismissal = noticeDismissal()) {
        // Still folding away: it hides when done, unless it is wanted back meanwhile.
        if (!shown)
            return;
        // Stopping midway does not emit finished, so this method is not entered a second time from
        // here.
        dismissal->stop();
    }
    // Takes back what the dismissal left behind. Otherwise a notice shown again would be
    // transparent and have no height.
    m_notice->setGraphicsEffect(nullptr);
    m_notice->setMaximumHeight(QWIDGETSIZE_MAX);
    m_notice->setVisible(shown);
}

// Creates, updates or removes the guidance card according to the current tip, then passes the
// highlight on to the search bar, the list and the filter bar. Safe to call repeatedly, since it
// works from the current state and not from the signal that led here.
void QuickClipboardView::refreshGettingStarted()
{
    const std::optional<GettingStartedTip> tip = m_settings.gettingStarted().currentTip();
    if (!tip) {
        // Deleted later: the last tip ends from inside the card's own buttons.
        if (m_gettingStartedCard) {
            m_gettingStartedCard->hide();
            m_gettingStartedCard->deleteLater();
            m_gettingStartedCard = nullptr;
        }
    } else if (m_gettingStartedCard) {
        // The same card takes the next tip, so its own buttons can advance it without destroying
        // the widget they belong to.
        m_gettingStartedCard->setTip(*tip);
    } else {
        GettingStartedController &tips = m_settings.gettingStarted();
        ClipboardGettingStartedView::Actions actions;
        // The actions refer to the controller inside the settings, which must therefore outlive
        // the card. Each change comes back through currentTipChanged.
        actions.onAdvance = [&tips] { tips.advance(); };
        actions.onPrevious = [&tips] { tips.retreat(); };
        actions.onDismiss = [&tips] { tips.dismiss(); };
        // The permission is passed as a question, not a value, so the card gets the present answer
        // whenever it asks. Without a menu bar image it receives a null image.
        m_gettingStartedCard = new ClipboardGettingStartedView(
            *tip, m_settings, [this] { return m_pastePermission->hasPermission(); },
            m_services.menuBarImage ? m_services.menuBarImage : std::function<QImage()>([] { return QImage(); }),
            actions);
        m_cardArea->addWidget(m_gettingStartedCard);
    }
    // Without a card its padding goes too: the list takes the room.
    m_cardArea->parentWidget()->setVisible(m_gettingStartedCard != nullptr);
    const std::optional<GettingStartedTip> highlighted = highlightedTip();
    m_searchBar->setHighlightedTip(highlighted);
    m_listView->setHighlightedTip(highlighted);
    // An empty optional compares unequal to a tip, so the bar loses its highlight when nothing is
    // to be highlighted.
    m_typeFilterBar->setGuidanceHighlighted(highlighted == GettingStartedTip::filters);
}

// Applies the presentation and the font scale to the fixed parts, then lets refreshInspector()
// decide on the pane. It runs on every settings change, so it must be cheap when nothing relevant
// changed.
void QuickClipboardView::refreshPresentation()
{
    const bool isSimple = m_settings.clipboardPresentation() == ClipboardPresentation::simple;
    const double offset = m_settings.fontScaleOffset();
    const int inset = horizontalInset(isSimple);
    m_searchArea->setContentsMargins(inset, 0, inset, 0);
    m_searchArea->parentWidget()->setFixedHeight(int(std::lround(AdvancedClipboardLayout::searchAreaHeight(offset))));
    m_searchBar->setSimple(isSimple);
    m_cardArea->setContentsMargins(inset, 0, inset, 8);
    m_typeFilterDivider->setVisible(isSimple);
    m_typeFilterBar->setVisible(isSimple);
    m_inspectorDivider->setVisible(!isSimple);
    refreshInspector();
    update();
}

void QuickClipboardView::refreshListArea()
{
    const ClipboardViewModel &viewModel = m_manager.viewModel();
    // The wording is updated even while the list is showing, so it is already right when the last
    // row disappears.
    m_emptyState->setState(viewModel.searchQuery(), viewModel.isFiltered());
    m_listArea->setCurrentWidget(m_manager.items().isEmpty() ? m_emptyState : static_cast<QWidget *>(m_listView));
}

// Decides between keeping, updating, postponing and rebuilding the inspector. Selection changes,
// navigation changes, settings changes and some reloads lead here, so the common case of an
// unchanged id has to leave the inspector standing.
void QuickClipboardView::refreshInspector()
{
    const bool isSimple = m_settings.clipboardPresentation() == ClipboardPresentation::simple;
    m_inspectorPane->setVisible(!isSimple);
    if (isSimple) {
        // The simple presentation has no inspector; passing no item discards the present one.
        rebuildInspector(std::nullopt);
        return;
    }
    m_inspectorPane->setFixedWidth(int(std::lround(inspectorWidth())));
    const std::optional<ClipboardItem> item = selectedItem();
    const std::optional<QUuid> id = item ? std::optional<QUuid>(item->id()) : std::nullopt;
    // Whatever was postponed is out of date now. Since each selection step comes through here, the
    // waiting time starts again with each one.
    if (m_inspectorRest) {
        m_inspectorRest->cancel();
        m_inspectorRest.reset();
    }
    // Two empty ids match as well, so an inspector built for no selection is kept while nothing is
    // selected.
    if (m_inspector && m_inspectorItemID == id) {
        if (item)
            handInspectorItem(*item);
        return;
    }
    // Building an inspector for every row the held key passes would stall the list.
    if (m_inspector && m_manager.shouldDeferHistoryPreview()) {
        // When a held key passes rows 3, 4 and 5, each step cancels the wait of the one before.
        // The callback reads the selection itself when it fires, so only the row rested on is
        // built.
        m_inspectorRest = m_services.scheduler->schedule(std::chrono::milliseconds(inspectorRestMs),
                                                         [self = QPointer<QuickClipboardView>(this)] {
                                                             if (!self)
                                                                 return;
                                                             self->m_inspectorRest.reset();
                                                             // The presentation may have become simple during the
                                                             // wait, and that path through refreshInspector()
                                                             // returns before cancelling the work.
                                                             if (self->m_settings.clipboardPresentation()
                                                                 != ClipboardPresentation::simple)
                                                                 self->rebuildInspector(self->selectedItem());
                                                         });
        return;
    }
    rebuildInspector(item);
}

void QuickClipboardView::itemsReloaded()
{
    // The list is published before the selection moves back to its item: while the inspected
    // item is still listed, the following selection change decides.
    if (m_inspector && m_inspectorItemID) {
        // Say item A is inspected at row 0 and a reload puts B above it. Row 0 then means B until
        // the selection moves, and refreshInspector() would build an inspector for B and soon
        // another for A. Searching by id finds A at row 1 and updates it in place.
        for (const ClipboardItem &listed : m_manager.items()) {
            if (listed.id() == *m_inspectorItemID) {
                handInspectorItem(listed);
                return;
            }
        }
    }
    // Reached when the inspected item is gone from the list, or when there is no inspector or it
    // shows no item.
    refreshInspector();
}

void QuickClipboardView::handInspectorItem(const ClipboardItem &item)
{
    // An unchanged item is not handed over, so a reload that altered nothing does not disturb the
    // inspector's controls.
    if (m_inspectorItem == item)
        return;
    m_inspectorItem = item;
    if (auto *live = dynamic_cast<ItemInspectorUpdating *>(m_inspector))
        live->updateItem(item);
}

void QuickClipboardView::rebuildInspector(const std::optional<ClipboardItem> &item)
{
    const bool isSimple = m_settings.clipboardPresentation() == ClipboardPresentation::simple;
    // Deleted later: the rebuild may start inside one of the inspector's own controls.
    if (m_inspector) {
        m_inspector->hide();
        m_inspector->deleteLater();
        m_inspector = nullptr;
    }
    // Cleared before the early return, so that leaving the simple presentation starts with no
    // remembered item and builds anew.
    m_inspectorItemID.reset();
    m_inspectorItem.reset();
    if (isSimple)
        return;
    if (m_services.makeInspector) {
        // inspectorCallbacks() reads the selection itself to tie notes to an item. Callers that
        // get this far pass selectedItem(), so both refer to the same one; a caller passing
        // another item would send notes to the wrong place.
        m_inspector = m_services.makeInspector(item, m_manager.store(), inspectorCallbacks(), m_manager,
                                               m_inspectorPane);
    } else {
        // Even without a factory there has to be a widget, because a null m_inspector would make
        // each refresh count as a first build.
        m_inspector = new QWidget(m_inspectorPane);
        m_inspector->setObjectName(QStringLiteral("inspectorStandIn"));
    }
    m_inspectorItemID = item ? std::optional<QUuid>(item->id()) : std::nullopt;
    m_inspectorItem = item;
    m_inspectorPane->layout()->addWidget(m_inspector);
}

// Takes the focus from the search field when the settings open and gives it back a little after
// they close.
void QuickClipboardView::modeChanged()
{
    if (m_navigation.mode().isSettings()) {
        setSearchFocused(false);
        return;
    }
    // Only while the list is still shown: a field focused in a hidden view would take the keys.
    m_searchFocusWork = m_services.scheduler->schedule(std::chrono::milliseconds(searchFocusDelayMs),
                                                       [self = QPointer<QuickClipboardView>(this)] {
                                                           // The mode is tested again because the settings may
                                                           // have been reopened during the delay.
                                                           if (self && !self->m_navigation.mode().isSettings()
                                                               && self->isVisible())
                                                               self->setSearchFocused(true);
                                                       });
}

} // namespace vanto
