/*
 * Draws one focus ring for the whole application. An event filter on the application object sees
 * focus and mouse events before their targets do, remembers whether the keyboard moved the focus,
 * and hands the newly focused widget to follow(), which moves, shows or hides a single overlay.
 * That overlay is a child of the ringed control and tracks its size through a filter of its own.
 * The QApplication must exist before install() runs, because it owns the ring.
 */
#include "core/Views/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vanto {

namespace {

FocusRing *instance = nullptr;

// Drawn over the control, inside its edge: a ring outside it would be cut by the control's
// parents wherever the control sits against their edge.
class FocusRingView : public QWidget {
public:
    FocusRingView(QWidget &control, const FocusRing &ring)
        : QWidget(&control)
        , m_ring(ring)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control.rect());
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Children laid over the control later would cover the ring.
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QVariant radius = parentWidget()->property(FocusRing::cornerRadiusProperty);
        // The stroke is centred on its path, so bounds and radius both shrink by half the line
        // width: a control radius of 5 gives a path radius of 4.
        const double inset = FocusRing::lineWidth / 2;
        const QRectF bounds = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const double r = std::clamp((radius.isValid() ? radius.toDouble() : FocusRing::defaultCornerRadius) - inset, 0.0,
                                    std::min(bounds.width(), bounds.height()) / 2);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_ring.color().resolved(this), FocusRing::lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, r, r);
    }

private:
    const FocusRing &m_ring;
};

} // namespace

FocusRing::FocusRing(QObject *parent)
    : QObject(parent)
{
}

FocusRing &FocusRing::install(const DynamicColor &color)
{
    if (!instance) {
        instance = new FocusRing(qApp);
        qApp->installEventFilter(instance);
        // Resets the pointer when the application deletes the ring, so installed() never returns a
        // dead object.
        connect(instance, &QObject::destroyed, [] { instance = nullptr; });
    }
    instance->m_color = color;
    if (instance->m_view)
        instance->m_view->update();
    return *instance;
}

FocusRing *FocusRing::installed()
{
    return instance;
}

QWidget *FocusRing::ringedControl() const
{
    return m_view && m_view->isVisible() ? m_view->parentWidget() : nullptr;
}

bool FocusRing::takesRing(const QWidget *control) const
{
    // The bit test also accepts StrongFocus and WheelFocus, which contain TabFocus.
    return control && (control->focusPolicy() & Qt::TabFocus) && control->isVisible()
        && !control->property(drawsOwnFocusProperty).toBool() && !(control->window()->windowType() == Qt::Popup);
}

void FocusRing::follow(QWidget *focus)
{
    const bool shows = m_fromKeyboard && takesRing(focus) && focus->window()->isActiveWindow();
    if (!shows) {
        if (m_view)
            m_view->hide();
        return;
    }
    // The overlay dies with its control, which leaves the QPointer null; otherwise an overlay on
    // another control is deleted here, so at most one exists.
    if (!m_view || m_view->parentWidget() != focus) {
        delete m_view;
        m_view = new FocusRingView(*focus, *this);
    }
    m_view->raise();
    m_view->show();
    m_view->update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget != QApplication::focusWidget())
            break;
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            m_fromKeyboard = true;
            break;
        case Qt::MouseFocusReason:
            m_fromKeyboard = false;
            break;
        // Other reasons, such as window activation or a setFocus() from code, keep the previous
        // verdict, so a ring placed by Tab can come back after a window switch.
        default:
            break;
        }
        follow(widget);
        break;
    }
    case QEvent::FocusOut:
        if (m_view && watched == m_view->parentWidget())
            m_view->hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_fromKeyboard) {
            m_fromKeyboard = false;
            if (m_view)
                m_view->hide();
        }
        break;
    default:
        break;
    }
    // The filter only observes: returning true would withhold the event from its target.
    return false;
}

} // namespace vanto
