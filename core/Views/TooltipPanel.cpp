/*
 * Hosts one bubble view in a top-level window and keeps the view's geometry, the window mask and
 * the shadow in step. setContent and each resize run layoutContent, which insets the view and then
 * calls updateShape. setShaped switches between a shadow painted in the margin and a mask cut to
 * the bubble. A view that is not a TooltipDefaultView gets no shadow and a rectangular mask.
 */
#include "core/Views/TooltipPanel.h"

#include "core/Views/TooltipDefaultView.h"

#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace vanto {

TooltipPanel::TooltipPanel()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("vantoTooltipPanel"));
}

void TooltipPanel::setContent(QWidget *view, double inset)
{
    // Deletes the view held so far, so the view passed in must not be that same one.
    clearContent();
    m_content = view;
    m_inset = inset;
    view->setParent(this);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    layoutContent();
    view->show();
}

void TooltipPanel::clearContent()
{
    delete m_content.data();
    m_content = nullptr;
}

void TooltipPanel::setOwner(QWidget *ownerWindow)
{
    if (m_owner == ownerWindow)
        return;
    m_owner = ownerWindow;
    // windowHandle() is null until the native window exists, and then no transient parent could be
    // set.
    create();
    if (QWindow *window = windowHandle())
        window->setTransientParent(ownerWindow ? ownerWindow->windowHandle() : nullptr);
}

void TooltipPanel::setShaped(bool shaped)
{
    if (shaped == m_shaped)
        return;
    m_shaped = shaped;
    updateShape();
    update();
}

void TooltipPanel::paintEvent(QPaintEvent *)
{
    if (m_shaped)
        return;
    if (const auto *bubble = qobject_cast<const TooltipDefaultView *>(m_content.data())) {
        QPainter painter(this);
        bubble->paintShadow(painter, bubble->pos());
    }
}

void TooltipPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void TooltipPanel::layoutContent()
{
    if (!m_content)
        return;
    const int inset = int(std::lround(m_inset));
    // With an inset of 10, a panel of 120 by 50 gives the view 100 by 30 at (10, 10).
    m_content->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
    updateShape();
}

void TooltipPanel::updateShape()
{
    if (!m_shaped || !m_content) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRect bubble = m_content->geometry();
    if (const auto *view = qobject_cast<const TooltipDefaultView *>(m_content.data())) {
        // The outline is built from the view's own origin, so it is moved to the view's place in
        // the panel before it becomes the mask.
        const QPainterPath outline = view->surface().path(QRectF(QPointF(0, 0), QSizeF(bubble.size())));
        setMask(QRegion(outline.translated(bubble.topLeft()).toFillPolygon().toPolygon()));
    } else {
        setMask(QRegion(bubble));
    }
}

} // namespace vanto
