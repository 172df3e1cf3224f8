/*
 * Keeps the selected colour, the held hue, the text and the invalid flag in step whichever of them
 * an action changes. Each public action opens an Action guard, works through the private helpers,
 * and leaves the notification to the guard's destructor. Colour and text feed each other:
 * applySelected writes the text through writeInput, whose read-back by readInput can apply the
 * parsed colour again. The hue is stored apart from the colour because a grey cannot carry one,
 * and edits in the field build their colour from that stored hue.
 */
#include "core/Preview/PreviewColorPaletteState.h"

#include "core/Services/ColorDetectionHelper.h"

#include <algorithm>

namespace vanto {

PreviewColorPaletteMetrics PreviewColorPaletteMetrics::forScale(double scale)
{
    // A negative scale shrinks the fonts but not the field or the copy button. Scale 4 gives a
    // body font of 15, a field height of 102 and a symbol capped at 14; scale -2 gives 9, 90 and
    // 10.
    const double grow = std::max(0.0, scale);
    PreviewColorPaletteMetrics metrics;
    metrics.bodyFont = 11 + scale;
    metrics.swatchHexFont = 10 + scale;
    metrics.fieldHeight = 90 + 3 * grow;
    metrics.copySymbol = std::min(12 + scale, 14.0);
    metrics.copySide = 26 + grow;
    return metrics;
}

// One user action: calls made while it runs are ignored, and onChanged is called once at its end
// when anything changed.
class PreviewColorPaletteState::Action {
public:
    explicit Action(PreviewColorPaletteState &state)
        : m_state(state)
        , m_active(!state.m_acting)
    {
        if (m_active) {
            m_state.m_acting = true;
            m_state.m_changed = false;
        }
    }
    ~Action()
    {
        if (!m_active)
            return;
        // m_acting is still true here, so actions that redrawn widgets trigger from inside
        // onChanged are ignored instead of starting a new round.
        if (m_state.m_changed && m_state.onChanged)
            m_state.onChanged();
        m_state.m_acting = false;
    }
    explicit operator bool() const { return m_active; }

private:
    PreviewColorPaletteState &m_state;
    bool m_active;
};

PreviewColorPaletteState::PreviewColorPaletteState(PreviewColor selected, PreviewColorFormat format)
    : m_selected(selected)
    , m_format(format)
{
}

void PreviewColorPaletteState::followHue(const PreviewColor &color)
{
    // A grey has no hue of its own: the field and the slider keep theirs.
    const PreviewColor::Hsv hsv = color.hsv();
    if (hsv.s > 0 && hsv.h != m_hue) {
        m_hue = hsv.h;
        m_changed = true;
    }
}

void PreviewColorPaletteState::applySelected(const PreviewColor &color, bool rewriteInput)
{
    if (color == m_selected)
        return;
    // The colour is stored before the text is written, so that reading the text back compares
    // against the new colour and stops when they are equal.
    m_selected = color;
    m_changed = true;
    followHue(color);
    // An unreadable text stays as typed while other controls change the colour.
    if (!m_invalid && rewriteInput)
        writeInput(color.value(m_format));
}

void PreviewColorPaletteState::writeInput(const QString &text)
{
    // The read-back of a canonical text settles within one more round; the bound is a guard.
    if (text == m_input || m_writeDepth >= 2)
        return;
    ++m_writeDepth;
    m_input = text;
    ++m_inputRewrites;
    m_changed = true;
    // If the notation yields a slightly different colour on reading, that colour becomes the
    // selected one and its own text is written at depth 1; a third nested write is refused.
    readInput(true);
    --m_writeDepth;
}

void PreviewColorPaletteState::readInput(bool rewriteInput)
{
    const std::optional<PreviewColor> parsed = PreviewColor::parse(m_input, m_format);
    if (m_invalid != !parsed) {
        m_invalid = !parsed;
        m_changed = true;
    }
    if (parsed)
        applySelected(*parsed, rewriteInput);
}

void PreviewColorPaletteState::appear()
{
    Action action(*this);
    if (!action)
        return;
    const double hue = m_selected.hsv().h;
    if (hue != m_hue) {
        m_hue = hue;
        m_changed = true;
    }
    // The flag is cleared by hand because writeInput returns without reading when the text is
    // already the wanted one.
    if (m_invalid) {
        m_invalid = false;
        m_changed = true;
    }
    writeInput(m_selected.value(m_format));
}

void PreviewColorPaletteState::setSelected(const PreviewColor &color)
{
    Action action(*this);
    if (action)
        applySelected(color, true);
}

void PreviewColorPaletteState::setFormat(PreviewColorFormat format)
{
    Action action(*this);
    if (!action || format == m_format)
        return;
    // The notation must change before the write, since readInput parses with m_format.
    m_format = format;
    m_invalid = false;
    m_changed = true;
    writeInput(m_selected.value(format));
}

void PreviewColorPaletteState::setHue(double hue)
{
    Action action(*this);
    if (!action || hue == m_hue)
        return;
    m_hue = std::clamp(hue, 0.0, 1.0);
    m_changed = true;
    const PreviewColor::Hsv hsv = m_selected.hsv();
    // For a grey or black the rebuilt colour can equal the current one, so applySelected does
    // nothing; the new hue is still kept and reported through m_changed.
    applySelected(PreviewColor::fromHsv(m_hue, hsv.s, hsv.v, m_selected.alpha), true);
}

void PreviewColorPaletteState::setOpacity(double alpha)
{
    Action action(*this);
    if (!action)
        return;
    PreviewColor color = m_selected;
    color.alpha = std::clamp(alpha, 0.0, 1.0);
    applySelected(color, true);
}

void PreviewColorPaletteState::typeInput(const QString &text)
{
    Action action(*this);
    if (!action || text == m_input)
        return;
    m_input = text;
    m_changed = true;
    // Unreadable text only raises the invalid flag; the last readable colour remains selected.
    readInput(!m_inputFocused);
}

void PreviewColorPaletteState::commit()
{
    Action action(*this);
    if (!action)
        return;
    const std::optional<PreviewColor> parsed = PreviewColor::parse(m_input, m_format);
    if (!parsed) {
        if (!m_invalid) {
            m_invalid = true;
            m_changed = true;
        }
        return;
    }
    // This must come before applySelected, which does not rewrite the text while the flag is set.
    if (m_invalid) {
        m_invalid = false;
        m_changed = true;
    }
    // The hue is taken even from a grey here, unlike in followHue.
    const double hue = parsed->hsv().h;
    if (hue != m_hue) {
        m_hue = hue;
        m_changed = true;
    }
    applySelected(*parsed, true);
    // A text that already denoted the selected colour is made canonical too.
    writeInput(m_selected.value(m_format));
}

void PreviewColorPaletteState::setInputFocused(bool focused)
{
    Action action(*this);
    if (!action || focused == m_inputFocused)
        return;
    m_inputFocused = focused;
    m_changed = true;
    // Leaving the field makes a readable text canonical; an unreadable one stays, with its flag.
    if (!focused && !m_invalid)
        writeInput(m_selected.value(m_format));
}

void PreviewColorPaletteState::dragField(const QPointF &location, const QSizeF &fieldSize)
{
    Action action(*this);
    // The negated comparisons also reject NaN, and an empty field would otherwise cause a division
    // by zero.
    if (!action || !(fieldSize.width() > 0) || !(fieldSize.height() > 0))
        return;
    // In a 200 by 90 field, the point (50, 22.5) gives saturation 0.25 and brightness 0.75. A drag
    // beyond the edge is held at the nearest limit.
    const double s = std::clamp(location.x() / fieldSize.width(), 0.0, 1.0);
    const double v = std::clamp(1 - location.y() / fieldSize.height(), 0.0, 1.0);
    applySelected(PreviewColor::fromHsv(m_hue, s, v, m_selected.alpha), true);
}

void PreviewColorPaletteState::moveInField(Move move)
{
    Action action(*this);
    if (!action)
        return;
    const PreviewColor::Hsv hsv = m_selected.hsv();
    double s = hsv.s;
    double v = hsv.v;
    switch (move) {
    case Move::up:
        v += arrowStep;
        break;
    case Move::down:
        v -= arrowStep;
        break;
    case Move::left:
        s -= arrowStep;
        break;
    case Move::right:
        s += arrowStep;
        break;
    }
    // Clamping makes a step at the edge stop there: saturation 0.99 moved right becomes 1, not
    // 1.01. Using m_hue lets a grey regain its former tint when moved right.
    applySelected(PreviewColor::fromHsv(m_hue, std::clamp(s, 0.0, 1.0), std::clamp(v, 0.0, 1.0), m_selected.alpha),
                  true);
}

void PreviewColorPaletteState::adjustField(bool increment)
{
    Action action(*this);
    if (!action)
        return;
    const PreviewColor::Hsv hsv = m_selected.hsv();
    // Only the brightness moves; 0.98 incremented ends at 1.
    const double v = std::clamp(hsv.v + (increment ? adjustmentStep : -adjustmentStep), 0.0, 1.0);
    applySelected(PreviewColor::fromHsv(m_hue, hsv.s, v, m_selected.alpha), true);
}

bool PreviewColorPaletteState::pressPreset(int index)
{
    Action action(*this);
    if (!action || index < 0 || index >= int(presets.size()))
        return false;
    const std::optional<PreviewColor> preset = PreviewColor::fromHex(QString::fromLatin1(presets[size_t(index)]));
    if (!preset)
        return false;
    const double hue = preset->hsv().h;
    if (hue != m_hue) {
        m_hue = hue;
        m_changed = true;
    }
    // The preset gives the tint; the opacity stays the user's.
    applySelected(PreviewColor(preset->red, preset->green, preset->blue, m_selected.alpha), true);
    // True means the preset was applied, even when it was already the selected colour.
    return true;
}

bool PreviewColorPaletteState::isPresetCurrent(const PreviewColor &color, int index)
{
    if (index < 0 || index >= int(presets.size()))
        return false;
    // The comparison is case-sensitive, so the presets must be spelled as value() spells hex. A
    // text of "#F4433680" is cut to "#F44336" and matches index 0.
    return color.value(PreviewColorFormat::hex).left(7) == QLatin1String(presets[size_t(index)]);
}

QPointF PreviewColorPaletteState::markerOrigin(const PreviewColor &color, const QSizeF &fieldSize)
{
    const PreviewColor::Hsv hsv = color.hsv();
    // The marker travels over the field less its own size: at width 200, saturation 0.5 gives x =
    // 94 and saturation 1 gives 188. A field smaller than the marker pins it at 0.
    return {hsv.s * std::max(0.0, fieldSize.width() - markerSize),
            (1 - hsv.v) * std::max(0.0, fieldSize.height() - markerSize)};
}

} // namespace vanto
