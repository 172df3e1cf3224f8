// app/Views: the history window's widgets and the design tokens; sub-folders hold the row, shared
// components, modals, overlays and settings layout. May include app/Services, app/Storage,
// app/Models, core, platform interfaces and base, and from app/AppKit only the row mouse target
// and the filter menu, which live there beside the actions menu.

#pragma once

#include "app/Models/MainViewMode.h"
#include "app/Views/QuickClipboardView.h"

#include <QEasingCurve>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QAbstractAnimation;

namespace vanto {

class AppNavigationState;
class AppSettings;
class CaptureToastCenter;
class ClearAllConfirmationOverlay;
class ClipboardHistoryAccessController;
class ClipboardManager;
class DesktopPreferences;
class HistoryPanelHandle;
class QuickFooterBarView;
class Scheduler;
class VantoTooltipHost;
class WindowTitleBarView;

// The only content of the history panel. Inside one rounded card it stacks the title bar, the
// notice banner, the clipboard view (always alive) or the settings, and the footer; over the card
// lie the toast, which never takes a click, and above it the clear-all overlay. It owns the
// paste-permission alert and keeps an open preview in step with the hidden-item session. Until
// the history session is authorized it shows nothing but the panel's background colour. It keeps
// no state of its own: it follows the objects it was given.
class RootContainerView : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Nimbra Vanto");
    // How long the clear-all overlay takes to scale and fade in, and out once answered.
    static constexpr int overlayTransitionMs = 150;
    // The overlay's size, against the panel's, where it comes from and goes to.
    static constexpr double overlayTransitionScale = 0.96;
    // How long the settings screen takes to move in from the trailing edge, or out there.
    static constexpr int settingsTransitionMs = 350;

    struct Services {
        // The process-wide objects when left out.
        AppSettings *settings = nullptr;
        AppNavigationState *navigation = nullptr;
        ClipboardManager *manager = nullptr;
        ClipboardHistoryAccessController *historyAccess = nullptr;
        CaptureToastCenter *toasts = nullptr;
        // The panel hosting the view; none: the close control does nothing and the width is free.
        HistoryPanelHandle *panel = nullptr;
        // The settings screen, built on entering the settings and dropped on leaving; none: an
        // empty page in the panel's background.
        std::function<QWidget *(AppSettings &, QWidget *parent)> makeSettingsContainer;
        // The overlay's focus delay; none: the main queue.
        Scheduler *scheduler = nullptr;
        // Reduce motion; none: motion allowed.
        DesktopPreferences *preferences = nullptr;
        QuickClipboardView::Services clipboardView;
    };

    // Over the process-wide objects, as the history panel builds it.
    RootContainerView();
    explicit RootContainerView(Services services, QWidget *parent = nullptr);
    ~RootContainerView() override;

    // How the toast comes and goes: a slide from the top with a fade, or only a fade when the
    // desktop asks for reduced motion.
    struct ToastTransition {
        int durationMs;
        QEasingCurve curve;
        bool slides;
    };
    static ToastTransition toastTransition(bool reduceMotion);
    // A rectangle scaled about its centre.
    static QRect scaledAboutCentre(const QRect &rect, double scale);

    bool isAuthorized() const;
    bool isClipboardMode() const;
    // The tips that point at the title bar's settings button and the footer's switch.
    bool highlightsSettings() const;
    bool highlightsPresentation() const;

    QWidget *card() const { return m_card; }
    // How many times every part was brought up to date; an opening that changes nothing adds none.
    int fullRefreshes() const { return m_fullRefreshes; }
    WindowTitleBarView *titleBar() const { return m_titleBar; }
    QWidget *banner() const { return m_banner; }
    QLabel *bannerText() const { return m_bannerText; }
    QuickClipboardView *clipboardView() const { return m_clipboardView; }
    QWidget *settingsContainer() const { return m_settingsContainer; }
    QuickFooterBarView *footer() const { return m_footer; }
    QWidget *toast() const { return m_toast; }
    QLabel *toastText() const { return m_toastText; }
    ClearAllConfirmationOverlay *clearAllOverlay() const { return m_overlay; }
    QMessageBox *pastePermissionAlert() const { return m_alert; }
    // The transitions under way, if any.
    QAbstractAnimation *settingsTransition() const { return running(m_settingsAnimation); }
    QAbstractAnimation *overlayTransition() const { return running(m_overlayAnimation); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildCard();
    void buildToast();
    // What refresh() reads besides the settings, whose change refreshes everything anyway.
    struct RefreshInputs {
        bool authorized = false;
        MainViewMode mode;
        bool showingClearAll = false;
        bool modalPresented = false;
        bool preview = false;
        friend bool operator==(const RefreshInputs &, const RefreshInputs &) = default;
    };
    RefreshInputs refreshInputs() const;
    void refresh();
    // Refreshes what the state's change touches: nothing when it is the same, the parts that
    // follow the history's access when only that changed.
    void refreshOnChange();
    void refreshAccess();
    void refreshMode();
    void refreshBanner();
    void refreshToast();
    void refreshOverlay();
    void refreshAlert();
    void layoutLayers();
    void animateToast(bool appearing);
    void moveSettings(QWidget *settings, bool entering);
    void scaleOverlay(ClearAllConfirmationOverlay *overlay, bool appearing);
    bool reduceMotion() const;
    static QAbstractAnimation *running(const QPointer<QAbstractAnimation> &animation);

    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    ClipboardManager &m_manager;
    ClipboardHistoryAccessController &m_historyAccess;
    CaptureToastCenter &m_toasts;
    HistoryPanelHandle *m_panel;
    std::function<QWidget *(AppSettings &, QWidget *parent)> m_makeSettingsContainer;
    Scheduler &m_scheduler;
    DesktopPreferences *m_preferences;

    std::optional<RefreshInputs> m_refreshed;
    int m_fullRefreshes = 0;
    VantoTooltipHost *m_tooltipHost = nullptr;
    QWidget *m_card = nullptr;
    WindowTitleBarView *m_titleBar = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QWidget *m_contentArea = nullptr;
    QuickClipboardView *m_clipboardView = nullptr;
    QPointer<QWidget> m_settingsContainer;
    QPointer<QAbstractAnimation> m_settingsAnimation;
    QuickFooterBarView *m_footer = nullptr;
    QWidget *m_toast = nullptr;
    QWidget *m_toastCapsule = nullptr;
    QLabel *m_toastIcon = nullptr;
    QLabel *m_toastText = nullptr;
    QPointer<QAbstractAnimation> m_toastAnimation;
    bool m_toastShown = false;
    QPointer<ClearAllConfirmationOverlay> m_overlay;
    QPointer<QAbstractAnimation> m_overlayAnimation;
    // The overlay's own buttons ended it.
    bool m_overlayAnswered = false;
    QPointer<QMessageBox> m_alert;
};

} // namespace vanto
