#pragma once

#include "app/Models/ClipboardItemType.h"
#include "core/Views/SymbolName.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace vanto {

class ClipboardManager;
class PaintedButton;

// The row of equally wide icon buttons under the simple list: "All Types" and one per item type.
// Each sets the list's type filter (one filter change per click) and shows which one is in force;
// the search text and the other filters are left alone. Main thread only.
class SimpleTypeFilterBarView : public QWidget {
    Q_OBJECT
public:
    SimpleTypeFilterBarView(ClipboardManager &clipboardManager, QList<ClipboardItemType> types,
                            bool isGuidanceHighlighted = false, QWidget *parent = nullptr);

    void setGuidanceHighlighted(bool highlighted);
    bool isGuidanceHighlighted() const { return m_isGuidanceHighlighted; }

    static SymbolName symbol(std::optional<ClipboardItemType> type);
    static QString label(std::optional<ClipboardItemType> type);
    static QString tooltip(std::optional<ClipboardItemType> type);
    // 32 + 2 x the offset when it is 0 or more, else 32.
    static double buttonHeight(double fontOffset);

    // The "All Types" button first, then one per type, in order.
    const QList<PaintedButton *> &buttons() const { return m_buttons; }
    // The row of buttons, which the filters tip rings.
    QWidget *buttonRow() const { return m_stack; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaintedButton *filterButton(std::optional<ClipboardItemType> type);
    void refresh();

    ClipboardManager &m_manager;
    bool m_isGuidanceHighlighted;
    QWidget *m_stack;
    QList<PaintedButton *> m_buttons;
    QList<std::optional<ClipboardItemType>> m_types;
};

} // namespace vanto
