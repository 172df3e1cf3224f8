/*
 * Lays out the search row and mirrors the view model's query and filters in it. Typing, the clear
 * button and the filter menu act on the manager, and the view model's signals then bring every
 * change back through refresh(), whichever control or other view caused it. refresh() sets the
 * field text, the button's width and names, the fonts and the tip highlights. The Filters button's
 * look is computed by one static function used for both measuring and painting, so those two must
 * use the same font and gaps. The box around the field is painted by this view, not by the field,
 * which is why focus changes are watched here.
 */
#include "app/Views/Components/QuickSearchBarView.h"

#include "app/AppKit/FilterMenuCoordinator.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/Components/PaintedButton.h"
#include "app/Views/Components/ViewDrawing.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/FocusRing.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "core/Views/ViewAppearance.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace vanto {

using namespace ViewDrawing;

namespace {

// The platform's primary label colour: dark text in a bright window, bright in a dark one.
QColor primaryLabel(bool dark)
{
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

// The outline is one unit wide and centred on its path, so the box is drawn half a unit in: a box
// 32 high has its path from 0.5 to 31.5 and the line stays within 0 to 32. A border with zero
// alpha means no outline at all.
void drawRoundedBox(QPainter &painter, const QRectF &box, const QColor &fill, const QColor &border, double radius)
{
    painter.setBrush(fill);
    painter.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

QuickSearchBarView::QuickSearchBarView(ClipboardManager &clipboardManager, bool isSimple,
                                       std::function<void()> onOpenSettings, QWidget *parent)
    : QWidget(parent)
    , m_manager(clipboardManager)
    , m_isSimple(isSimple)
    , m_onOpenSettings(std::move(onOpenSettings))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // This widget only groups the icon, the field and the clear button and gives the highlight
    // something to ring. Its fill and border come from this view's paintEvent(), which draws
    // beneath its children.
    m_searchBox = new QWidget(this);
    m_searchBox->setFixedHeight(int(controlHeight));
    auto *box = new QHBoxLayout(m_searchBox);
    box->setContentsMargins(10, 0, 10, 0);
    box->setSpacing(8);
    m_icon = new QLabel(m_searchBox);
    m_icon->setFixedSize(13, 13);
    m_field = new QLineEdit(m_searchBox);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box's border turns to the accent while the field has the focus: a ring inside it too
    // would be a second frame, right against the first letter.
    m_field->setProperty(FocusRing::drawsOwnFocusProperty, true);
    // The transparent background lets the painted box show through, and the missing border and
    // padding leave the insets to the box's layout.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_field->setPlaceholderText(L10n(QStringLiteral("panel.search_placeholder"), QStringLiteral("Search clipboard…")));
    // Focus changes reach this view through eventFilter(), because they alter the icon colour and
    // a border that the field itself does not draw.
    m_field->installEventFilter(this);
    m_clearButton = new PaintedButton(
        [](QPainter &painter, const PaintedButton &button) {
            drawSymbol(painter, QRectF(button.rect()), SymbolName("xmark.circle.fill"),
                       DesignTokens::hudSecondaryText().resolved(&button));
        },
        m_searchBox);
    m_clearButton->setFixedSize(12, 12);
    box->addWidget(m_icon);
    box->addWidget(m_field, 1);
    box->addWidget(m_clearButton);
    row->addWidget(m_searchBox, 1);

    m_filtersButton = new PaintedButton(
        [this](QPainter &painter, const PaintedButton &button) {
            // The look is worked out afresh at each paint, so nothing is cached here that could go
            // stale. refresh() has to call update() on the button for a change to show.
            const FiltersButtonLook look = filtersButtonLook(m_manager.viewModel(), m_isSimple);
            const bool dark = ViewAppearance::isDark(&button);
            const QColor accent = DesignTokens::hudAccent().resolved(dark);
            drawRoundedBox(painter, QRectF(button.rect()),
                           look.isAccented ? withAlpha(accent, 0.15) : DesignTokens::hudSurface().resolved(dark),
                           look.isAccented ? withAlpha(accent, 0.6) : withAlpha(primaryLabel(dark), 0.13), 8);
            const QColor content = look.isAccented ? accent : DesignTokens::hudPrimaryText().resolved(dark);
            const double midY = button.height() / 2.0;
            // x runs from left to right through the same steps that refresh() adds up for the
            // width. With a label 60 wide the icon starts at 12, the label at 31 and the chevron
            // at 97; the chevron ends at 105, which leaves 12 of padding in a button 117 wide.
            double x = look.horizontalPadding;
            drawSymbol(painter, QRectF(x, midY - 6.5, 13, 13), SymbolName("line.3.horizontal.circle"), content);
            x += 13 + 6;
            if (look.label) {
                const QFont font = systemFont(12.5 + m_manager.settings().fontScaleOffset(), QFont::Medium);
                const double width = QFontMetricsF(font).horizontalAdvance(*look.label);
                painter.setFont(font);
                painter.setPen(content);
                // The rectangle is one unit wider than the measured text, so rounding cannot cut
                // off the last letter.
                painter.drawText(QRectF(x, 0, width + 1, button.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                                 *look.label);
                x += width + 6;
                drawSymbol(painter, QRectF(x, midY - 4, 8, 8), SymbolName("chevron.down"),
                           DesignTokens::hudSecondaryText().resolved(dark));
            }
        },
        this);
    m_filtersButton->setFixedHeight(int(controlHeight));
    connect(m_filtersButton, &QAbstractButton::clicked, this, [this] {
        // The coordinator is shared, so it is pointed at this view's manager before each showing.
        FilterMenuCoordinator &menu = FilterMenuCoordinator::shared();
        menu.clipboardManager = &m_manager;
        menu.showMenu();
    });
    row->addWidget(m_filtersButton);

    // Keeps the settings button apart from the Filters button; the free width goes to the search
    // box, whose placeholder would otherwise be cut short beside empty space.
    m_spacer = new QWidget(this);
    // In the advanced presentation the gap between the two buttons is 8 of row spacing, 8 of
    // spacer and 8 of spacing again, 24 in all. With the spacer hidden only one spacing of 8 is
    // left.
    m_spacer->setMinimumWidth(8);
    m_spacer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(m_spacer);

    // Without an action there is no button, and settingsButton() returns null. The test also
    // matters to the click handler, since calling an empty std::function throws.
    if (m_onOpenSettings) {
        m_settingsButton = new PaintedButton(
            [](QPainter &painter, const PaintedButton &button) {
                const bool dark = ViewAppearance::isDark(&button);
                if (button.isHovered())
                    drawRoundedBox(painter, QRectF(button.rect()), withAlpha(primaryLabel(dark), 0.08), Qt::transparent,
                                   6);
                const DynamicColor &color =
                    button.isHovered() ? DesignTokens::hudPrimaryText() : DesignTokens::hudSecondaryText();
                drawSymbol(painter, centredSquare(QRectF(button.rect()).center(), 14), SymbolName("gearshape"),
                           color.resolved(dark));
            },
            this);
        m_settingsButton->setFixedSize(30, 30);
        attachTooltip(m_settingsButton, L10n(QStringLiteral("common.settings"), QStringLiteral("Settings")));
        connect(m_settingsButton, &QAbstractButton::clicked, this, [this] { m_onOpenSettings(); });
        row->addWidget(m_settingsButton);
    }

    // textEdited comes from the user's edits only, not from setText(). The setText() in refresh()
    // therefore does not send the query back to the manager in a loop.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_manager.setSearchQuery(text); });
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { m_manager.setSearchQuery(QString()); });

    // The query and the filters can change outside this row, for example from the menu, so the
    // view listens to the model instead of updating itself after its own clicks.
    ClipboardViewModel &viewModel = m_manager.viewModel();
    connect(&viewModel, &ClipboardViewModel::selectedFilterTypeChanged, this, [this] { refresh(); });
    connect(&viewModel, &ClipboardViewModel::searchQueryChanged, this, [this] { refresh(); });
    connect(&viewModel, &ClipboardViewModel::selectedFilterAppChanged, this, [this] { refresh(); });
    connect(&viewModel, &ClipboardViewModel::selectedFilterPinnedChanged, this, [this] { refresh(); });
    connect(&viewModel, &ClipboardViewModel::selectedFilterHiddenChanged, this, [this] { refresh(); });
    connect(&m_manager.settings(), &AppSettings::changed, this, [this] { refresh(); });
    refresh();
}

void QuickSearchBarView::setSimple(bool isSimple)
{
    if (m_isSimple == isSimple)
        return;
    m_isSimple = isSimple;
    refresh();
}

// Only the highlights depend on the tip, so a full refresh() is not needed.
void QuickSearchBarView::setHighlightedTip(std::optional<GettingStartedTip> tip)
{
    m_highlightedTip = tip;
    applyHighlights();
}

void QuickSearchBarView::applyHighlights()
{
    gettingStartedHighlight(m_searchBox, isSearchHighlighted(), 8, DesignTokens::hudAccent());
    gettingStartedHighlight(m_filtersButton, isFiltersHighlighted(), 8, DesignTokens::hudAccent());
}

bool QuickSearchBarView::isSearchHighlighted() const
{
    // With no tip set the optional is empty, which compares unequal to any tip, so nothing is
    // highlighted.
    return m_highlightedTip == GettingStartedTip::search;
}

bool QuickSearchBarView::isFiltersHighlighted() const
{
    // In the simple presentation the type filter bar carries this highlight.
    return m_highlightedTip == GettingStartedTip::filters && !m_isSimple;
}

// The order is fixed as type, pinned, hidden, whatever order the filters were chosen in. An image
// filter with pinned items gives the image title followed by " / Pinned Only".
QString QuickSearchBarView::filterLabelText(const ClipboardViewModel &viewModel)
{
    QStringList parts;
    if (const std::optional<ClipboardItemType> type = viewModel.selectedFilterType())
        parts.append(FilterMenuCoordinator::typeTitle(*type));
    if (viewModel.selectedFilterPinned() == true)
        parts.append(L10n(QStringLiteral("panel.filter_pinned"), QStringLiteral("Pinned Only")));
    if (viewModel.selectedFilterHidden() == true)
        parts.append(L10n(QStringLiteral("panel.filter_locked"), QStringLiteral("Hidden Only")));
    if (parts.isEmpty())
        return L10n(QStringLiteral("panel.filter_all_items"), QStringLiteral("All Items"));
    return parts.join(QStringLiteral(" / "));
}

// Depends on its arguments and the current language alone, with no widget involved. In the simple
// presentation the label is left empty, but the tooltip and the accessible name still carry the
// text, so the icon alone is not the only clue.
QuickSearchBarView::FiltersButtonLook QuickSearchBarView::filtersButtonLook(const ClipboardViewModel &viewModel,
                                                                             bool isSimple)
{
    const QString label = filterLabelText(viewModel);
    FiltersButtonLook look;
    if (!isSimple)
        look.label = label;
    // Taken from the view model rather than from the label, because the label leaves out the
    // source-application filter.
    look.isAccented = viewModel.isFiltered();
    look.horizontalPadding = isSimple ? 10 : 12;
    look.tooltip = label;
    look.accessibleName = L10n(QStringLiteral("panel.filters"), QStringLiteral("Filters")) + QStringLiteral(": ") + label;
    return look;
}

void QuickSearchBarView::refresh()
{
    const QString &query = m_manager.viewModel().searchQuery();
    // The field is written only when it differs. setText() moves the cursor to the end, so writing
    // back the same text on each key press would disturb typing in the middle of a word.
    if (m_field->text() != query)
        m_field->setText(query);
    // Any character counts, a space included.
    m_clearButton->setVisible(!query.isEmpty());
    // A hidden widget takes no room in the layout, so the simple presentation gives this width to
    // the search box.
    m_spacer->setVisible(!m_isSimple);

    const FiltersButtonLook look = filtersButtonLook(m_manager.viewModel(), m_isSimple);
    // Padding on both sides plus the 13 wide icon: 2 x 10 + 13 = 33 in the simple presentation. In
    // the advanced one it is 2 x 12 + 13, then 6 + label + 6 + 8 for the gaps and the chevron, so
    // a label 60 wide gives 117.
    double width = 2 * look.horizontalPadding + 13;
    if (look.label) {
        const QFont font = systemFont(12.5 + m_manager.settings().fontScaleOffset(), QFont::Medium);
        width += 6 + QFontMetricsF(font).horizontalAdvance(*look.label) + 6 + 8;
    }
    // Rounded up, since rounding down could leave the content less room than it was measured for.
    m_filtersButton->setFixedWidth(int(std::ceil(width)));
    m_filtersButton->setAccessibleName(look.accessibleName);
    attachTooltip(m_filtersButton, look.tooltip);
    applyFonts();
    applyHighlights();
    update();
    m_filtersButton->update();
}

// Sets everything in the search box that depends on the font offset, the appearance or the focus.
// It runs from refresh() and again on each focus change, as the icon takes the accent colour while
// the field has the focus.
void QuickSearchBarView::applyFonts()
{
    const bool dark = ViewAppearance::isDark(this);
    m_field->setFont(systemFont(13 + m_manager.settings().fontScaleOffset()));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, DesignTokens::hudPrimaryText().resolved(dark));
    palette.setColor(QPalette::PlaceholderText, DesignTokens::hudSecondaryText().resolved(dark));
    m_field->setPalette(palette);
    const DynamicColor &iconColor = m_field->hasFocus() ? DesignTokens::hudAccent() : DesignTokens::hudSecondaryText();
    // The pixmap holds device pixels: at a ratio of 2 it is 26 x 26. Setting the ratio before
    // painting lets the drawing below keep to 13 x 13 coordinates and stay sharp.
    QPixmap icon(QSize(13, 13) * devicePixelRatioF());
    icon.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap has undefined contents, so it is cleared before the symbol is drawn on it.
    icon.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the label takes the pixmap.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, QRectF(0, 0, 13, 13), SymbolName("magnifyingglass"), iconColor.resolved(dark));
    }
    m_icon->setPixmap(icon);
}

// geometry() is relative to the parent, and the box is a direct child, so the result can be used
// as it is in paintEvent().
QRectF QuickSearchBarView::searchBoxRect() const
{
    return QRectF(m_searchBox->geometry());
}

void QuickSearchBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewAppearance::isDark(this);
    const QColor border = m_field->hasFocus() ? DesignTokens::hudAccent().resolved(dark)
                                              : withAlpha(primaryLabel(dark), 0.13);
    drawRoundedBox(painter, searchBoxRect(), DesignTokens::hudSurface().resolved(dark), border, 8);
}

bool QuickSearchBarView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt moves the focus before it sends these events, so hasFocus() already gives the new state
    // in applyFonts() and in the repaint. applyFonts() recolours the icon, and update() redraws
    // the border.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        applyFonts();
        update();
    }
    // The event is passed on rather than swallowed, so the field still handles its own focus
    // change.
    return QWidget::eventFilter(watched, event);
}

} // namespace vanto
