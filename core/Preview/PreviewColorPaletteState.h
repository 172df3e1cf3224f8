#pragma once

#include "core/Preview/PreviewColor.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>

namespace vanto {

// Lengths of the colour palette that follow the text size (scale: the font-scale offset).
struct PreviewColorPaletteMetrics {
    double bodyFont = 11;
    double swatchHexFont = 10;
    double fieldHeight = 90;
    double copySymbol = 12;
    double copySide = 26;

    static PreviewColorPaletteMetrics forScale(double scale);
};

// The rules of the colour palette, apart from its widgets: the text field's text, the hue that
// greys keep, the invalid flag, the selected colour and the notation. The widgets call the
// actions and redraw from the readers. Every action sets only what differs and ignores calls
// made while it runs (the widgets' own signals), so no loop needs equality to end.
class PreviewColorPaletteState {
public:
    static constexpr std::array<const char *, 8> presets{"#F44336", "#FF9800", "#FFEB3B", "#00C853",
                                                         "#00BCD4", "#3478F6", "#7C5CFC", "#E91E63"};
    static constexpr double arrowStep = 0.02;
    static constexpr double adjustmentStep = 0.05;
    static constexpr double markerSize = 12;

    enum class Move { up, down, left, right };

    explicit PreviewColorPaletteState(PreviewColor selected = {}, PreviewColorFormat format = PreviewColorFormat::hex);

    const QString &input() const { return m_input; }
    double hue() const { return m_hue; }
    bool isInvalid() const { return m_invalid; }
    const PreviewColor &selected() const { return m_selected; }
    PreviewColorFormat format() const { return m_format; }
    bool isInputFocused() const { return m_inputFocused; }
    // How often the palette has written the text field (typing not counted).
    int inputRewrites() const { return m_inputRewrites; }

    // Called once after every action that changed something, before the action returns.
    std::function<void()> onChanged;

    // --- Actions ----------------------------------------------------------------------------------
    // Shown: the hue and the text follow the selected colour.
    void appear();
    // The owner's colour, or a colour from another control.
    void setSelected(const PreviewColor &color);
    void setFormat(PreviewColorFormat format);
    // The hue slider.
    void setHue(double hue);
    // The opacity slider (0...1).
    void setOpacity(double alpha);
    // What the user typed. While the field has the focus the colour follows at once but the text
    // stays as typed until Return or focus loss, so that "#123" can still grow into "#123456".
    void typeInput(const QString &text);
    // Return.
    void commit();
    void setInputFocused(bool focused);
    // A drag in the saturation-brightness field, in its own coordinates.
    void dragField(const QPointF &location, const QSizeF &fieldSize);
    // The arrow keys in the focused field.
    void moveInField(Move move);
    // Assistive technologies' increment and decrement of the field.
    void adjustField(bool increment);
    // False for an index out of range or a preset that cannot be read.
    bool pressPreset(int index);

    // --- Pure rules -------------------------------------------------------------------------------
    // The preset matches the first seven characters of the colour's hex text (alpha ignored).
    static bool isPresetCurrent(const PreviewColor &color, int index);
    // Top-left corner of the field's marker: it stays wholly inside the field.
    static QPointF markerOrigin(const PreviewColor &color, const QSizeF &fieldSize);

private:
    class Action;

    void applySelected(const PreviewColor &color, bool rewriteInput);
    void writeInput(const QString &text);
    void readInput(bool rewriteInput);
    void followHue(const PreviewColor &color);

    PreviewColor m_selected;
    PreviewColorFormat m_format;
    QString m_input;
    double m_hue = 0;
    bool m_invalid = false;
    bool m_inputFocused = false;
    int m_inputRewrites = 0;
    bool m_acting = false;
    bool m_changed = false;
    int m_writeDepth = 0;
};

} // namespace vanto
