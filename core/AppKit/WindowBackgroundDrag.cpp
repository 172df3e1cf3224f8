#include "core/AppKit/WindowBackgroundDrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QVariant>
#include <QWidget>

namespace vanto {

WindowBackgroundDrag::WindowBackgroundDrag(QWidget &window)
    : QObject(&window)
    , m_window(&window)
{
    window.installEventFilter(this);
}

bool WindowBackgroundDrag::isMovableByBackground(const QWidget &window)
{
    return window.property(movableByBackgroundProperty).toBool();
}

bool WindowBackgroundDrag::eventFilter(QObject *watched, QEvent *event)
{
    // Presses and moves that a child left unaccepted are passed on to the window, where this
    // filter sees them: they landed on the background.
    if (watched != m_window || !m_window)
        return false;
    QWidget &window = *m_window;
    switch (event->type()) {
    // A press soon after a click comes as a double click: it starts a drag all the same.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_phase = Phase::idle;
        if (mouse->button() != Qt::LeftButton || !isMovableByBackground(window))
            return false;
        m_pressPosition = mouse->globalPosition().toPoint();
        m_startPosition = window.pos();
        m_phase = Phase::pressed;
        mouse->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_phase == Phase::idle)
            return false;
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_phase = Phase::idle;
            return false;
        }
        const QPoint delta = mouse->globalPosition().toPoint() - m_pressPosition;
        if (m_phase == Phase::pressed) {
            // A lock taken since the press, or a press that has not become a drag yet.
            if (!isMovableByBackground(window)) {
                m_phase = Phase::idle;
                return false;
            }
            if (delta.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
                return true;
            m_phase = Phase::moving;
        }
        window.move(m_startPosition + delta);
        mouse->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_phase = Phase::idle;
        return false;
    case QEvent::Hide:
        m_phase = Phase::idle;
        return false;
    default:
        return false;
    }
}

} // namespace vanto
