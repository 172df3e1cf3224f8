#include "app/Views/RootContainerView.h"

#include "app/Views/HistoryPanelHandle.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/HistoryNotice.h"
#include "app/Models/LocalizationManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/Components/LayerFadeEffect.h"
#include "app/Views/Components/QuickFooterBarView.h"
#include "app/Views/Components/VantoTooltipHost.h"
#include "app/Views/Components/WindowTitleBarView.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/PanelSymbols.h"
#include "core/Services/CaptureToastCenter.h"
#include "core/Services/GettingStartedController.h"
#include "base/Scheduler.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/ViewAppearance.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vanto {

namespace {

constexpr double cardCornerRadius = 12;
constexpr int toastTopPadding = 54;
constexpr int toastSidePadding = 24;

// The card's outline, laid over everything inside the card so that the content reaches the
// card's edges: the panel's heights count no border.
class CardOutline : public QWidget {
public:
    explicit CardOutline(AppSettings &settings, QWidget *card)
        : QWidget(card)
        , m_settings(settings)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardCornerRadius, cardCornerRadius);
        painter.setPen(QPen(DesignTokens::hudBorder().resolved(m_settings.isEffectiveDark()), 1, Qt::SolidLine,
                            Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(shape);
    }

private:
    AppSettings &m_settings;
};

// The card's fill and outline. The card fills the panel, whose window cuts the rounded corners
// of everything in it: a shape of this widget's own would step from desktop to card at once.
class CardView : public QWidget {
public:
    explicit CardView(AppSettings &settings)
        : m_settings(settings)
        , m_outline(new CardOutline(settings, this))
    {
    }

    // Keeps the outline above the card's content; once the content is built and at each resize.
    void raiseOutline()
    {
        m_outline->setGeometry(rect());
        m_outline->raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = m_settings.isEffectiveDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardCornerRadius, cardCornerRadius);
        painter.fillPath(shape, dark ? DesignSystem::backgroundDark() : DesignSystem::backgroundLight());
    }
    void resizeEvent(QResizeEvent *) override { raiseOutline(); }

private:
    AppSettings &m_settings;
    CardOutline *m_outline;
};

// The toast's capsule: surface, outline and a soft shadow below.
class ToastCapsule : public QWidget {
public:
    static constexpr int shadowMargin = 12;
    explicit ToastCapsule(AppSettings &settings)
        : m_settings(settings)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = m_settings.isEffectiveDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(shadowMargin, shadowMargin - 4, -shadowMargin, -shadowMargin - 4);
        for (int step = shadowMargin; step > 0; step -= 2) {
            QPainterPath path;
            path.addRoundedRect(box.adjusted(-step / 2.0, -step / 2.0 + 4, step / 2.0, step / 2.0 + 4), 9 + step / 2.0,
                                9 + step / 2.0);
            painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.16 * 2.0 / shadowMargin * (1.0 - double(step) / shadowMargin)));
        }
        QPainterPath capsule;
        capsule.addRoundedRect(box, 9, 9);
        painter.fillPath(capsule, DesignTokens::hudSurface().resolved(dark));
        painter.setPen(QPen(DesignTokens::hudBorder().resolved(dark), 1));
        painter.drawPath(capsule);
    }

private:
    AppSettings &m_settings;
};

QWidget *hairline()
{
    auto *line = new QWidget;
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 102);"));
    line->setFixedHeight(int(AdvancedClipboardLayout::dividerHeight));
    return line;
}

QFont sized(const QFont &base, double size, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

} // namespace

RootContainerView::RootContainerView()
    : RootContainerView(Services())
{
}

RootContainerView::RootContainerView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_settings(services.settings ? *services.settings : AppSettings::shared())
    , m_navigation(services.navigation ? *services.navigation : AppNavigationState::shared())
    , m_manager(services.manager ? *services.manager : ClipboardManager::shared())
    , m_historyAccess(services.historyAccess ? *services.historyAccess : ClipboardHistoryAccessController::shared())
    , m_toasts(services.toasts ? *services.toasts : CaptureToastCenter::shared())
    , m_panel(services.panel)
    , m_makeSettingsContainer(std::move(services.makeSettingsContainer))
    , m_scheduler(services.scheduler ? *services.scheduler : Scheduler::mainQueue())
    , m_preferences(services.preferences)
{
    ensurePanelSymbols();
    buildCard();
    if (!services.clipboardView.panel)
        services.clipboardView.panel = m_panel;
    if (!services.clipboardView.scheduler)
        services.clipboardView.scheduler = &m_scheduler;
    if (!services.clipboardView.preferences)
        services.clipboardView.preferences = m_preferences;
    m_clipboardView = new QuickClipboardView(m_manager, {}, std::move(services.clipboardView));
    static_cast<QGridLayout *>(m_contentArea->layout())->addWidget(m_clipboardView, 0, 0);
    buildToast();
    m_tooltipHost = new VantoTooltipHost(m_settings, this);

    // Each opening and closing announces these, mostly unchanged.
    connect(&m_historyAccess, &ClipboardHistoryAccessController::isSessionAuthorizedChanged, this,
            &RootContainerView::refreshOnChange);
    connect(&m_navigation, &AppNavigationState::modeChanged, this, &RootContainerView::refreshOnChange);
    connect(&m_navigation, &AppNavigationState::itemPreviewIDChanged, this, &RootContainerView::refreshOnChange);
    connect(&m_navigation, &AppNavigationState::isShowingClearAllConfirmationChanged, this,
            &RootContainerView::refreshOnChange);
    connect(&m_navigation, &AppNavigationState::isShowingPastePermissionAlertChanged, this,
            &RootContainerView::refreshAlert);
    connect(&m_manager.viewModel(), &ClipboardViewModel::isModalPresentedChanged, this,
            &RootContainerView::refreshOnChange);
    connect(&m_settings, &AppSettings::changed, this, &RootContainerView::refresh);
    connect(&m_settings.gettingStarted(), &GettingStartedController::currentTipChanged, this,
            &RootContainerView::refresh);
    connect(&m_manager, &ClipboardManager::historyNoticeChanged, this, &RootContainerView::refreshBanner);
    connect(&m_toasts, &CaptureToastCenter::messageChanged, this, &RootContainerView::refreshToast);
    // An open preview whose item went, or was locked again, closes.
    connect(&m_manager.hiddenItemSecurityManager(), &HiddenItemSecurityManager::hiddenItemSessionChanged, this, [this] {
        m_navigation.validateFullImageAccess([this](const QUuid &id) { return m_manager.store().item(id); });
    });

    refresh();
    refreshBanner();
    refreshToast();
    refreshAlert();
}

RootContainerView::~RootContainerView()
{
    if (m_alert)
        m_alert->disconnect(this);
}

void RootContainerView::buildCard()
{
    auto *card = new CardView(m_settings);
    m_card = card;
    m_card->setParent(this);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new WindowTitleBarView(
        title,
        [this] {
            if (m_panel)
                m_panel->closePanel(false);
        },
        true, m_settings, m_navigation);
    column->addWidget(m_titleBar);
    column->addWidget(hairline());

    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("historyNoticeBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(14, 8, 14, 8);
    banner->setSpacing(8);
    m_bannerIcon = new QLabel;
    banner->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    m_bannerText = new QLabel;
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    m_contentArea = new QWidget;
    auto *content = new QGridLayout(m_contentArea);
    content->setContentsMargins(0, 0, 0, 0);
    m_contentArea->installEventFilter(this);
    column->addWidget(m_contentArea, 1);
    column->addWidget(hairline());
    m_footer = new QuickFooterBarView(m_settings, m_manager, true);
    column->addWidget(m_footer);
    card->raiseOutline();
}

void RootContainerView::buildToast()
{
    m_toast = new QWidget(this);
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(m_toast);
    column->setContentsMargins(toastSidePadding - ToastCapsule::shadowMargin, toastTopPadding - ToastCapsule::shadowMargin,
                               toastSidePadding - ToastCapsule::shadowMargin, 0);
    m_toastCapsule = new ToastCapsule(m_settings);
    auto *capsule = new QHBoxLayout(m_toastCapsule);
    capsule->setContentsMargins(14 + ToastCapsule::shadowMargin, 10 + ToastCapsule::shadowMargin - 4,
                                14 + ToastCapsule::shadowMargin, 10 + ToastCapsule::shadowMargin + 4);
    capsule->setSpacing(8);
    m_toastIcon = new QLabel;
    capsule->addWidget(m_toastIcon, 0, Qt::AlignVCenter);
    m_toastText = new QLabel;
    m_toastText->setWordWrap(true);
    capsule->addWidget(m_toastText, 1);
    column->addWidget(m_toastCapsule, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

bool RootContainerView::isAuthorized() const
{
    return m_historyAccess.isSessionAuthorized();
}

bool RootContainerView::isClipboardMode() const
{
    return !m_navigation.mode().isSettings();
}

bool RootContainerView::highlightsSettings() const
{
    return m_settings.gettingStarted().currentTip() == GettingStartedTip::settings && isClipboardMode()
        && !m_manager.viewModel().isModalPresented() && !m_navigation.hasPreview();
}

bool RootContainerView::highlightsPresentation() const
{
    return m_settings.gettingStarted().currentTip() == GettingStartedTip::preview && isClipboardMode()
        && !m_manager.viewModel().isModalPresented() && !m_navigation.hasPreview();
}

RootContainerView::RefreshInputs RootContainerView::refreshInputs() const
{
    return {isAuthorized(), m_navigation.mode(), m_navigation.isShowingClearAllConfirmation(),
            m_manager.viewModel().isModalPresented(), m_navigation.hasPreview()};
}

void RootContainerView::refreshOnChange()
{
    const RefreshInputs now = refreshInputs();
    if (m_refreshed == now)
        return;
    RefreshInputs sameAccess = now;
    sameAccess.authorized = m_refreshed ? m_refreshed->authorized : now.authorized;
    if (m_refreshed == sameAccess) {
        m_refreshed = now;
        refreshAccess();
        return;
    }
    refresh();
}

void RootContainerView::refreshAccess()
{
    const bool authorized = isAuthorized();
    TooltipHost::setScopeEnabled(this, authorized && !m_navigation.isShowingClearAllConfirmation());
    m_card->setVisible(authorized);
    refreshOverlay();
    refreshToast();
    update();
}

void RootContainerView::refresh()
{
    ++m_fullRefreshes;
    m_refreshed = refreshInputs();
    const bool authorized = isAuthorized();
    ViewAppearance::set(this, m_settings.isEffectiveDark());
    if (m_panel)
        setFixedWidth(m_panel->currentContentSize(m_settings, m_navigation.mode()).width());
    m_tooltipHost->apply();
    TooltipHost::setScopeEnabled(this, authorized && !m_navigation.isShowingClearAllConfirmation());
    TooltipHost::setScopeEnabled(m_card, !m_manager.viewModel().isModalPresented());
    m_card->setVisible(authorized);
    refreshMode();
    m_titleBar->setHighlightsSettings(highlightsSettings());
    m_footer->setHighlightsPresentation(highlightsPresentation());
    refreshOverlay();
    refreshToast();
    update();
}

void RootContainerView::refreshMode()
{
    const bool clipboard = isClipboardMode();
    m_titleBar->setShowsClipboardControls(clipboard);
    m_footer->setShowsClipboardControls(clipboard);
    // The clipboard view stays in place, unseen and deaf to the mouse, so that its state survives.
    m_clipboardView->setAttribute(Qt::WA_TransparentForMouseEvents, !clipboard);
    TooltipHost::setScopeEnabled(m_clipboardView, clipboard);
    if (clipboard) {
        // Deleted later: the settings may be leaving from inside one of their own buttons.
        if (QWidget *leaving = m_settingsContainer) {
            m_settingsContainer = nullptr;
            if (reduceMotion()) {
                leaving->hide();
                leaving->deleteLater();
            } else {
                moveSettings(leaving, false);
            }
        }
    } else if (!m_settingsContainer) {
        m_settingsContainer = m_makeSettingsContainer ? m_makeSettingsContainer(m_manager.settings(), m_contentArea)
                                                      : new QWidget(m_contentArea);
        if (!m_makeSettingsContainer) {
            m_settingsContainer->setObjectName(QStringLiteral("settingsStandIn"));
            m_settingsContainer->setAttribute(Qt::WA_StyledBackground);
            m_settingsContainer->setStyleSheet(
                QStringLiteral("#settingsStandIn { background: %1; }")
                    .arg(DesignTokens::hudBackground().resolved(m_settings.isEffectiveDark()).name(QColor::HexArgb)));
        }
        // Outside the content's layout, which would put it back in place in mid-move.
        m_settingsContainer->setParent(m_contentArea);
        m_settingsContainer->setGeometry(m_contentArea->rect());
        m_settingsContainer->show();
        m_settingsContainer->raise();
        if (!reduceMotion())
            moveSettings(m_settingsContainer, true);
    }
    // The list fades with the settings screen while it moves (moveSettings); otherwise, and under
    // reduced motion, it stands where the mode puts it.
    if (!settingsTransition()) {
        if (clipboard) {
            m_clipboardView->setGraphicsEffect(nullptr);
        } else if (!m_clipboardView->graphicsEffect()) {
            auto *invisible = new LayerFadeEffect;
            invisible->setOpacity(0);
            m_clipboardView->setGraphicsEffect(invisible);
        }
    }
}

void RootContainerView::moveSettings(QWidget *settings, bool entering)
{
    // A move under way ends where it was going, so a screen on its way out is still dropped.
    if (m_settingsAnimation)
        m_settingsAnimation->setCurrentTime(m_settingsAnimation->totalDuration());
    auto *fade = new LayerFadeEffect(settings);
    settings->setGraphicsEffect(fade);
    // The list fades the other way, from wherever it stands.
    auto *listFade = qobject_cast<QGraphicsOpacityEffect *>(m_clipboardView->graphicsEffect());
    if (!listFade) {
        listFade = new LayerFadeEffect;
        listFade->setOpacity(entering ? 1.0 : 0.0);
        m_clipboardView->setGraphicsEffect(listFade);
    }
    // A screen on its way out takes no more clicks: they belong to the list again.
    settings->setAttribute(Qt::WA_TransparentForMouseEvents, !entering);
    const QPoint trailing(m_contentArea->width(), 0);
    auto *animation = new QParallelAnimationGroup(settings);
    auto *opacity = new QPropertyAnimation(fade, "opacity");
    opacity->setStartValue(entering ? 0.0 : 1.0);
    opacity->setEndValue(entering ? 1.0 : 0.0);
    auto *position = new QPropertyAnimation(settings, "pos");
    position->setStartValue(entering ? trailing : settings->pos());
    position->setEndValue(entering ? QPoint(0, 0) : trailing);
    auto *listOpacity = new QPropertyAnimation(listFade, "opacity");
    listOpacity->setStartValue(listFade->opacity());
    listOpacity->setEndValue(entering ? 0.0 : 1.0);
    for (QPropertyAnimation *part : {opacity, position, listOpacity}) {
        part->setDuration(settingsTransitionMs);
        part->setEasingCurve(QEasingCurve::InOutQuad);
        animation->addAnimation(part);
    }
    connect(animation, &QAbstractAnimation::finished, settings, [settings, entering] {
        if (entering)
            settings->setGraphicsEffect(nullptr);
        else
            settings->deleteLater();
    });
    connect(animation, &QAbstractAnimation::finished, m_clipboardView, [list = m_clipboardView, entering] {
        if (!entering)
            list->setGraphicsEffect(nullptr);
    });
    m_settingsAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QRect RootContainerView::scaledAboutCentre(const QRect &rect, double scale)
{
    const QSizeF size = QSizeF(rect.size()) * scale;
    const QPointF centre = QRectF(rect).center();
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height())
        .toRect();
}

QAbstractAnimation *RootContainerView::running(const QPointer<QAbstractAnimation> &animation)
{
    return animation && animation->state() == QAbstractAnimation::Running ? animation.data() : nullptr;
}

bool RootContainerView::reduceMotion() const
{
    return m_preferences && m_preferences->reduceMotion();
}

bool RootContainerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contentArea && event->type() == QEvent::Resize && m_settingsContainer)
        m_settingsContainer->resize(m_contentArea->size());
    return QWidget::eventFilter(watched, event);
}

void RootContainerView::refreshBanner()
{
    const std::optional<HistoryNotice> notice = m_manager.historyNotice();
    m_banner->setVisible(notice.has_value());
    if (!notice)
        return;
    const bool dark = m_settings.isEffectiveDark();
    const QColor destructive = DesignTokens::hudDestructive().resolved(dark);
    m_banner->setStyleSheet(QStringLiteral("#historyNoticeBanner { background: rgba(%1, %2, %3, 26); }")
                                .arg(destructive.red())
                                .arg(destructive.green())
                                .arg(destructive.blue()));
    m_bannerIcon->setPixmap(
        SymbolImage::pixmap(SymbolName("exclamationmark.triangle.fill"), 13, destructive, devicePixelRatioF()));
    m_bannerText->setFont(sized(font(), 12 + m_settings.fontScaleOffset(), QFont::Normal));
    m_bannerText->setText(message(*notice));
    m_banner->setAccessibleName(m_bannerText->text());
}

RootContainerView::ToastTransition RootContainerView::toastTransition(bool reduceMotion)
{
    if (reduceMotion)
        return {120, QEasingCurve(QEasingCurve::InOutQuad), false};
    return {180, QEasingCurve(QEasingCurve::OutQuad), true};
}

void RootContainerView::refreshToast()
{
    const std::optional<QString> text = m_toasts.message();
    const bool wanted = isAuthorized() && text.has_value();
    if (!isAuthorized()) {
        if (m_toastAnimation)
            m_toastAnimation->stop();
        m_toast->hide();
    } else if (wanted != m_toastShown) {
        animateToast(wanted);
    }
    m_toastShown = wanted;
    if (!text)
        return;
    const bool dark = m_settings.isEffectiveDark();
    m_toastIcon->setPixmap(SymbolImage::pixmap(SymbolName("info.circle.fill"), 13,
                                               DesignTokens::hudAccent().resolved(dark), devicePixelRatioF()));
    m_toastText->setFont(sized(font(), 12 + m_settings.fontScaleOffset(), QFont::Medium));
    QPalette palette = m_toastText->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::hudPrimaryText().resolved(dark));
    m_toastText->setPalette(palette);
    m_toastText->setText(*text);
    m_toastCapsule->setAccessibleName(*text);
}

void RootContainerView::animateToast(bool appearing)
{
    if (m_toastAnimation)
        m_toastAnimation->stop();
    const ToastTransition transition = toastTransition(reduceMotion());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_toastCapsule->graphicsEffect());
    if (!fade) {
        fade = new LayerFadeEffect(m_toastCapsule);
        fade->setOpacity(0);
        m_toastCapsule->setGraphicsEffect(fade);
    }
    // A slide runs over the toast's top padding, from above the card's edge and back there.
    const QPoint hiddenPosition(0, transition.slides ? -toastTopPadding : 0);
    if (appearing && !m_toast->isVisible())
        m_toast->move(hiddenPosition);
    m_toast->show();
    layoutLayers();

    auto *animation = new QParallelAnimationGroup(this);
    auto *opacity = new QPropertyAnimation(fade, "opacity");
    opacity->setEndValue(appearing ? 1.0 : 0.0);
    auto *position = new QPropertyAnimation(m_toast, "pos");
    position->setEndValue(appearing ? QPoint(0, 0) : hiddenPosition);
    for (QPropertyAnimation *part : {opacity, position}) {
        part->setDuration(transition.durationMs);
        part->setEasingCurve(transition.curve);
        animation->addAnimation(part);
    }
    connect(animation, &QAbstractAnimation::finished, m_toast, [toast = m_toast, appearing] {
        if (!appearing)
            toast->hide();
    });
    m_toastAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootContainerView::refreshOverlay()
{
    const bool shown = isAuthorized() && m_navigation.isShowingClearAllConfirmation();
    if (!shown) {
        if (!m_overlay)
            return;
        ClearAllConfirmationOverlay *leaving = m_overlay;
        m_overlay = nullptr;
        const bool answered = std::exchange(m_overlayAnswered, false);
        // An answer fades the overlay out; any other end, and reduced motion, remove it at once.
        // Deleted later: the overlay may be inside its own button's click.
        if (!answered || reduceMotion()) {
            leaving->hide();
            leaving->deleteLater();
            return;
        }
        leaving->setEnabled(false);
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        scaleOverlay(leaving, false);
        return;
    }
    if (m_overlay)
        return;
    m_overlay = new ClearAllConfirmationOverlay(
        m_settings,
        [this] {
            m_overlayAnswered = true;
            m_navigation.confirmClearAll([this] { m_manager.clearAll(); });
        },
        [this] {
            m_overlayAnswered = true;
            m_navigation.dismissClearAllConfirmation();
        },
        m_scheduler, this);
    layoutLayers();
    m_overlay->show();
    // The overlay scales and fades in whatever the motion preference: it is the question's own look.
    scaleOverlay(m_overlay, true);
}

void RootContainerView::scaleOverlay(ClearAllConfirmationOverlay *overlay, bool appearing)
{
    if (m_overlayAnimation)
        m_overlayAnimation->setCurrentTime(m_overlayAnimation->totalDuration());
    auto *fade = new LayerFadeEffect(overlay);
    overlay->setGraphicsEffect(fade);
    const QRect small = scaledAboutCentre(rect(), overlayTransitionScale);
    auto *animation = new QParallelAnimationGroup(overlay);
    auto *opacity = new QPropertyAnimation(fade, "opacity");
    opacity->setStartValue(appearing ? 0.0 : 1.0);
    opacity->setEndValue(appearing ? 1.0 : 0.0);
    auto *geometry = new QPropertyAnimation(overlay, "geometry");
    geometry->setStartValue(appearing ? small : rect());
    geometry->setEndValue(appearing ? rect() : small);
    overlay->setGeometry(appearing ? small : rect());
    for (QPropertyAnimation *part : {opacity, geometry}) {
        part->setDuration(overlayTransitionMs);
        part->setEasingCurve(QEasingCurve::OutQuad);
        animation->addAnimation(part);
    }
    connect(animation, &QAbstractAnimation::finished, overlay, [this, overlay, appearing] {
        if (!appearing) {
            overlay->deleteLater();
            return;
        }
        overlay->setGraphicsEffect(nullptr);
        // The panel may have changed size meanwhile.
        overlay->setGeometry(rect());
    });
    m_overlayAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootContainerView::refreshAlert()
{
    if (!m_navigation.isShowingPastePermissionAlert()) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert)
        return;
    auto *alert = new QMessageBox(this);
    m_alert = alert;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    const QString alertTitle =
        L10n(QStringLiteral("paste.permission_required_title"), QStringLiteral("Direct Paste Unavailable"));
    alert->setWindowTitle(alertTitle);
    alert->setText(alertTitle);
    alert->setInformativeText(L10n(
        QStringLiteral("paste.permission_required_message"),
        // Direct paste here needs the X server's XTest extension; there is no permission to grant.
        QStringLiteral("The selected item was copied to the clipboard, but Nimbra Vanto cannot paste it into another "
                       "app: direct paste needs the X server's XTest extension, which this display does not offer.")));
    QPushButton *openSettings = alert->addButton(
        L10n(QStringLiteral("paste.open_general_settings"), QStringLiteral("Open Settings → General")),
        QMessageBox::AcceptRole);
    QPushButton *cancel =
        alert->addButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setEscapeButton(cancel);
    alert->setDefaultButton(openSettings);
    connect(alert, &QMessageBox::finished, this, [this, alert, openSettings] {
        if (alert->clickedButton() == openSettings)
            m_navigation.openAccessibilityPermissionSettings();
        else
            // Every other way out lowers the alert and the modal flag, once.
            m_navigation.dismissPastePermissionAlert();
    });
    alert->open();
}

void RootContainerView::layoutLayers()
{
    m_card->setGeometry(rect());
    // The toast's place belongs to its animation while one runs.
    m_toast->resize(size());
    // The overlay's size belongs to its transition while one runs.
    if (m_overlay && !overlayTransition())
        m_overlay->setGeometry(rect());
    // The toast lies above the card and below the overlay.
    m_toast->raise();
    if (m_overlay)
        m_overlay->raise();
}

void RootContainerView::paintEvent(QPaintEvent *)
{
    if (isAuthorized())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), DesignTokens::hudBackground().resolved(m_settings.isEffectiveDark()));
}

void RootContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}

} // namespace vanto
