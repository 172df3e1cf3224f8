/*
 * Paints and tracks a small round close control, and paints an inert grey dot of the same size.
 * Mouse events change two flags, hovered and pressed, and each change asks for a repaint, where
 * the flags pick the fill and decide whether the cross is drawn. A left press followed by a
 * release inside the widget ends in performClose(), and the accessible button's press action
 * arrives there too, so both routes run the same closure.
 */
#include "app/Views/Components/TrafficLightCloseButton.h"

#include "app/Models/LocalizationManager.h"
#include "core/Views/ViewAppearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vanto {

namespace {

class CloseButtonAccessible : public QAccessibleWidget {
public:
    explicit CloseButtonAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // Looked up at each query, so this name comes from the current translation, while the one
        // set in the constructor is taken once.
        if (t == QAccessible::Name)
            return L10n(QStringLiteral("common.close"), QStringLiteral("Close"));
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // The cast holds because closeButtonAccessible() builds this interface only for objects
        // that matched the button's class name.
        if (name == pressAction())
            static_cast<TrafficLightCloseButton *>(widget())->performClose();
    }
};

QAccessibleInterface *closeButtonAccessible(const QString &className, QObject *object)
{
    // Qt asks the installed factories for an object's class name and then for its base classes; a
    // null answer passes the question on.
    if (className == QLatin1String(TrafficLightCloseButton::staticMetaObject.className()) && object->isWidgetType())
        return new CloseButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

QRectF centredDisc(const QRectF &bounds)
{
    // Uses only the size of the bounds, not their origin, so it fits a widget's rect(), which
    // starts at 0,0. For a side of 14 and a disc of 12 the offset is (14 - 12) / 2 = 1, which
    // leaves room for the outline.
    return QRectF((bounds.width() - TrafficLightCloseButton::discSide) / 2,
                  (bounds.height() - TrafficLightCloseButton::discSide) / 2, TrafficLightCloseButton::discSide,
                  TrafficLightCloseButton::discSide);
}

} // namespace

TrafficLightCloseButton::TrafficLightCloseButton(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
{
    // A function-local static runs its initialiser once, so further buttons don't install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(closeButtonAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(L10n(QStringLiteral("common.close"), QStringLiteral("Close")));
}

void TrafficLightCloseButton::performClose()
{
    // The closure is empty by default, and calling an empty std::function throws.
    if (m_onClose)
        m_onClose();
}

QColor TrafficLightCloseButton::discColor(bool pressed)
{
    return pressed ? QColor::fromRgbF(0.85f, 0.30f, 0.27f) : QColor::fromRgbF(1.0f, 0.37f, 0.34f);
}

void TrafficLightCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = centredDisc(rect());
    painter.setBrush(discColor(m_isPressed));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.15f), 0.5));
    painter.drawEllipse(disc);
    if (m_isHovered) {
        QPen cross(QColor::fromRgbF(0.3f, 0.05f, 0.05f), 1.2);
        cross.setCapStyle(Qt::RoundCap);
        painter.setPen(cross);
        // With the disc spanning 1 to 13, the inset of 3.5 runs this stroke from (4.5, 4.5) to
        // (9.5, 9.5).
        painter.drawLine(QPointF(disc.left() + 3.5, disc.top() + 3.5), QPointF(disc.right() - 3.5, disc.bottom() - 3.5));
        painter.drawLine(QPointF(disc.left() + 3.5, disc.bottom() - 3.5), QPointF(disc.right() - 3.5, disc.top() + 3.5));
    }
}

void TrafficLightCloseButton::enterEvent(QEnterEvent *)
{
    if (!m_isHovered) {
        m_isHovered = true;
        update();
    }
}

void TrafficLightCloseButton::leaveEvent(QEvent *)
{
    // Leaving while the button is held changes nothing until the release.
    if (m_isPressed && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    if (m_isHovered || m_isPressed) {
        m_isHovered = false;
        m_isPressed = false;
        update();
    }
}

void TrafficLightCloseButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_isPressed) {
        m_isPressed = true;
        update();
    }
}

void TrafficLightCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The flag is cleared before the closure runs, and a release with no recorded press stops
    // here.
    const bool wasPressed = m_isPressed;
    m_isPressed = false;
    if (!wasPressed)
        return;
    update();
    // toPoint() rounds, and the rect covers pixels 0 to 13: a release at x = 13.4 closes, one at
    // 13.6 rounds to 14 and does not. The closure comes last, so no member is touched after it.
    if (rect().contains(event->position().toPoint()))
        performClose();
}

DisabledTrafficLightDot::DisabledTrafficLightDot(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(TrafficLightCloseButton::side, TrafficLightCloseButton::side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DisabledTrafficLightDot::paintEvent(QPaintEvent *)
{
    const bool dark = ViewAppearance::isDark(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double white = fillWhite(dark);
    painter.setBrush(QColor::fromRgbF(white, white, white));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, outlineOpacity(dark)), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawEllipse(centredDisc(rect()));
}

} // namespace vanto
