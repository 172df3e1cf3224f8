#include "core/Views/TooltipPanel.h"

#include "core/Views/TooltipDefaultView.h"

#include <QPainter>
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
    create();
    if (QWindow *window = windowHandle())
        window->setTransientParent(ownerWindow ? ownerWindow->windowHandle() : nullptr);
}

void TooltipPanel::paintEvent(QPaintEvent *)
{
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
    m_content->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

} // namespace vanto
