#pragma once

#include <QAbstractButton>

class QHBoxLayout;

namespace vanto {

class SymbolView;

// The header of the Privacy tab's collapsible list: the caller's label, then a chevron that points
// right while collapsed and down while expanded. A click toggles. Its accessible value says
// "Expanded" or "Collapsed"; the chevron is not in the accessibility tree. Its height follows its
// content, so that a larger text size is never cut.
class PrivacySettingsTabDisclosure : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrivacySettingsTabDisclosure(double fontScaleOffset, QWidget *parent = nullptr);

    // Where the label's widgets go, left of the chevron.
    QHBoxLayout *labelRow() const { return m_labelRow; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The chevron's symbol name: "chevron.right" or "chevron.down".
    QString chevronName() const;
    // "Expanded" or "Collapsed", localised.
    QString stateText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_labelRow = nullptr;
    SymbolView *m_collapsedChevron = nullptr;
    SymbolView *m_expandedChevron = nullptr;
    bool m_expanded = false;
};

} // namespace vanto
