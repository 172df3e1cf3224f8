/*
 * Runs the life of the one bubble from hover or feedback to hiding. enter() and showFeedback()
 * check the anchor, cancel what runs, record the anchor, watch its window and hand over to the
 * timing controller, whose onShow leads to present() and whose onHide leads to hidePanel().
 * cancel() is the common way out for events, screen changes, an expired feedback and a failed
 * presentation; it resets anchor, feedback and observation together. present() reads the payload
 * afresh, measures throwaway views, places the frame and fills a panel that is kept for the next
 * bubble.
 */
#include "core/Views/TooltipCoordinator.h"

#include "core/AppKit/ScreenGeometry.h"
#include "base/Scheduler.h"
#include "core/Views/TooltipAnchor.h"
#include "core/Views/TooltipDefaultView.h"
#include "core/Views/TooltipPanel.h"
#include "core/Views/TooltipPlacement.h"
#include "core/Views/ViewAppearance.h"
#include "platform/compositor/CompositorWatch.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vanto {

namespace {

const TooltipEdge everyEdge[] = {TooltipEdge::bottom, TooltipEdge::top, TooltipEdge::leading, TooltipEdge::trailing};

std::unique_ptr<QWidget> render(const TooltipRenderContext &context, const TooltipEnvironment &environment)
{
    // The unique_ptr owns whatever the renderer returns, and a null result falls through to the
    // default view below.
    std::unique_ptr<QWidget> view(context.style.renderer ? context.style.renderer(context)
                                                         : new TooltipDefaultView(context));
    if (!view)
        view = std::make_unique<TooltipDefaultView>(context);
    ViewAppearance::set(view.get(), environment.dark);
    view->setLocale(environment.locale);
    // Set here as well because a custom renderer's widget need not have it.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

// A view's ideal size: its size hint, never below its minimum size (a renderer's plain widget
// may have only the latter).
QSize idealSize(const QWidget &view)
{
    return view.sizeHint().expandedTo(view.minimumSize()).expandedTo(QSize(0, 0));
}

// A view that does not trade height for width keeps its ideal height, whatever width it is given.
int measuredHeight(const QWidget &view, int width)
{
    return view.hasHeightForWidth() ? std::max(view.heightForWidth(width), view.minimumHeight())
                                    : idealSize(view).height();
}

} // namespace

// The scheduler is copied into m_schedule before it is moved into m_timing. Members initialise in
// the order of their declaration, so the two must stay declared in that order.
TooltipCoordinator::TooltipCoordinator(TooltipScheduler schedule, QObject *parent)
    : QObject(parent)
    , screenFrames(&ScreenGeometry::visibleFrames)
    , m_schedule(schedule)
    , m_timing(std::move(schedule))
{
    // The id test drops a show meant for an anchor that has since been destroyed or replaced.
    m_timing.onShow = [this](const QUuid &id) {
        if (m_anchor && m_anchor->id() == id)
            present(true);
    };
    m_timing.onHide = [this] { hidePanel(); };
}

TooltipCoordinator::~TooltipCoordinator()
{
    if (m_cancelFeedback)
        m_cancelFeedback();
    stopObserving();
    // Cleared before the panel goes, so that nothing the timing controller still does can reach
    // hidePanel() with a deleted panel. The fade is the panel's child and goes with it.
    m_timing.onHide = nullptr;
    delete m_panel;
}

TooltipCoordinator &TooltipCoordinator::shared()
{
    // Never destroyed: anchors anywhere in the process refer to it.
    static auto *instance = new TooltipCoordinator(makeTooltipScheduler(Scheduler::mainQueue()));
    return *instance;
}

void TooltipCoordinator::setCompositor(CompositorWatch *compositor)
{
    // Dropped first, so that a compositor no longer in use cannot end a bubble.
    disconnect(m_compositorChange);
    m_compositor = compositor;
    if (compositor)
        m_compositorChange = connect(compositor, &CompositorWatch::compositingChanged, this, [this] { cancel(); });
}

TooltipAnchor *TooltipCoordinator::anchor() const
{
    return m_anchor;
}

void TooltipCoordinator::enter(TooltipAnchor *anchor)
{
    if (!anchor || !anchor->screenAnchor())
        return;
    const std::optional<TooltipPayload> payload = anchor->payload();
    if (!payload || payload->content.isEmpty())
        return;
    // Returning ahead of cancel() keeps the running delay, bubble or feedback of this same anchor.
    if (m_anchor == anchor)
        return;
    // Has to precede the assignment, since cancel() clears m_anchor and removes the observers.
    cancel();
    m_anchor = anchor;
    observeOwner(anchor->control()->window());
    m_timing.enter(anchor->id(), payload->configuration.delay);
}

void TooltipCoordinator::showFeedback(const TooltipFeedback &feedback, TooltipAnchor *anchor)
{
    // Checked before cancel(), so a feedback that cannot show leaves the current bubble alone.
    if (!anchor || !anchor->screenAnchor() || feedback.content.isEmpty() || !std::isfinite(feedback.duration)
        || !(feedback.duration > 0)) {
        return;
    }
    cancel();
    m_anchor = anchor;
    // Stored before the timing controller is told to show, because present() takes the feedback's
    // content from here.
    m_activeFeedback = feedback;
    observeOwner(anchor->control()->window());
    m_timing.showImmediately(anchor->id());
    if (m_anchor != anchor || !m_activeFeedback || m_activeFeedback->id() != feedback.id())
        return; // the presentation failed and cancelled
    const QUuid id = feedback.id();
    // The timer holds only a weak pointer and the id: if it fires late, it neither touches a
    // destroyed coordinator nor ends a newer feedback.
    QPointer<TooltipCoordinator> self(this);
    m_cancelFeedback = m_schedule(feedback.duration, [self, id] {
        if (self && self->m_activeFeedback && self->m_activeFeedback->id() == id)
            self->cancel();
    });
    // Qt 6.4 has no announcement: the bubble's accessible name carries the message instead.
    if (m_panel) {
        m_panel->setAccessibleName(feedback.content.accessibilityDescription());
        QAccessibleEvent event(m_panel, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TooltipCoordinator::cancel()
{
    if (m_cancelFeedback) {
        // Moved out and cleared before the call, so that a cancel() entered again from within it
        // finds nothing left to call.
        TooltipCancel cancelFeedback = std::move(m_cancelFeedback);
        m_cancelFeedback = nullptr;
        cancelFeedback();
    }
    m_activeFeedback.reset();
    m_timing.dismiss();
    m_anchor = nullptr;
    stopObserving();
}

void TooltipCoordinator::hidePanel()
{
    if (!m_panel)
        return;
    if (m_fade)
        m_fade->stop();
    // The panel itself stays for reuse. Its name is cleared too, because only showFeedback() sets
    // one: a later hover bubble would otherwise still carry the old message.
    m_panel->hide();
    m_panel->setOwner(nullptr);
    m_panel->clearContent();
    m_panel->setAccessibleName(QString());
}

// Expects stopObserving() to have run, as it does through cancel(): connections are only appended
// here, so a second call in a row would double them. The window filter catches changes of the
// owner, the application filter catches input and new windows anywhere.
void TooltipCoordinator::observeOwner(QWidget *window)
{
    m_observedWindow = window;
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    m_filtersApplication = true;
    auto cancelLater = [this] { cancel(); };
    m_observers << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                           [this](Qt::ApplicationState state) {
                               if (state != Qt::ApplicationActive)
                                   cancel();
                           });
    m_observers << connect(qApp, &QGuiApplication::screenAdded, this, cancelLater);
    m_observers << connect(qApp, &QGuiApplication::screenRemoved, this, cancelLater);
    m_observers << connect(qApp, &QGuiApplication::primaryScreenChanged, this, cancelLater);
    // The screens present now are enough: one that arrives later ends this observation through
    // screenAdded.
    for (QScreen *screen : QGuiApplication::screens()) {
        m_observers << connect(screen, &QScreen::geometryChanged, this, cancelLater);
        m_observers << connect(screen, &QScreen::availableGeometryChanged, this, cancelLater);
        m_observers << connect(screen, &QScreen::logicalDotsPerInchChanged, this, cancelLater);
    }
}

void TooltipCoordinator::stopObserving()
{
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
    // qApp is null once the application object is gone, which a coordinator may outlive.
    if (m_filtersApplication && qApp)
        qApp->removeEventFilter(this);
    m_filtersApplication = false;
    for (const QMetaObject::Connection &connection : std::as_const(m_observers))
        disconnect(connection);
    m_observers.clear();
}

// Returns false on every path, so that each event goes on to its target even when it ends the
// bubble.
bool TooltipCoordinator::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_observedWindow) {
        switch (type) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowDeactivate:
            cancel();
            return false;
        // Maximising sends this event too, so the state itself has to be checked.
        case QEvent::WindowStateChange:
            if (m_observedWindow->isMinimized())
                cancel();
            return false;
        default:
            break;
        }
    }
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        cancel();
        break;
    // Every widget shown in the application passes here, the panel included, hence the narrow
    // test: ordinary windows and child widgets must not end the bubble.
    case QEvent::Show:
        // A menu or a modal window coming up.
        if (auto *widget = qobject_cast<QWidget *>(watched);
            widget && widget->isWindow() && (qobject_cast<QMenu *>(widget) || widget->isModal())) {
            cancel();
        }
        break;
    default:
        break;
    }
    return false;
}

void TooltipCoordinator::present(bool animated)
{
    // Each value is computed only if the one before it exists, so a failure at any step leaves the
    // screen empty and the single test below covers them all.
    const QPointer<TooltipAnchor> anchor = m_anchor;
    const std::optional<QRectF> anchorRect = anchor ? anchor->screenAnchor() : std::nullopt;
    QWidget *owner = anchorRect ? anchor->control()->window() : nullptr;
    const std::optional<TooltipPayload> payload = owner ? anchor->payload() : std::nullopt;
    const std::optional<QRectF> screen =
        payload ? TooltipPlacement::screenFor(*anchorRect, screenFrames ? screenFrames() : QList<QRectF>())
                : std::nullopt;
    if (!screen) {
        cancel();
        return;
    }
    const QRectF a = *anchorRect;
    const QRectF s = *screen;

    TooltipContent content = payload->content;
    // If the attachment still holds the active feedback, its current content wins; a feedback
    // passed straight to showFeedback() is shown from the stored copy.
    if (m_activeFeedback) {
        content = payload->feedback && payload->feedback->id() == m_activeFeedback->id() ? payload->feedback->content
                                                                                        : m_activeFeedback->content;
    }
    const TooltipConfiguration c = payload->configuration.normalized();
    // The inset shrinks on a very small screen so that some room remains. With a width of 20 and
    // an inset of 12, ix is min(9, 12) = 9 and the room is 2 wide; below a width of 2 the inset is
    // 0.
    const double ix = std::min(std::max(s.width() / 2 - 1, 0.0), c.screenInset);
    const double iy = std::min(std::max(s.height() / 2 - 1, 0.0), c.screenInset);
    const QRectF room = s.adjusted(ix, iy, -ix, -iy);
    const double widthLimit = std::min(room.width(), c.maxWidth);
    const double heightLimit = room.height();
    const TooltipEnvironment &environment = payload->environment;
    QScreen *qtScreen = ScreenGeometry::screenWithVisibleFrame(s);
    const double scale = qtScreen ? qtScreen->devicePixelRatio() : owner->devicePixelRatioF();
    const TooltipStyle &style = payload->style;
    const double k = style.contentInset();
    // The edge is known only after placement, and placement needs the size. So the size is
    // measured for all four edges and the largest kept, which fits wherever the bubble lands.
    // Without an arrow the default view measures the same for each edge, and one pass will do.
    const bool allEdges = style.showsArrow || bool(style.renderer);

    if (!m_panel)
        m_panel = new TooltipPanel();
    ViewAppearance::set(m_panel, environment.dark);
    const bool opaque = m_compositor && !m_compositor->isCompositing();
    m_panel->setShaped(opaque);

    auto contextFor = [&](TooltipEdge edge, double arrowOffset) {
        TooltipRenderContext context;
        context.content = content;
        context.style = style;
        context.attachmentEdge = edge;
        context.arrowOffset = arrowOffset;
        context.availableSize = QSizeF(widthLimit, heightLimit);
        context.reduceMotion = environment.reduceMotion;
        context.increasedContrast = environment.increasedContrast;
        context.rightToLeft = environment.rightToLeft;
        context.opaque = opaque;
        return context;
    };
    const int edgeCount = allEdges ? 4 : 1;
    double m = 1;
    // First pass, for the width. With k = 10, a widest hint of 400 and a limit of 320, m is 420, w
    // is 320 and innerWidth is 300. The arrow offset is a provisional middle.
    for (int i = 0; i < edgeCount; ++i) {
        const auto view = render(contextFor(everyEdge[i], widthLimit / 2), environment);
        m = std::max(m, idealSize(*view).width() + 2 * k);
    }
    const double w = std::min(widthLimit, m);
    const int innerWidth = std::max(int(std::lround(w - 2 * k)), 1);
    double n = 1;
    // Second pass, at the settled width: text that had to be narrowed now wraps and needs more
    // height than its hint said.
    for (int i = 0; i < edgeCount; ++i) {
        const auto view = render(contextFor(everyEdge[i], w / 2), environment);
        n = std::max(n, measuredHeight(*view, innerWidth) + 2 * k);
    }
    const double h = std::min(heightLimit, n);

    TooltipPlacement::Request request;
    request.anchor = a;
    request.size = QSizeF(w, h);
    request.screens = {s};
    request.configuration = c;
    request.rightToLeft = environment.rightToLeft;
    request.scale = scale;
    request.contentInset = k;
    const std::optional<TooltipPlacement> placement = TooltipPlacement::resolve(request);
    if (!placement) {
        cancel();
        return;
    }
    // Only now are the real edge and arrow offset known, so the view that is shown is rendered
    // anew.
    const double arrowOffset = TooltipPlacement::arrowOffset(placement->side, placement->frame, a, k);
    auto view = render(contextFor(attachmentEdge(placement->side), arrowOffset), environment);
    // release() gives up ownership here; the panel has the view from now on.
    m_panel->setContent(view.release(), k);
    m_panel->setOwner(owner);
    m_panel->setGeometry(ScreenGeometry::toQt(placement->frame).toRect());

    // An earlier fade still running would overwrite the opacity set below.
    if (m_fade)
        m_fade->stop();
    if (animated && !environment.reduceMotion && c.fadeDuration > 0) {
        if (!m_fade) {
            // Created once and owned by the panel. Start and end never change, so later bubbles
            // only set the duration.
            m_fade = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
            m_fade->setStartValue(0.0);
            m_fade->setEndValue(1.0);
        }
        // Seconds to milliseconds: 0.12 becomes 120.
        m_fade->setDuration(int(std::lround(c.fadeDuration * 1000)));
        // Made transparent before show(), or the bubble would flash at full opacity ahead of the
        // fade.
        m_panel->setWindowOpacity(0);
        m_panel->show();
        m_fade->start();
    } else {
        m_panel->setWindowOpacity(1);
        m_panel->show();
    }
}

} // namespace vanto
