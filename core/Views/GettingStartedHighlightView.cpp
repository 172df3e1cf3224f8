/*
 * Lays a pulsing double ring over a control. Highlighting, showing, hiding and a change of the
 * reduced-motion setting all lead to updateAnimation(), which keeps at most one delayed frame
 * pending. A frame requests a repaint and then asks for its successor, so the loop ends by itself
 * once a condition fails. Painting reads the current opacities from the pulse and advances
 * nothing. gettingStartedHighlight() is the entry point that finds, creates and updates the
 * overlay.
 */
#include "core/Views/GettingStartedHighlightView.h"

#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "core/Views/GettingStartedHighlightPulse.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vanto {

namespace {

// Integer division makes this 33 ms.
constexpr auto frameInterval = std::chrono::milliseconds(1000 / GettingStartedHighlightPulse::windowFramesPerSecond);
// Equal to the outer line width: at a side of 6 the inset of 3 from both edges leaves a path of
// zero extent, and a smaller side would make it negative.
constexpr double minimumSide = 6;
constexpr double outerBlur = 2;

// One horizontal and one vertical box pass over every channel of a premultiplied image.
void boxBlur(QImage &image, int radius)
{
    if (radius <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    std::vector<QRgb> line;
    // `n` selects the row or column and `i` the position along it, so one loop serves both
    // directions.
    auto pass = [&](int count, int length, auto pixelAt) {
        line.resize(size_t(length));
        for (int n = 0; n < count; ++n) {
            // The line is copied first because results are written in place; reading from the
            // image would mix in neighbours that are already blurred.
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = *pixelAt(n, i);
            for (int i = 0; i < length; ++i) {
                // The divisor stays the full window size at the borders, so rings fade there: with
                // radius 2, three opaque pixels in range at an edge give 765 / 5 = 153.
                int sums[4] = {0, 0, 0, 0};
                for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                    const QRgb pixel = line[size_t(k)];
                    sums[0] += qAlpha(pixel);
                    sums[1] += qRed(pixel);
                    sums[2] += qGreen(pixel);
                    sums[3] += qBlue(pixel);
                }
                // Out-of-image samples count as transparent.
                const int samples = 2 * radius + 1;
                *pixelAt(n, i) = qRgba(sums[1] / samples, sums[2] / samples, sums[3] / samples, sums[0] / samples);
            }
        }
    };
    pass(height, width, [&](int y, int x) { return reinterpret_cast<QRgb *>(image.scanLine(y)) + x; });
    // Working on the horizontal result makes the two passes approximate a square box blur, with 5
    // + 5 samples per pixel instead of 25 at radius 2.
    pass(width, height, [&](int x, int y) { return reinterpret_cast<QRgb *>(image.scanLine(y)) + x; });
}

QPainterPath roundedOutline(const QRectF &rect, double radius)
{
    QPainterPath path;
    // std::clamp needs an upper limit no lower than 0, so the rectangle must not have negative
    // sides; paintEvent() ensures that by skipping bounds under minimumSide.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

// A rounded rectangle's border stroked inside it: inset by half the line width.
QPainterPath innerStroke(const QRectF &bounds, double cornerRadius, double lineWidth)
{
    const double inset = lineWidth / 2;
    return roundedOutline(bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, cornerRadius - inset));
}

} // namespace

GettingStartedHighlightView::GettingStartedHighlightView(QWidget *control, GettingStartedHighlightPulse *pulse,
                                                         Scheduler *scheduler)
    : QWidget(control)
    , m_pulse(pulse ? *pulse : GettingStartedHighlightPulse::shared())
    , m_scheduler(scheduler ? *scheduler : Scheduler::mainQueue())
{
    setObjectName(QStringLiteral("gettingStartedHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide() keeps Qt from showing the overlay along with its control; it appears only
    // through setHighlighted(true).
    hide();
    if (control) {
        setGeometry(control->rect());
        control->installEventFilter(this);
    }
    connect(&m_pulse, &GettingStartedHighlightPulse::reduceMotionChanged, this, [this] {
        updateAnimation();
        update();
    });
}

GettingStartedHighlightView::~GettingStartedHighlightView()
{
    if (m_frame)
        m_frame->cancel();
}

GettingStartedHighlightView *GettingStartedHighlightView::find(const QWidget *control)
{
    return control ? control->findChild<GettingStartedHighlightView *>(QStringLiteral("gettingStartedHighlight"),
                                                                       Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void GettingStartedHighlightView::setHighlighted(bool highlighted)
{
    // Set before show() and hide(), because their event handlers call updateAnimation(), which
    // reads this flag.
    m_highlighted = highlighted;
    if (highlighted) {
        raise();
        show();
    } else {
        hide();
    }
    // If an ancestor is hidden, show() does not make the overlay visible and no frame is scheduled
    // here; showEvent() starts the loop when the control appears.
    updateAnimation();
    update();
}

void GettingStartedHighlightView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void GettingStartedHighlightView::setColor(const DynamicColor &color)
{
    m_color = color;
    update();
}

bool GettingStartedHighlightView::isPulsing() const
{
    return m_frame && !m_frame->isCancelled() && !m_frame->hasRun();
}

void GettingStartedHighlightView::updateAnimation()
{
    const bool pulse = m_highlighted && isVisible() && !m_pulse.reduceMotion();
    if (!pulse) {
        if (m_frame) {
            m_frame->cancel();
            m_frame.reset();
        }
        return;
    }
    // Prevents a second loop: when show() makes the view visible, showEvent() has already
    // scheduled a frame before setHighlighted() gets here.
    if (isPulsing())
        return;
    QPointer<GettingStartedHighlightView> self(this);
    m_frame = m_scheduler.schedule(frameInterval, [self] {
        if (!self)
            return;
        // The handle is dropped first so that isPulsing() turns false and updateAnimation() can
        // schedule the next frame, after checking its conditions again.
        self->m_frame.reset();
        self->update();
        self->updateAnimation();
    });
}

bool GettingStartedHighlightView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void GettingStartedHighlightView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void GettingStartedHighlightView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

void GettingStartedHighlightView::paintEvent(QPaintEvent *)
{
    const QRectF bounds = rect();
    if (!m_highlighted || bounds.width() < minimumSide || bounds.height() < minimumSide)
        return;
    const auto opacities = m_pulse.opacities();
    const QColor color = m_color.resolved(this);

    // The outer ring is blurred, so it is drawn apart and softened before it is laid down.
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels for sharpness on scaled screens; the ratio set below lets the
    // painter keep using the widget's logical coordinates.
    QImage outer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    outer.setDevicePixelRatio(ratio);
    outer.fill(Qt::transparent);
    {
        // The scope ends this painter before boxBlur() edits the pixels directly.
        QPainter ring(&outer);
        ring.setRenderHint(QPainter::Antialiasing);
        QColor outerColor = color;
        outerColor.setAlphaF(float(outerColor.alphaF() * opacities.outer));
        ring.strokePath(innerStroke(bounds, m_cornerRadius, GettingStartedHighlightPulse::outerLineWidth),
                        QPen(outerColor, GettingStartedHighlightPulse::outerLineWidth));
    }
    // The blur counts device pixels, so its radius grows with the ratio: 2 at a ratio of 1.5
    // becomes 3.
    boxBlur(outer, int(std::lround(outerBlur * ratio)));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nothing of the rings, the blur included, leaves the control's rounded outline.
    painter.setClipPath(roundedOutline(bounds, m_cornerRadius));
    painter.drawImage(QPointF(0, 0), outer);
    QColor innerColor = color;
    innerColor.setAlphaF(float(innerColor.alphaF() * opacities.inner));
    painter.strokePath(innerStroke(bounds, m_cornerRadius, GettingStartedHighlightPulse::innerLineWidth),
                       QPen(innerColor, GettingStartedHighlightPulse::innerLineWidth));
}

GettingStartedHighlightView *gettingStartedHighlight(QWidget *control, bool isActive, double cornerRadius,
                                                     const DynamicColor &color, GettingStartedHighlightPulse *pulse,
                                                     Scheduler *scheduler)
{
    if (!control)
        return nullptr;
    GettingStartedHighlightView *view = GettingStartedHighlightView::find(control);
    if (!view) {
        // Switching off a control that has no overlay creates nothing. An existing overlay is
        // hidden but kept for reuse, together with the pulse and scheduler it was built with.
        if (!isActive)
            return nullptr;
        view = new GettingStartedHighlightView(control, pulse, scheduler);
    }
    view->setCornerRadius(cornerRadius);
    view->setColor(color);
    view->setHighlighted(isActive);
    return view;
}

} // namespace vanto
