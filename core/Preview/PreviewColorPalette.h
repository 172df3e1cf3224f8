#pragma once

#include "core/Preview/PreviewColor.h"
#include "core/Preview/PreviewColorPaletteState.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace vanto {

class WindowDragLock;

// Every visible text of the palette; the owner looks them up.
struct PreviewColorLabels {
    QString original;
    QString selected;
    QString hue;
    QString opacity;
    QString value;
    QString invalid;
    QString field;
};

// What the palette draws with: its owner's theme colours and the font-scale offset.
struct PreviewColorPaletteStyle {
    QColor foreground = Qt::black;
    QColor secondary = Qt::darkGray;
    QColor border = Qt::lightGray;
    double scale = 0;
};

// The editor of one colour in a colour item's preview: the colour as captured beside the one
// being edited, a saturation-brightness field, a hue slider, eight presets, a text field in a
// chosen notation, an opacity slider and a copy button. The owner holds the selected colour and
// the notation (set them, and follow the change signals) and decides what copying does. The
// rules live in PreviewColorPaletteState; this view drives it and redraws from it.
class PreviewColorPalette : public QWidget {
    Q_OBJECT
public:
    struct Options {
        PreviewColor original;
        PreviewColor selected;
        PreviewColorFormat format = PreviewColorFormat::hex;
        PreviewColorLabels labels;
        PreviewColorPaletteStyle style;
        // Accessibility label and tooltip of the copy button; none: no copy button.
        std::optional<QString> copyLabel;
        bool copyEnabled = true;
        // The copy button's tooltip instead of its label.
        std::optional<QString> copyDisabledReason;
        // None: no copy button.
        std::function<void()> onCopy;
        // Whether a palette control has the keyboard focus.
        std::function<void(bool)> onFocusChanged;
    };

    explicit PreviewColorPalette(Options options, QWidget *parent = nullptr);
    ~PreviewColorPalette() override;

    PreviewColor selectedColor() const { return m_state.selected(); }
    void setSelectedColor(const PreviewColor &color);
    PreviewColorFormat format() const { return m_state.format(); }
    void setFormat(PreviewColorFormat format);
    const PreviewColorPaletteState &state() const { return m_state; }
    PreviewColorPaletteMetrics metrics() const { return m_metrics; }

    // The controls, for the owner's layout checks and for tests.
    QWidget *colorField() const;
    QSlider *hueSlider() const { return m_hueSlider; }
    QSlider *opacitySlider() const { return m_opacitySlider; }
    QList<QAbstractButton *> presetButtons() const { return m_presets; }
    QComboBox *formatChoice() const { return m_formatChoice; }
    QLineEdit *valueField() const { return m_valueField; }
    // None when the palette has no copy button.
    QAbstractButton *copyButton() const { return m_copyButton; }
    QLabel *invalidMessage() const { return m_invalidMessage; }
    QLabel *selectedHexLabel() const { return m_selectedHex; }
    WindowDragLock &dragLock() const { return *m_dragLock; }

    class ColorField;

signals:
    void selectedColorChanged();
    void formatChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class HueSlider;
    class PresetButton;
    class Swatch;

    void refresh();
    void updateFocus();
    bool ownsFocus(const QWidget *focus) const;

    Options m_options;
    PreviewColorPaletteState m_state;
    PreviewColorPaletteMetrics m_metrics;
    Swatch *m_originalSwatch = nullptr;
    Swatch *m_selectedSwatch = nullptr;
    QLabel *m_selectedHex = nullptr;
    ColorField *m_field = nullptr;
    WindowDragLock *m_dragLock = nullptr;
    QSlider *m_hueSlider = nullptr;
    QList<QAbstractButton *> m_presets;
    QComboBox *m_formatChoice = nullptr;
    QLineEdit *m_valueField = nullptr;
    QAbstractButton *m_copyButton = nullptr;
    QSlider *m_opacitySlider = nullptr;
    QLabel *m_invalidMessage = nullptr;
    PreviewColor m_announcedColor;
    PreviewColorFormat m_announcedFormat;
    bool m_focusReported = false;
    QMetaObject::Connection m_focusConnection;
};

} // namespace vanto
