/*
 * Draws the small overlays of the image editor with plain painter code: a magnified block of
 * sampled pixels, the floating panel that sets it above a colour text, a spinner, and a holder
 * that delays the spinner. The panel calls the magnifier's static paint function instead of owning
 * a child widget, so both draw the same picture. The spinner's timer decides both its step and its
 * look. The holder has at most one pending work item, which shows the spinner when it runs.
 */
#include "core/ImageEditor/ImageEditorLoupe.h"

#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "core/ImageEditor/ImageCanvasGeometry.h"
#include "core/Preview/PreviewColor.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace vanto {

PixelMagnifier::PixelMagnifier(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PixelMagnifier::setSample(const ImagePixelSample &sample)
{
    m_sample = sample;
    update();
}

// Works in coordinates local to the area, since the grid and the marker are computed from its size
// alone. Layers go from back to front: grey backing, pixels, grid, frame. The painter may belong
// to another widget, as with the loupe, so the clip, the shift and the pens are undone at the end.
void PixelMagnifier::paint(QPainter &painter, const QRectF &area, const ImagePixelSample &sample)
{
    painter.save();
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    const QSizeF size = area.size();
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
    // Each pixel a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!sample.magnifier.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), size), sample.magnifier);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.35f), 0.5));
    for (const QLineF &line :
         PixelMagnifierGeometry::gridLines(size, sample.magnifier.width(), sample.magnifier.height()))
        painter.drawLine(line);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF marker = PixelMagnifierGeometry::marker(size, sample.point, sample.region);
    if (!marker.isEmpty())
        painter.drawRect(marker);
    painter.restore();
}

void PixelMagnifier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_sample);
}

ImageEditorLoupe::ImageEditorLoupe(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

void ImageEditorLoupe::setContent(const ImagePixelSample &sample, const PreviewStyle &style)
{
    m_sample = sample;
    m_style = style;
    // The hex text and the style's scale both feed sizeHint(), so a layout has to be told that the
    // hint may have changed.
    updateGeometry();
    update();
}

QString ImageEditorLoupe::colorText() const
{
    // Always hex, whatever the editor's format picker holds.
    return m_sample.color.value(PreviewColorFormat::hex);
}

double ImageEditorLoupe::minimumColumnWidth(double scale)
{
    // A scale of 2 gives 124. A negative scale counts as 0 and gives 112, although textFont() does
    // shrink with it.
    return 112 + 6 * std::max(scale, 0.0);
}

QFont ImageEditorLoupe::textFont() const
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt wants a point size above zero, so a strongly negative scale stops at 1.
    mono.setPointSizeF(std::max(12 + m_style.scale, 1.0));
    return mono;
}

QSize ImageEditorLoupe::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // The widest of the three wins. At scale 0, with text narrower than 112, the column is 112 and
    // the hint is 128 wide with the padding on both sides.
    const double column = std::max({minimumColumnWidth(m_style.scale), magnifierSide,
                                    metrics.horizontalAdvance(colorText())});
    const double height = magnifierSide + 6 + metrics.height();
    return QSize(int(std::ceil(column + 2 * padding)), int(std::ceil(height + 2 * padding)));
}

void ImageEditorLoupe::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel in on each side puts the one-wide border on whole pixels and keeps it inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 7, 7);
    painter.fillPath(shape, m_style.surface);
    painter.setPen(QPen(m_style.border, 1));
    painter.drawPath(shape);
    // The magnifier stays square and shrinks when the widget is smaller than its hint. Once the
    // padding uses up a side the result is zero or less, and it is not painted.
    const double side = std::min({magnifierSide, width() - 2 * padding, height() - 2 * padding});
    if (side > 0)
        PixelMagnifier::paint(painter, QRectF((width() - side) / 2, padding, side, side), m_sample);
    painter.setFont(textFont());
    painter.setPen(m_style.foreground);
    painter.drawText(QRectF(padding, padding + side + 6, width() - 2 * padding, height() - 2 * padding - side - 6),
                     Qt::AlignHCenter | Qt::AlignTop, colorText());
}

ActivitySpinner::ActivitySpinner(DesktopPreferences *preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 0.96 s.
        m_step = (m_step + 1) % 12;
        update();
    });
    if (m_preferences)
        connect(m_preferences, &DesktopPreferences::reduceMotionChanged, this, [this] { follow(); });
}

bool ActivitySpinner::isTurning() const
{
    return m_timer->isActive();
}

// The one place that starts the timer, reached on show and when the motion preference changes.
// Without preferences, or once they are destroyed, motion counts as allowed. The repaint is needed
// because a stopped timer also changes how the spokes look.
void ActivitySpinner::follow()
{
    const bool still = m_preferences && m_preferences->reduceMotion();
    if (isVisible() && !still)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        QColor spoke = base;
        // Without motion every spoke is drawn alike.
        const bool turning = m_timer->isActive();
        // The spoke just behind the step is the brightest and they fade backwards from there. At
        // step 3, spoke 2 gives (2 + 12 - 3) % 12 = 11 and alpha 1.0, while spoke 3 gives 0 and
        // alpha 0.15. Adding 12 keeps the remainder from going negative.
        spoke.setAlphaF(turning ? float(0.15 + 0.85 * ((i + 12 - m_step) % 12) / 11.0) : 0.6f);
        painter.setPen(QPen(spoke, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -5), QPointF(0, -10));
        painter.rotate(30);
    }
}

EditorDelayedProgress::EditorDelayedProgress(Scheduler &scheduler, DesktopPreferences *preferences, QWidget *parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_spinner(new ActivitySpinner(preferences, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    // An explicit hide keeps the spinner hidden when this widget is shown, until the delay has run
    // out.
    m_spinner->hide();
}

EditorDelayedProgress::~EditorDelayedProgress()
{
    if (m_delay)
        m_delay->cancel();
}

bool EditorDelayedProgress::isSpinnerShown() const
{
    // Asks for the spinner's own hidden flag, not isVisible(), so the answer does not depend on
    // whether the parents are on screen.
    return !m_spinner->isHidden();
}

void EditorDelayedProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can repeat. A wait under way is not started afresh, and a spinner already shown
    // needs none.
    if (m_delay || isSpinnerShown())
        return;
    m_delay = m_scheduler.schedule(std::chrono::milliseconds(100), [self = QPointer<EditorDelayedProgress>(this)] {
        if (!self)
            return;
        // A set m_delay means that the wait is still pending, so it is cleared as soon as the work
        // runs.
        self->m_delay.reset();
        self->m_spinner->show();
    });
}

void EditorDelayedProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_delay) {
        // Leaving the screen early ends the wait, and the next show starts again from the full 100
        // ms.
        m_delay->cancel();
        m_delay.reset();
    }
}

} // namespace vanto
