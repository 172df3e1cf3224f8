#pragma once

#include "core/Views/DynamicColor.h"
#include "core/Views/SymbolName.h"

#include <QMargins>
#include <QToolButton>

namespace vanto {

// The small buttons and menu labels of the settings' cards: an optional symbol, the text and an
// optional trailing symbol, padded, on the hover fill in a rounded outline (or bare, borderless).
// A menu set on it opens on a press, without the style's arrow.
class SettingsCapsuleButton : public QToolButton {
    Q_OBJECT
public:
    struct Look {
        double fontSize = 12;
        QFont::Weight weight = QFont::Medium;
        DynamicColor textColor;
        QMargins padding{12, 8, 12, 8};
        double cornerRadius = 7;
        // Without a capsule: no fill and no outline.
        bool bordered = true;
    };
    struct Symbol {
        SymbolName name;
        double size = 0;
        DynamicColor color;
    };

    SettingsCapsuleButton(const QString &text, const Look &look, QWidget *parent = nullptr);

    void setLeadingSymbol(const Symbol &symbol);
    void setTrailingSymbol(const Symbol &symbol, double spacing);
    // The width the content takes at the least (a symbol alone in a wider frame).
    void setMinimumContentWidth(int width);
    const Look &look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize contentSize() const;

    Look m_look;
    Symbol m_leading;
    Symbol m_trailing;
    double m_trailingSpacing = 0;
    int m_minimumContentWidth = 0;
};

} // namespace vanto
