#pragma once

#include "core/Views/TooltipRenderContext.h"
#include "core/Views/TooltipSurface.h"

#include <QWidget>

namespace vanto {

// The default bubble: an optional symbol beside a column of title, message and shortcut, padded
// by the style and, on the edge that faces the control, by the arrow's height; drawn over the
// bubble outline and stroked with the border. Its size hint is its ideal (unwrapped) size; with
// a given width its height follows the wrapped text.
class TooltipDefaultView : public QWidget {
    Q_OBJECT
public:
    static constexpr double symbolSpacing = 7;
    static constexpr double lineSpacing = 3;

    explicit TooltipDefaultView(const TooltipRenderContext &context, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    const TooltipRenderContext &context() const { return m_context; }
    // The outline's edge in left-to-right terms: the attachment edge, mirrored under right-to-left.
    TooltipEdge surfaceEdge() const;
    TooltipSurface surface() const;
    // The border as drawn: its colour and width (0: none).
    QColor borderColor() const;
    double borderWidth() const;
    // The fill as drawn.
    QColor fillColor() const;
    // Draws the bubble's shadow with the view's top left at `origin`: the window around the
    // view paints it, since the shadow reaches beyond the view.
    void paintShadow(QPainter &painter, const QPointF &origin) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line {
        QString text;
        QFont font;
        bool secondary = false;
    };
    QList<Line> lines() const;
    QMarginsF totalPadding() const;
    double symbolSide() const;
    double textHeight(double width) const;

    TooltipRenderContext m_context;
};

} // namespace vanto
