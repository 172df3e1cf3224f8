#pragma once

#include "core/Views/DynamicColor.h"
#include "core/Views/SymbolName.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace vanto {

class SettingsIcon;

// Makes the settings' symbol drawings known to SymbolImage.
void ensureSettingsSymbols();

// The content of one category. It is built each time its category is shown and destroyed when
// left; teardown() runs first, for clean-ups that must not wait for the destruction.
class SettingsTabView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void teardown() {}
};

// A text in the settings: its font is base + offset points (or fixed), its colour a design token
// resolved where it is drawn.
class SettingsLabel : public QLabel {
    Q_OBJECT
public:
    SettingsLabel(const QString &text, double baseSize, QFont::Weight weight, const DynamicColor &color,
                  QWidget *parent = nullptr);

    // The size that follows the text size; a fixed label ignores it.
    void setFontScaleOffset(double offset);
    void setFixedSize(bool fixed) { m_fixed = fixed; }
    // A wrapping label beside free space: it asks for its whole text on one line and wraps
    // only when the row is narrower than that.
    void setPrefersOneLine(bool prefers);
    void setColor(const DynamicColor &color);
    double baseSize() const { return m_baseSize; }
    // The size drawn, in points.
    double fontSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_baseSize;
    QFont::Weight m_weight;
    DynamicColor m_color;
    bool m_fixed = false;
    bool m_prefersOneLine = false;
};

// A symbol drawn in one colour, `size` points square.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(SymbolName name, double size, const DynamicColor &color, QWidget *parent = nullptr);
    SymbolName name() const { return m_name; }
    double symbolSize() const { return m_size; }
    void setSymbolSize(double size);
    void setColor(const DynamicColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SymbolName m_name;
    double m_size;
    DynamicColor m_color;
};

// A card of the settings: hudSurface, rounded 10, a 1-point hudBorder outline. Rows added are
// stacked without spacing and separated by dividers at 0.2 opacity.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget *parent = nullptr);
    void addRow(QWidget *row);
    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    int m_rows = 0;
};

// A switch tinted hudAccent when on.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row of a card: the boxed icon, the title, a spacer and the switch; the help text is the whole
// row's tooltip. Each toggle calls onToggle with the new value, which the caller writes.
class SettingsSwitchRow : public QWidget {
    Q_OBJECT
public:
    SettingsSwitchRow(SymbolName icon, const QString &title, const QString &help, bool isOn, double fontScaleOffset,
                      std::function<void(bool)> onToggle, QWidget *parent = nullptr);
    SettingsSwitch *switchButton() const { return m_switch; }
    SettingsLabel *titleLabel() const { return m_title; }
    SettingsIcon *icon() const { return m_icon; }
    void setOn(bool on);

private:
    SettingsIcon *m_icon;
    SettingsLabel *m_title;
    SettingsSwitch *m_switch;
};

// The heading of a group of settings: 18 + offset points, bold, hudPrimaryText.
class SettingsSectionHeading : public SettingsLabel {
    Q_OBJECT
public:
    SettingsSectionHeading(const QString &text, double fontScaleOffset, QWidget *parent = nullptr);
};

} // namespace vanto
