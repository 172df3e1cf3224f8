/*
 * Shows an editing session's image in a scroll area and turns mouse, key and pinch input into
 * changes of that session. The session's signals meet in sessionChanged(), which drops an outdated
 * tile, lays out again and repaints. Layout gives the inner view its scale and image rectangle,
 * and painting, hit testing and dragging all depend on these. Painting draws the tile it has and
 * asks for a better one; its arrival triggers the next paint. The scroll area places the view by
 * its scroll bars and floats the loupe above it.
 */
#include "core/ImageEditor/ImageEditorCanvas.h"

#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "core/Preview/CheckerboardCells.h"
#include "core/ImageEditor/ImageCanvasGeometry.h"
#include "core/ImageEditor/ImageEditorLoupe.h"
#include "core/Preview/PreviewFocus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace vanto {

namespace Geometry = ImageCanvasGeometry;

namespace {

// Scales closer than this count as equal, which stops rounding noise from causing zoom writes or
// recentring.
constexpr double tolerance = 0.00001;
constexpr double cellSide = 12;
// Measured in canvas points, so a handle is as easy to hit at one zoom as at another.
constexpr double handleReach = 9;
constexpr auto hoverInterval = std::chrono::milliseconds(40);

// min <= p < max on both axes, as the image's own pixels are counted.
bool containsPoint(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

// Clockwise from the top-left. Dragging relies on this order: the corner opposite index i is (i +
// 2) % 4.
std::array<QPointF, 4> corners(const QRectF &rect)
{
    return {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
}

// Names a tile by revision, pixels and scale. Seventeen significant digits keep two different
// doubles from sharing a text.
QString keyText(const QUuid &revision, const QRect &region, double scale)
{
    return revision.toString(QUuid::WithoutBraces) + u'-' + QString::number(region.x()) + u',' + QString::number(region.y())
        + u',' + QString::number(region.width()) + u',' + QString::number(region.height()) + u'-'
        + QString::number(scale, 'g', 17);
}

} // namespace

// --- Canvas view ---------------------------------------------------------------------------------

ImageCanvasView::ImageCanvasView(ImageEditorCanvas &owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QString::fromLatin1(PreviewFocus::inputIdentifier));
    setFocusPolicy(Qt::StrongFocus);
    // Hover sampling needs move events while no button is down.
    setMouseTracking(true);
    // Qt then paints no background first, so paintEvent() must fill the whole exposed rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleDescription(QStringLiteral("image"));
    updateCursor();
}

ImageEditorSession *ImageCanvasView::session() const
{
    return m_owner.m_session;
}

std::optional<QPointF> ImageCanvasView::pointInImage(const QPointF &point, bool clamped) const
{
    if (!session())
        return std::nullopt;
    return Geometry::pointInImage(point, m_imageRect, m_pointScale, session()->size(), clamped);
}

QRectF ImageCanvasView::viewRect(const QRectF &pixels) const
{
    return Geometry::viewRect(pixels, m_imageRect, m_pointScale);
}

void ImageCanvasView::synchronizeRevision()
{
    // Having no session counts as a revision of its own, so losing the session also releases the
    // tile.
    const std::optional<QUuid> revision = session() ? std::optional(session()->revision()) : std::nullopt;
    if (revision == m_contentRevision)
        return;
    releaseTile();
    m_contentRevision = revision;
}

void ImageCanvasView::releaseTile()
{
    // A render still under way carries the old token, and its result is dropped on arrival. That
    // is why m_rendering can be cleared here and a new request started at once.
    ++m_renderToken;
    m_tile = QImage();
    m_tileKey.reset();
    m_rendering = false;
    clearPointer();
    update();
}

void ImageCanvasView::clearPointer()
{
    m_pointerLocation.reset();
    m_owner.updateLoupe();
}

void ImageCanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    ImageEditorSession *s = session();
    if (!s || s->size().width() <= 0 || s->size().height() <= 0)
        return;
    // The view is as large as the whole canvas; only the part under the viewport needs a tile.
    const QRectF visibleCanvas(QPointF(m_owner.scrollOrigin()), QSizeF(m_owner.viewport()->size()));
    const QRectF visible = visibleCanvas.intersected(m_imageRect);
    if (visible.isEmpty())
        return;

    // The checkerboard covers just the exposed part, which keeps small repaints cheap.
    const QRectF painted = visible.intersected(QRectF(event->rect()));
    painter.save();
    painter.setClipRect(m_imageRect);
    painter.fillRect(painted, QColor::fromRgbF(0.55f, 0.55f, 0.55f, 0.12f));
    const QColor cell = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.22f);
    for (const QRectF &one : CheckerboardCells::covering(painted, cellSide, true))
        painter.fillRect(one, cell);
    if (!m_tile.isNull()) {
        // Sharp pixels from 4x on; smooth below.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, s->zoom() < 4);
        // The tile is placed by its own image pixels at the current scale, so after a zoom the old
        // one stays in position, stretched, until the new one arrives.
        painter.drawImage(viewRect(QRectF(m_tileRect)), m_tile);
    }
    // Ends the clip to the image, so that handles on its edge are drawn whole.
    painter.restore();

    // Asks for the full visible part rather than the exposed one; otherwise a small repaint would
    // replace the tile with a fragment.
    requestTile(visible);

    const QColor accent = palette().color(QPalette::Highlight);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (const auto selection = s->selection()) {
        const QRectF r = viewRect(*selection);
        // Under the odd-even rule the selection lies inside two rectangles and stays clear, while
        // the rest of the image is dimmed.
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(m_imageRect);
        dim.addRect(r);
        painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.25f));
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::white);
        for (const QPointF &corner : corners(r))
            painter.drawRoundedRect(QRectF(corner.x() - 3, corner.y() - 3, 6, 6), 1, 1);
    }
    if (s->tool() == ImageEditorTool::eyedropper && s->isSampleLocked() && s->sample()) {
        // Centres the rings on the middle of the pixel's square, half a pixel in from the sample
        // point.
        const QPointF c = viewRect(QRectF(s->sample()->point, QSizeF(1, 1))).center();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawEllipse(c, 7, 7);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawEllipse(c, 6, 6);
    }
}

void ImageCanvasView::requestTile(const QRectF &visible)
{
    ImageEditorSession *s = session();
    // One render runs at a time. A view change meanwhile is not queued: the completion repaints,
    // and that paint requests whatever is visible by then.
    if (!s || m_rendering || !(m_pointScale > 0))
        return;
    const Geometry::Tile wanted =
        Geometry::tileFor(visible, m_imageRect, m_pointScale, m_owner.backingScale(), s->size());
    if (wanted.region.isEmpty())
        return;
    const QString key = keyText(s->revision(), wanted.region, wanted.scale);
    // Stops the cycle of paint, render and repaint once the tile fits the view.
    if (m_tileKey == key)
        return;
    // Set before the renderer is called, since a completion that ran straight away would clear it,
    // and setting it afterwards would block later requests.
    m_rendering = true;
    // The guarded pointer covers a view destroyed before the picture arrives; the token covers a
    // tile released in between.
    auto completion = [self = QPointer<ImageCanvasView>(this), token = m_renderToken, region = wanted.region,
                       key](QImage picture) {
        if (!self || self->m_renderToken != token)
            return;
        self->m_rendering = false;
        // Drawn many times while it is the newest: keep it in the painter's own format.
        if (picture.format() == QImage::Format_ARGB32)
            picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        self->m_tile = std::move(picture);
        self->m_tileRect = region;
        // The key is stored even with a null picture, so the same region is not requested again
        // until the region, scale or revision changes.
        self->m_tileKey = key;
        self->update();
    };
    if (m_owner.m_renderer)
        m_owner.m_renderer(QRectF(wanted.region), wanted.scale, std::move(completion));
    else
        s->renderRegion(QRectF(wanted.region), wanted.scale, std::move(completion));
}

bool ImageCanvasView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomBy(gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

// The argument is a relative change: 0.1 enlarges by a tenth, and 0 leaves the zoom alone.
void ImageCanvasView::zoomBy(double magnification)
{
    if (ImageEditorSession *s = session())
        s->setZoom((magnification + 1) * s->zoom());
}

void ImageCanvasView::wheelEvent(QWheelEvent *event)
{
    // Mice send no pinch on X11: Ctrl+wheel stands for it, a notch for a 1.25 step.
    if (event->modifiers() & Qt::ControlModifier) {
        // A notch is 120 units. Two notches up give 1.25 x 1.25 = 1.5625, and one down gives 0.8,
        // so opposite turns cancel out.
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0)
            zoomBy(std::pow(1.25, notches) - 1);
        event->accept();
        return;
    }
    // An ignored wheel event travels up to the scroll area, which scrolls.
    event->ignore();
}

void ImageCanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    ImageEditorSession *s = session();
    if (!s)
        return;
    m_startPoint = event->position();
    // What an earlier drag left behind must go first, or selectDrag() could resize or move from an
    // old selection.
    m_dragHandle.reset();
    m_movingSelection = false;
    m_startSelection.reset();
    // Panning is decided before the image test, so it can start in the margin too.
    if (m_spaceDown || s->tool() == ImageEditorTool::pan) {
        m_pressed = true;
        m_panning = true;
        m_panOrigin = m_owner.scrollOrigin();
        // Global coordinates, because the view itself moves under the pointer while panning and
        // local positions would shift with it.
        m_panGlobal = event->globalPosition();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    // A press beside the image does nothing, and neither does the drag that follows it.
    const auto point = pointInImage(m_startPoint, false);
    if (!point)
        return;
    m_pressed = true;
    if (s->tool() == ImageEditorTool::eyedropper) {
        s->lockPixel(*point);
        clearPointer();
        update();
        return;
    }
    if (s->tool() == ImageEditorTool::select)
        selectPress(*point);
}

// Decides what the coming drag does: resize from a handle, move from inside, or draw a new
// selection. Handles are tried first, so near a corner resizing wins over moving; when several are
// in reach, the first in corner order is taken.
void ImageCanvasView::selectPress(const QPointF &imagePoint)
{
    ImageEditorSession *s = session();
    m_startSelection = s->selection();
    if (const auto selection = s->selection()) {
        const auto handles = corners(viewRect(*selection));
        for (int i = 0; i < 4; ++i) {
            if (QLineF(handles[i], m_startPoint).length() <= handleReach) {
                m_dragHandle = i;
                return;
            }
        }
        if (containsPoint(*selection, imagePoint)) {
            m_movingSelection = true;
            return;
        }
    }
    // A press elsewhere clears the selection at once, so a click without a drag deselects.
    s->setSelection(std::nullopt);
    m_startSelection.reset();
}

void ImageCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    ImageEditorSession *s = session();
    if (!s)
        return;
    // The button state is checked as well, so a release that never reached the view does not leave
    // a drag running.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        hover(event->position());
        return;
    }
    if (m_panning) {
        // Dragging 30 points right lowers the scroll origin by 30, so the image follows the
        // pointer. The offset is taken from the press, so rounding does not add up.
        const QPointF moved = m_panGlobal - event->globalPosition();
        m_owner.scrollTo(QPointF(m_panOrigin) + moved);
        update();
        return;
    }
    // Clamped, so a drag that leaves the image goes on along its edge.
    const auto current = pointInImage(event->position(), true);
    if (!current)
        return;
    if (s->tool() == ImageEditorTool::eyedropper) {
        s->samplePixel(*current);
        return;
    }
    selectDrag(*current);
}

void ImageCanvasView::selectDrag(const QPointF &current)
{
    ImageEditorSession *s = session();
    const auto start = pointInImage(m_startPoint, true);
    if (!start)
        return;
    if (m_movingSelection && m_startSelection) {
        // The whole offset is applied to the selection held at the press. One starting at x 10
        // stops at 0 when dragged by -30 and returns to 5 at -5, which step-by-step moves would
        // not do.
        s->setSelection(Geometry::movedSelection(*m_startSelection, current - *start, s->size()));
        update();
        return;
    }
    QPointF anchor = *start;
    // A resize keeps the opposite corner fixed: handle 0, top-left, anchors at corner 2,
    // bottom-right, and handle 3 at corner 1.
    if (m_dragHandle && m_startSelection)
        anchor = corners(*m_startSelection)[std::size_t((*m_dragHandle + 2) % 4)];
    const auto ratio = ImageCropRatios::value(s->cropRatio(), s->originalSize());
    s->setSelection(Geometry::dragSelection(anchor, current, ratio, s->size()));
    update();
}

void ImageCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_panning = false;
    // With the space bar still down or the pan tool chosen, the closed hand opens again.
    updateCursor();
}

void ImageCanvasView::hover(const QPointF &point)
{
    ImageEditorSession *s = session();
    const auto pixel = s && s->tool() == ImageEditorTool::eyedropper ? pointInImage(point, false) : std::nullopt;
    // Covers no session, another tool and a pointer beside the image alike: the loupe goes away.
    if (!pixel) {
        clearPointer();
        return;
    }
    // The position is stored before the gate below, so the loupe follows each move even when
    // sampling is skipped.
    m_pointerLocation = point;
    m_owner.updateLoupe();
    if (m_sampleGate && !m_sampleGate->hasRun() && !m_sampleGate->isCancelled())
        return;
    // At most one hover sample per interval.
    m_sampleGate = m_owner.m_scheduler.schedule(hoverInterval, [] {});
    if (m_owner.m_sampler)
        m_owner.m_sampler(*pixel);
    else
        s->samplePixel(*pixel);
}

void ImageCanvasView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    clearPointer();
}

void ImageCanvasView::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        event->accept();
    else
        event->ignore();
}

// Returns whether the key was used; keyPressEvent() passes the others on. The order matters,
// because the eyedropper takes the arrows before the selection can.
bool ImageCanvasView::handleKey(QKeyEvent *event)
{
    ImageEditorSession *s = session();
    if (!s)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
    const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;

    // Without a locked sample Escape is not used here and stays available to the parents.
    if (key == Qt::Key_Escape && s->isSampleLocked()) {
        s->unlockSample();
        return true;
    }
    if (key == Qt::Key_Space) {
        m_spaceDown = true;
        updateCursor();
        return true;
    }
    if (arrow && s->tool() == ImageEditorTool::eyedropper) {
        // With no sample yet the step starts from the middle: Right on a 100 by 80 image locks
        // (51, 40).
        const QPointF base = s->sample() ? s->sample()->point
                                         : QPointF(s->size().width() / 2, s->size().height() / 2);
        s->lockPixel(base + QPointF(dx, dy));
        update();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (!s->canCrop())
            return false;
        s->applyCrop();
        return true;
    }
    if (arrow) {
        const auto selection = s->selection();
        if (!selection)
            return false;
        // Alt resizes and Shift makes the step ten pixels, so Shift+Alt+Right widens the selection
        // by 10, as far as the image allows.
        s->setSelection(Geometry::steppedSelection(*selection, dx, dy, modifiers & Qt::AltModifier, s->size()));
        update();
        return true;
    }
    return false;
}

void ImageCanvasView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // A held key can send repeated releases; acting on them would end panning mode while the
        // bar is still down.
        if (!event->isAutoRepeat()) {
            m_spaceDown = false;
            updateCursor();
        }
        event->accept();
        return;
    }
    event->ignore();
}

void ImageCanvasView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The release of the space bar may go to another widget once focus is lost, so the state is
    // dropped now rather than left stuck.
    m_spaceDown = false;
    m_panning = false;
    updateCursor();
}

void ImageCanvasView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Losing the window's activation ends panning mode for the same reason, and also hides the
    // loupe.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_spaceDown = false;
        m_panning = false;
        clearPointer();
        updateCursor();
    }
}

void ImageCanvasView::updateCursor()
{
    ImageEditorSession *s = session();
    if (m_panning)
        setCursor(Qt::ClosedHandCursor);
    else if (m_spaceDown || (s && s->tool() == ImageEditorTool::pan))
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::CrossCursor);
}

// --- Scroll area -----------------------------------------------------------------------------------

ImageEditorCanvas::ImageEditorCanvas(ImageEditorSession *session, Scheduler &scheduler, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_scheduler(scheduler)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view is a child of the viewport, so it is clipped there and moves with scrolling. The
    // loupe belongs to the scroll area itself and does neither.
    m_canvas = new ImageCanvasView(*this, viewport());
    m_loupe = new ImageEditorLoupe(this);
    m_loupe->hide();
    const QPalette colours = palette();
    m_style = PreviewStyle{colours.color(QPalette::Base), colours.color(QPalette::Text),
                           colours.color(QPalette::PlaceholderText), colours.color(QPalette::Mid),
                           colours.color(QPalette::Highlight), 0};
    // Comes last, because it runs a layout that uses both the view and the loupe.
    setSession(session);
}

ImageEditorCanvas::~ImageEditorCanvas()
{
    // Disconnecting first keeps session signals from reaching a canvas whose members are already
    // being destroyed.
    for (const auto &connection : std::as_const(m_sessionConnections))
        disconnect(connection);
}

void ImageEditorCanvas::setSession(ImageEditorSession *session)
{
    // Otherwise the previous session would go on triggering layouts here.
    for (const auto &connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
    m_session = session;
    if (session) {
        for (auto signal : {&ImageEditorSession::sizeChanged, &ImageEditorSession::revisionChanged,
                            &ImageEditorSession::selectionChanged, &ImageEditorSession::toolChanged,
                            &ImageEditorSession::cropRatioChanged, &ImageEditorSession::zoomChanged,
                            &ImageEditorSession::fitsWindowChanged, &ImageEditorSession::sampleChanged,
                            &ImageEditorSession::isSampleLockedChanged, &ImageEditorSession::isLoadingChanged})
            m_sessionConnections << connect(session, signal, this, &ImageEditorCanvas::sessionChanged);
        m_sessionConnections << connect(session, &QObject::destroyed, this, [this] { sessionChanged(); });
    }
    // Runs for a null session too, which releases the tile and hides the old image.
    sessionChanged();
}

void ImageEditorCanvas::sessionChanged()
{
    // Goes first, so that an outdated tile is gone before the layout and the repaint.
    m_canvas->synchronizeRevision();
    m_canvas->updateCursor();
    updateCanvas();
    m_canvas->update();
}

void ImageEditorCanvas::setPreviewStyle(const PreviewStyle &style)
{
    m_style = style;
    updateLoupe();
}

void ImageEditorCanvas::setLabel(const QString &label)
{
    m_canvas->setAccessibleName(label);
}

void ImageEditorCanvas::setBackingScale(std::optional<double> scale)
{
    m_backingScale = scale;
    updateCanvas();
}

double ImageEditorCanvas::backingScale() const
{
    // A missing or non-positive override falls back to the widget's own ratio, so callers can
    // divide by the result.
    if (m_backingScale && *m_backingScale > 0)
        return *m_backingScale;
    const double ratio = devicePixelRatioF();
    return ratio > 0 ? ratio : 1;
}

void ImageEditorCanvas::setAcceptsMouse(bool accepts)
{
    m_canvas->setAttribute(Qt::WA_TransparentForMouseEvents, !accepts);
    // A release would no longer arrive, so a drag in progress is ended here.
    if (!accepts) {
        m_canvas->m_pressed = false;
        m_canvas->m_panning = false;
        m_canvas->clearPointer();
    }
}

void ImageEditorCanvas::setRenderer(Renderer renderer)
{
    m_renderer = std::move(renderer);
}

void ImageEditorCanvas::setHoverSampler(Sampler sampler)
{
    m_sampler = std::move(sampler);
}

QPoint ImageEditorCanvas::scrollOrigin() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void ImageEditorCanvas::scrollTo(const QPointF &origin)
{
    // The scroll bar limits the value to its range, so callers may pass origins beyond the canvas.
    horizontalScrollBar()->setValue(int(std::lround(origin.x())));
    verticalScrollBar()->setValue(int(std::lround(origin.y())));
}

void ImageEditorCanvas::placeCanvas()
{
    m_canvas->move(-scrollOrigin());
}

void ImageEditorCanvas::updateCanvas()
{
    // Scroll bars that come or go resize the viewport, which lays out again: once more, after
    // this pass, rather than inside it.
    if (m_inLayout) {
        m_layoutAgain = true;
        return;
    }
    m_inLayout = true;
    // The limit of four passes ends the case where a scroll bar appears in one layout and vanishes
    // in the next.
    for (int pass = 0; pass < 4; ++pass) {
        m_layoutAgain = false;
        layoutOnce();
        if (!m_layoutAgain)
            break;
    }
    m_inLayout = false;
}

void ImageEditorCanvas::layoutOnce()
{
    ImageEditorSession *s = m_session;
    if (!s || s->size().width() <= 0 || s->size().height() <= 0)
        return;
    const QSize viewportSize = viewport()->size();
    const QSizeF viewportF(viewportSize);
    const double backing = backingScale();
    const QSizeF image = s->size();

    double pointScale = 0;
    if (s->fitsWindow()) {
        pointScale = Geometry::fitPointScale(image, viewportF);
        // Zoom counts device pixels per image pixel and pointScale counts points: at a backing
        // scale of 2, a pointScale of 0.5 is a zoom of 1.
        const double fitted = backing * pointScale;
        if (std::abs(fitted - s->zoom()) > tolerance) {
            // Written back later, never within the layout pass.
            QMetaObject::invokeMethod(
                this,
                [session = QPointer<ImageEditorSession>(s), fitted] {
                    // Checked again on delivery, as the session may be gone, have left fit mode or
                    // have reached this zoom by then.
                    if (session && session->fitsWindow() && std::abs(session->zoom() - fitted) > tolerance)
                        session->setZoomDirectly(fitted);
                },
                Qt::QueuedConnection);
        }
    } else {
        pointScale = s->zoom() / backing;
    }
    if (!(pointScale > 0) || !std::isfinite(pointScale))
        return;

    // The anchor is the image point at the middle of the old view. It must be computed before the
    // scale, image rectangle and previous viewport are overwritten below.
    const QSizeF previous = m_previousViewport.isEmpty() ? viewportF : QSizeF(m_previousViewport);
    const QPointF centre = QPointF(scrollOrigin()) + QPointF(previous.width() / 2, previous.height() / 2);
    const auto anchor = m_canvas->pointInImage(centre, true);
    const bool scaleChanged = std::abs(pointScale - m_canvas->m_pointScale) > tolerance;

    const Geometry::Layout layout = Geometry::layout(image, viewportF, pointScale);
    m_canvas->m_pointScale = pointScale;
    // The tolerance comes off before rounding up, so 800.000001 gives 800 and not 801, which could
    // bring up a needless scroll bar.
    const QSize canvasSize(int(std::ceil(layout.canvasSize.width() - tolerance)),
                           int(std::ceil(layout.canvasSize.height() - tolerance)));
    m_canvas->m_imageRect = layout.imageRect;
    m_canvas->resize(canvasSize);
    // Ranges are set before scrollTo(), which would otherwise be held to the old limits. A canvas
    // of 1000 in a viewport of 600 scrolls from 0 to 400.
    horizontalScrollBar()->setRange(0, std::max(canvasSize.width() - viewportSize.width(), 0));
    horizontalScrollBar()->setPageStep(viewportSize.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(canvasSize.height() - viewportSize.height(), 0));
    verticalScrollBar()->setPageStep(viewportSize.height());
    verticalScrollBar()->setSingleStep(20);

    // Recentring happens only when the scale or viewport changed; a selection or tool change must
    // not disturb the scroll position.
    if (!s->fitsWindow() && anchor && (scaleChanged || viewportSize != m_previousViewport))
        scrollTo(Geometry::originCentring(*anchor, layout.imageRect, pointScale, viewportF));
    // Needed even after scrollTo(), because a scroll bar whose value stays the same reports no
    // scrolling.
    placeCanvas();
    m_previousViewport = viewportSize;
    m_canvas->update();
    updateLoupe();
}

void ImageEditorCanvas::updateLoupe()
{
    ImageEditorSession *s = m_session;
    const auto pointer = m_canvas->m_pointerLocation;
    if (!s || s->tool() != ImageEditorTool::eyedropper || s->isSampleLocked() || !s->sample() || !pointer) {
        m_loupe->hide();
        return;
    }
    m_loupe->setContent(*s->sample(), m_style);
    const QRectF viewportRect(viewport()->geometry());
    // The view's position in the scroll area turns negative as it scrolls; adding it puts the
    // pointer in the same coordinates as the viewport's geometry.
    const QPointF cursor = QPointF(m_canvas->mapTo(this, QPoint(0, 0))) + *pointer;
    const QRectF frame = Geometry::loupeFrame(cursor, QSizeF(m_loupe->sizeHint()), viewportRect, true);
    m_loupe->setGeometry(frame.toAlignedRect());
    m_loupe->show();
    m_loupe->raise();
}

bool ImageEditorCanvas::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // Scroll bars shown or hidden during a layout lead back here, where updateCanvas() only
        // notes that another pass is due.
        updateCanvas();
        return false;
    }
    // Wheel events the canvas leaves alone scroll as usual.
    return QAbstractScrollArea::viewportEvent(event);
}

void ImageEditorCanvas::scrollContentsBy(int, int)
{
    placeCanvas();
    // Repainting also requests a tile for the part that has just come into view.
    m_canvas->update();
    // The loupe waits for the pointer to move again.
    m_canvas->m_pointerLocation.reset();
    updateLoupe();
}

void ImageEditorCanvas::keyPressEvent(QKeyEvent *event)
{
    // Keys the canvas did not take go on to the window, not to scrolling.
    event->ignore();
}

void ImageEditorCanvas::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The viewport size or device pixel ratio may differ from that of the last layout once the
    // widget is shown.
    updateCanvas();
}

} // namespace vanto
