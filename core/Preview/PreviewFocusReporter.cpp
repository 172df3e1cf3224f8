/*
 * Turns the application's focus changes into a yes or no for one view. m_focused remembers the
 * last answer, so focus moving around elsewhere reports nothing.
 */
#include "core/Preview/PreviewFocusReporter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vanto {

PreviewFocusReporter::PreviewFocusReporter(QWidget *view, std::function<bool(const QWidget *)> isTarget)
    : QObject(view)
    , m_view(view)
    , m_isTarget(std::move(isTarget))
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    view->installEventFilter(this);
}

void PreviewFocusReporter::focusMoved(QWidget *now)
{
    // Null means no widget has focus. The predicate comes last, so it sees only the view and
    // widgets inside it.
    const bool inside = now && (now == m_view || m_view->isAncestorOf(now)) && m_isTarget(now);
    if (inside) {
        m_focused = true;
        emit focusChanged(true);
    } else if (m_focused) {
        m_focused = false;
        emit focusChanged(false);
    }
}

bool PreviewFocusReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Hide) {
        m_focused = false;
        emit focusChanged(false);
    }
    // The event is only watched, so the view still handles it.
    return false;
}

} // namespace vanto
