#pragma once

#include <QRectF>

#include <variant>

namespace vanto {

// Where an opening places the history panel: below the menu-bar item (its rectangle in screen
// coordinates), or at the focused input of the previous application.
class PanelAnchor {
public:
    struct StatusItem {
        QRectF rect;
    };
    struct FocusedInput {};

    static PanelAnchor statusItem(const QRectF &rect) { return PanelAnchor(StatusItem{rect}); }
    static PanelAnchor focusedInput() { return PanelAnchor(FocusedInput{}); }

    bool isFocusedInput() const { return std::holds_alternative<FocusedInput>(m_value); }
    const QRectF *statusItemRect() const
    {
        const auto *item = std::get_if<StatusItem>(&m_value);
        return item ? &item->rect : nullptr;
    }

private:
    explicit PanelAnchor(std::variant<StatusItem, FocusedInput> value)
        : m_value(value)
    {
    }
    std::variant<StatusItem, FocusedInput> m_value;
};

} // namespace vanto
