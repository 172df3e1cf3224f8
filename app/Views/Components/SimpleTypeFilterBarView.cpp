/*
 * Builds a row of checkable icon buttons, one for no type filter and one for each given type, and
 * ties them to the view model's type filter. A click only changes the model; the model's signal
 * then leads to refresh(), which sets the checked state of every button from the current filter.
 * The buttons and their types sit in two lists that are filled together and matched by index.
 * Colours and icon size are worked out at paint time, while heights are set in refresh(), so a
 * settings change needs both new heights and a repaint.
 */
#include "app/Views/Components/SimpleTypeFilterBarView.h"

#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/Components/PaintedButton.h"
#include "app/Views/Components/ViewDrawing.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "core/Views/ViewAppearance.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace vanto {

using namespace ViewDrawing;

SimpleTypeFilterBarView::SimpleTypeFilterBarView(ClipboardManager &clipboardManager, QList<ClipboardItemType> types,
                                                 bool isGuidanceHighlighted, QWidget *parent)
    : QWidget(parent)
    , m_manager(clipboardManager)
    , m_isGuidanceHighlighted(isGuidanceHighlighted)
{
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(10, 8, 10, 8);
    // Must exist before the first filterButton() call, which makes it the parent of each button.
    m_stack = new QWidget(this);
    bar->addWidget(m_stack);
    auto *row = new QHBoxLayout(m_stack);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // An empty optional stands for "no type filter". Every button has the same stretch of 1, so
    // the row is shared out evenly.
    row->addWidget(filterButton(std::nullopt), 1);
    for (ClipboardItemType type : types)
        row->addWidget(filterButton(type), 1);
    connect(&m_manager.viewModel(), &ClipboardViewModel::selectedFilterTypeChanged, this, [this] { refresh(); });
    connect(&m_manager.settings(), &AppSettings::changed, this, [this] { refresh(); });
    refresh();
    // The member already holds the value, but this call is what applies the highlight to the row.
    setGuidanceHighlighted(isGuidanceHighlighted);
}

void SimpleTypeFilterBarView::setGuidanceHighlighted(bool highlighted)
{
    m_isGuidanceHighlighted = highlighted;
    gettingStartedHighlight(m_stack, highlighted, 8, DesignTokens::hudAccent());
}

SymbolName SimpleTypeFilterBarView::symbol(std::optional<ClipboardItemType> type)
{
    if (!type)
        return SymbolName("square.grid.2x2");
    // With no default label a compiler can warn when a new item type lacks a case. The return
    // after the switch covers a value outside the enumeration.
    switch (*type) {
    case ClipboardItemType::text:
        return SymbolName("text.alignleft");
    case ClipboardItemType::image:
        return SymbolName("photo");
    case ClipboardItemType::link:
        return SymbolName("link");
    case ClipboardItemType::file:
        return SymbolName("doc");
    case ClipboardItemType::color:
        return SymbolName("paintpalette");
    }
    return {};
}

QString SimpleTypeFilterBarView::label(std::optional<ClipboardItemType> type)
{
    if (!type)
        return L10n(QStringLiteral("panel.filter_all_types"), QStringLiteral("All Types"));
    switch (*type) {
    case ClipboardItemType::text:
        return L10n(QStringLiteral("panel.filter_text"), QStringLiteral("Text"));
    case ClipboardItemType::image:
        return L10n(QStringLiteral("panel.filter_images"), QStringLiteral("Images"));
    case ClipboardItemType::link:
        return L10n(QStringLiteral("panel.filter_links"), QStringLiteral("Links"));
    case ClipboardItemType::file:
        return L10n(QStringLiteral("panel.filter_files"), QStringLiteral("Files"));
    case ClipboardItemType::color:
        return L10n(QStringLiteral("panel.filter_colors"), QStringLiteral("Colors"));
    }
    return {};
}

QString SimpleTypeFilterBarView::tooltip(std::optional<ClipboardItemType> type)
{
    if (!type)
        return L10n(QStringLiteral("panel.filter_show_all_types"), QStringLiteral("Show all types"));
    // The label is placed inside a translated pattern, so links give "Filter by: Links" in English
    // and other languages can order the words differently.
    return L10nFormat(QStringLiteral("panel.filter_by_type"), QStringLiteral("Filter by: %@"), label(type));
}

// A larger font raises the height by 2 per step, an offset of 1.5 giving 35. A smaller font does
// not lower it, so -1 still gives 32.
double SimpleTypeFilterBarView::buttonHeight(double fontOffset)
{
    return fontOffset >= 0 ? 32 + 2 * fontOffset : 32;
}

PaintedButton *SimpleTypeFilterBarView::filterButton(std::optional<ClipboardItemType> type)
{
    auto *button = new PaintedButton(
        [this, type](QPainter &painter, const PaintedButton &self) {
            const bool dark = ViewAppearance::isDark(&self);
            const bool selected = self.isChecked();
            const QColor accent = DesignTokens::hudAccent().resolved(dark);
            const QRectF box = QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setBrush(selected ? withAlpha(accent, 0.14) : DesignTokens::hudSurface().resolved(dark));
            painter.setPen(QPen(selected ? withAlpha(accent, 0.5) : DesignTokens::hudBorder().resolved(dark), 1));
            painter.drawRoundedRect(box, 7, 7);
            // Unlike the button height, the icon also shrinks with a negative offset: -1 gives an
            // icon of 16 in a button 32 high.
            const double side = 17 + m_manager.settings().fontScaleOffset();
            drawSymbol(painter, centredSquare(box.center(), side), symbol(type),
                       selected ? accent : DesignTokens::hudSecondaryText().resolved(dark));
        },
        m_stack);
    // Checked is the selected state, which assistive technologies read as "selected".
    button->setCheckable(true);
    button->setAccessibleName(label(type));
    button->setAccessibleDescription(tooltip(type));
    attachTooltip(button, tooltip(type));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt has already toggled the button when clicked arrives, so the checked state is first put
    // back to match the model and stays right even if the filter does not change. Clicking the
    // type in force clears the filter: with images selected, a click on images sets no type.
    // Clicking "All Types" while it is in force sets the empty filter again.
    connect(button, &QAbstractButton::clicked, this, [this, button, type] {
        // Decided by the state of the last redraw, not by the click's own toggling.
        const bool selected = m_manager.viewModel().selectedFilterType() == type;
        button->setChecked(selected);
        m_manager.viewModel().setSelectedFilterType(selected ? std::nullopt : type);
    });
    // Both lists must grow together, since refresh() pairs them by index.
    m_buttons.append(button);
    m_types.append(type);
    return button;
}

void SimpleTypeFilterBarView::refresh()
{
    const std::optional<ClipboardItemType> current = m_manager.viewModel().selectedFilterType();
    // Rounded up to whole units: an offset of 0.3 gives 32.6 and so 33. The view's margins add 8
    // above and below.
    const int height = int(std::ceil(buttonHeight(m_manager.settings().fontScaleOffset())));
    m_stack->setFixedHeight(height);
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Two empty optionals compare equal, so the "All Types" button is checked when no type
        // filter is set. With distinct types exactly one button matches, or none if the filter is
        // a type this row does not offer. setChecked() does not emit clicked, so this cannot set
        // the filter again.
        m_buttons[i]->setChecked(m_types[i] == current);
        m_buttons[i]->setFixedHeight(height);
        // Repaints even when the checked state stays the same, because the icon size and colours
        // may have changed with the settings.
        m_buttons[i]->update();
    }
    update();
}

void SimpleTypeFilterBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the margins and the gaps between the buttons, which paint only their own rounded
    // boxes.
    painter.fillRect(rect(), DesignTokens::hudBackground().resolved(ViewAppearance::isDark(this)));
}

} // namespace vanto
