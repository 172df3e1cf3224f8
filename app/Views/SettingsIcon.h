#pragma once

#include "core/Views/DynamicColor.h"
#include "core/Views/SymbolName.h"

#include <QWidget>

namespace vanto {

// A symbol in a rounded square, as the settings rows show it: the symbol at 16 + offset points
// in a square of 32 + offset (never below 32), on the hover colour at 80 % when boxed.
class SettingsIcon : public QWidget {
    Q_OBJECT
public:
    SettingsIcon(SymbolName name, double fontScaleOffset, const DynamicColor &color, bool boxed,
                 QWidget *parent = nullptr);

    SymbolName name() const { return m_name; }
    double symbolSize() const;
    double side() const;
    void setFontScaleOffset(double offset);
    void setColor(const DynamicColor &color);
    void setBoxed(bool boxed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SymbolName m_name;
    double m_fontScaleOffset;
    DynamicColor m_color;
    bool m_boxed;
};

} // namespace vanto
