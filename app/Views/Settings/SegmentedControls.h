#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVariantAnimation;

namespace vanto {

class DesktopPreferences;

// A two-way binding to a string setting.
struct StringBinding {
    std::function<QString()> get;
    std::function<void(const QString &)> set;
};

// One segment: plain text over the fill of its state. The control paints the fills, clipped to
// its rounded track; the segment paints its text. Once shown, a change of selection eases over
// 0.15 s and one of the pointer over 0.12 s; under reduce motion both change at once.
class ChoiceSegment : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { theme, textSize };

    ChoiceSegment(Kind kind, const QString &tag, double fontSize, QWidget *parent = nullptr);

    QString tag() const { return m_tag; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    void setSelected(bool selected);
    void setPreferences(const DesktopPreferences *preferences) { m_preferences = preferences; }
    // The colours as drawn now, part way while a change eases; the fill is transparent when
    // there is none.
    QColor fillColor() const;
    QColor textColor() const;
    QVariantAnimation *selectionAnimation() const { return m_selectionAnimation; }
    QVariantAnimation *hoverAnimation() const { return m_hoverAnimation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshFont();
    void setHovered(bool hovered);
    QVariantAnimation *makeAnimation(int milliseconds, double *progress);
    void ease(QVariantAnimation *animation, double *progress, bool on);

    Kind m_kind;
    QString m_tag;
    double m_fontSize;
    bool m_selected = false;
    bool m_hovered = false;
    // How far the fill and text have gone towards selected and towards hovered, 0 to 1.
    double m_selectedProgress = 0;
    double m_hoveredProgress = 0;
    const DesktopPreferences *m_preferences = nullptr;
    QVariantAnimation *m_selectionAnimation;
    QVariantAnimation *m_hoverAnimation;
};

// What stands between two segments: a thin divider, or a 1-point gap beside the selected one.
class SegmentSeparator : public QWidget {
    Q_OBJECT
public:
    SegmentSeparator(int dividerHeight, QWidget *parent = nullptr);
    bool isDivider() const { return m_divider; }
    void setDivider(bool divider);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_divider = true;
};

// The common track of the two pickers: segments side by side, a separator between neighbours,
// filled with hudSurface, rounded 7 and outlined in hudBorder. A press writes the segment's tag
// into the binding, also when it is already the selection.
class SegmentedChoiceControl : public QWidget {
    Q_OBJECT
public:
    const QList<ChoiceSegment *> &segments() const { return m_segments; }
    const QList<SegmentSeparator *> &separators() const { return m_separators; }
    ChoiceSegment *segment(const QString &tag) const;
    // Reads the binding again: selection and separators.
    void refresh();
    // Where the segments read reduce motion; none: they animate.
    void setPreferences(const DesktopPreferences *preferences);

protected:
    SegmentedChoiceControl(ChoiceSegment::Kind kind, StringBinding selection, std::function<void()> onChange,
                           QWidget *parent);
    void addSegment(const QString &tag, const QString &label, double fontSize, int dividerHeight);
    void paintEvent(QPaintEvent *event) override;

private:
    ChoiceSegment::Kind m_kind;
    StringBinding m_selection;
    std::function<void()> m_onChange;
    QHBoxLayout *m_row;
    QList<ChoiceSegment *> m_segments;
    QList<SegmentSeparator *> m_separators;
};

// System, Light, Dark; the labels stay at 12.5 points whatever the text size. Only "System" is
// looked up; onChange follows every press, once the selection is written.
class ThemeSegmentedControl : public SegmentedChoiceControl {
    Q_OBJECT
public:
    static constexpr double labelSize = 12.5;
    ThemeSegmentedControl(StringBinding selection, std::function<void()> onChange, QWidget *parent = nullptr);
};

// One option of the text-size picker: the stored value, its label and the size it is drawn at.
struct TextSizeOption {
    QString id;
    QString label;
    double fontSize;
};
const QList<TextSizeOption> &textSizeOptions();

// Small, Normal, Large, Huge, each label at the size it stands for; spans the width offered.
class TextSizeSegmentedControl : public SegmentedChoiceControl {
    Q_OBJECT
public:
    explicit TextSizeSegmentedControl(StringBinding selection, QWidget *parent = nullptr);
};

} // namespace vanto
