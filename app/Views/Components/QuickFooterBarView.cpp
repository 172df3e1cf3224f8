/*
 * Builds the strip from a wrapping statistics label and a button that switches the presentation,
 * then keeps both in step with the settings and the clipboard manager. Data flows one way: a click
 * only writes the new presentation to the settings, and the signals of the settings and the
 * manager lead to refresh(), which reads every value again and restyles both children. The two
 * setters store a flag and take the same path, so no other place has to patch a single widget. The
 * background is painted here, beneath the children.
 */
#include "app/Views/Components/QuickFooterBarView.h"

#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Models/MemorySizeFormatter.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/PanelSymbols.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace vanto {

namespace {
constexpr int statisticsSpacerMinimum = 8;
}

QuickFooterBarView::QuickFooterBarView(AppSettings &settings, ClipboardManager &manager, bool showsClipboardControls,
                                       bool highlightsPresentation, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_manager(manager)
    , m_showsClipboardControls(showsClipboardControls)
    , m_highlightsPresentation(highlightsPresentation)
{
    // Runs ahead of the refresh() at the end of the constructor, which draws the button's symbol.
    ensurePanelSymbols();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    m_statistics = new QLabel;
    // Wrapping lets a long translation or a large font break onto a second line instead of forcing
    // the panel wider.
    m_statistics->setWordWrap(true);
    corvoTooltip(m_statistics,
                 L10n(QStringLiteral("memory.estimate_help"),
                      QStringLiteral("Estimated memory for all history data, including hidden and filtered-out items. "
                                     "App UI and system clipboard memory are separate.")));
    row->addWidget(m_statistics, 1);
    // This gap comes on top of the row's own spacing, so the stretching label cannot run right up
    // to the button.
    row->addSpacing(statisticsSpacerMinimum);
    m_presentationButton = new QToolButton;
    m_presentationButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_presentationButton->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for example in a search field.
    m_presentationButton->setFocusPolicy(Qt::NoFocus);
    // Only the setting is written here. The button's text, icon and tooltip follow in refresh()
    // once the settings publish the change.
    connect(m_presentationButton, &QToolButton::clicked, this, [this] {
        m_settings.setClipboardPresentation(m_settings.clipboardPresentation() == ClipboardPresentation::simple
                                                ? ClipboardPresentation::advanced
                                                : ClipboardPresentation::simple);
    });
    row->addWidget(m_presentationButton);

    connect(&m_settings, &AppSettings::changed, this, &QuickFooterBarView::refresh);
    connect(&m_manager, &ClipboardManager::totalItemCountChanged, this, &QuickFooterBarView::refresh);
    connect(&m_manager, &ClipboardManager::historyEstimatedBytesChanged, this, &QuickFooterBarView::refresh);
    connect(&m_manager, &ClipboardManager::historyLimitBytesChanged, this, &QuickFooterBarView::refresh);
    // Needs both children to exist, since refresh() uses them without a null check.
    refresh();
}

void QuickFooterBarView::setShowsClipboardControls(bool shows)
{
    m_showsClipboardControls = shows;
    refresh();
}

void QuickFooterBarView::setHighlightsPresentation(bool highlights)
{
    m_highlightsPresentation = highlights;
    refresh();
}

QString QuickFooterBarView::statisticsText(qint64 totalItemCount, qint64 estimatedBytes, qint64 limitBytes)
{
    return L10nFormat(QStringLiteral("footer.history_statistics"), QStringLiteral("%d items ~ %@ / %@"), totalItemCount,
                      MemorySizeFormatter::string(estimatedBytes), MemorySizeFormatter::string(limitBytes));
}

// 11 + offset reaches 13 exactly at an offset of 2, so the size grows without a jump and then
// stays put: 0 gives 11, 1 gives 12, 3 gives 13. A negative offset shrinks the text.
double QuickFooterBarView::textSize(double fontScaleOffset)
{
    return fontScaleOffset < 2 ? 11 + fontScaleOffset : 13;
}

void QuickFooterBarView::refresh()
{
    const double offset = m_settings.fontScaleOffset();
    const bool dark = m_settings.isEffectiveDark();
    QFont regular = font();
    // Pixel sizes are whole numbers, so an offset of 1.5 gives 12.5 and is rounded to 13. The
    // symbol below gets the unrounded size.
    regular.setPixelSize(int(std::lround(textSize(offset))));
    regular.setWeight(QFont::Normal);
    // One palette serves both children: a label draws with WindowText, a button with ButtonText,
    // so both roles get the same colour.
    QPalette palette = m_statistics->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::hudSecondaryText().resolved(dark));
    palette.setColor(QPalette::ButtonText, DesignTokens::hudSecondaryText().resolved(dark));
    m_statistics->setFont(regular);
    m_statistics->setPalette(palette);
    const QString statistics =
        statisticsText(m_manager.totalItemCount(), m_manager.historyEstimatedBytes(), m_manager.historyLimitBytes());
    m_statistics->setText(statistics);
    // One element that reads as the line it shows.
    m_statistics->setAccessibleName(statistics);

    // The button names the presentation a click leads to, not the current one: while simple is in
    // force it reads "Advanced".
    const bool simple = m_settings.clipboardPresentation() == ClipboardPresentation::simple;
    QFont medium = regular;
    medium.setWeight(QFont::Medium);
    m_presentationButton->setFont(medium);
    m_presentationButton->setPalette(palette);
    m_presentationButton->setText(simple ? L10n(QStringLiteral("panel.view_advanced"), QStringLiteral("Advanced"))
                                         : L10n(QStringLiteral("panel.view_simple"), QStringLiteral("Simple")));
    const SymbolName symbol = simple ? SymbolName("sidebar.right") : SymbolName("list.bullet");
    // The object name changes with the presentation, so a lookup by name has to use the symbol
    // shown at that moment.
    m_presentationButton->setObjectName(symbol.toString());
    m_presentationButton->setIcon(QIcon(SymbolImage::pixmap(symbol, textSize(offset), palette.color(QPalette::WindowText),
                                                            devicePixelRatioF())));
    // The text colour goes in the style sheet too: a style sheet set again puts back the palette
    // the button had when it first got one, the old appearance's.
    m_presentationButton->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 5px; padding: 4px 8px; }")
            .arg(DesignTokens::hudSurface().resolved(dark).name(QColor::HexArgb),
                 palette.color(QPalette::ButtonText).name(QColor::HexArgb)));
    corvoTooltip(m_presentationButton,
                 simple ? L10n(QStringLiteral("panel.view_advanced_help"),
                               QStringLiteral("Show preview, details and actions (⌘M)"))
                        : L10n(QStringLiteral("panel.view_simple_help"), QStringLiteral("Show a compact clipboard list (⌘M)")));
    m_presentationButton->setVisible(m_showsClipboardControls);
    // The highlight also depends on the controls being shown, so a hidden button is never marked,
    // whatever the flag says.
    gettingStartedHighlight(m_presentationButton, m_highlightsPresentation && m_showsClipboardControls, 5,
                            DesignTokens::hudAccent());

    if (m_showsClipboardControls && !simple) {
        // The advanced panel height counts this same height.
        setFixedHeight(int(std::lround(AdvancedClipboardLayout::footerHeight(offset))));
    } else {
        // setFixedHeight() sets both the minimum and the maximum, so both must be released here.
        // Otherwise the strip would keep the advanced height after a switch to simple or after the
        // controls are hidden.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    update();
}

void QuickFooterBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DesignTokens::hudBackground().resolved(m_settings.isEffectiveDark()));
}

} // namespace vanto
