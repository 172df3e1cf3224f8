#pragma once

#include <QPointer>
#include <QWidget>

namespace vanto {

// The window that carries the bubble: frameless, translucent, transparent to the mouse, shown
// without activation and never taking the keyboard focus; an X11 tooltip window, transient for
// the owner's window. One panel serves every tooltip of the process; it paints the default
// bubble's shadow in the margin around it while a compositor runs.
class TooltipPanel : public QWidget {
    Q_OBJECT
public:
    TooltipPanel();

    // Puts the bubble view in, with a transparent margin of `inset` around it for its shadow;
    // the previous view is deleted.
    void setContent(QWidget *view, double inset);
    QWidget *content() const { return m_content; }
    void clearContent();
    // Makes the panel transient for the owner's window (the "parent window" of the bubble).
    void setOwner(QWidget *ownerWindow);
    // Without a compositor: no shadow, and the window's shape is the bubble's outline, so that
    // no clear pixel shows black around it.
    void setShaped(bool shaped);
    bool isShaped() const { return m_shaped; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();
    void updateShape();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_owner;
    double m_inset = 0;
    bool m_shaped = false;
};

} // namespace vanto
