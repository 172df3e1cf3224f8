#pragma once

#include <QGraphicsOpacityEffect>

namespace vanto {

// The opacity of a whole screen or layer while it fades in or out. At full opacity Qt's own
// effect paints its widget straight with the painter it shares with any effect further down,
// which then cannot begin its own paint (the section's dimmed button in the settings, a fading
// banner in the list): the widgets under that inner effect go unpainted and the outer painter is
// left unbalanced. This one paints through a pixmap at every opacity.
class LayerFadeEffect : public QGraphicsOpacityEffect {
    Q_OBJECT
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter *painter) override;
};

} // namespace vanto
