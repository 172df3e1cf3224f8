/*
 * Shows one of two cards in place of an empty list: no matches with a reset button, or a first-use
 * hint with the shortcut's key caps. The search text and filter flag decide which, and setState()
 * rebuilds only when that choice flips. A settings change always rebuilds, because fonts, texts
 * and key caps are read from the settings while the card is built. The callbacks and preferences
 * are kept here so that each new card can be given them again.
 */
#include "app/Views/Components/QuickEmptyStateView.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/Components/AccessibilityHiddenLabel.h"
#include "app/Views/Components/PaintedButton.h"
#include "app/Views/Components/ViewDrawing.h"
#include "app/Views/DesignTokens.h"
#include "core/Services/KeyHelper.h"
#include "core/Views/ClipboardEmptyStateView.h"
#include "core/Views/ClipboardGuidanceStyle.h"
#include "core/Views/ShortcutKeycapsView.h"
#include "core/Views/ViewAppearance.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

QuickEmptyStateView::QuickEmptyStateView(const QString &searchQuery, bool isFiltered, AppSettings &settings,
                                         AppNavigationState &navigation, std::function<void()> onResetFilters,
                                         QWidget *parent)
    : QWidget(parent)
    , m_searchQuery(searchQuery)
    , m_isFiltered(isFiltered)
    , m_settings(settings)
    , m_navigation(navigation)
    , m_onResetFilters(std::move(onResetFilters))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A newly recorded shortcut or text size shows at once.
    connect(&m_settings, &AppSettings::changed, this, [this] { rebuild(); });
    rebuild();
}

void QuickEmptyStateView::setPreferences(DesktopPreferences *preferences)
{
    // Stored as well as passed on, because the key caps may not exist now and each rebuild makes
    // new ones. The guarded pointer turns null if the preferences object is destroyed first.
    m_preferences = preferences;
    if (m_keycaps)
        m_keycaps->setPreferences(preferences);
}

void QuickEmptyStateView::setState(const QString &searchQuery, bool isFiltered)
{
    if (searchQuery == m_searchQuery && isFiltered == m_isFiltered)
        return;
    // Taken before the fields change, to compare the old choice of card with the new. Typing on
    // from "a" to "ab" stores the text but keeps the card, as neither card shows the query.
    const bool before = isShowingNoResults();
    m_searchQuery = searchQuery;
    m_isFiltered = isFiltered;
    if (before != isShowingNoResults())
        rebuild();
}

bool QuickEmptyStateView::showsNoResults(const QString &searchQuery, bool isFiltered)
{
    return !searchQuery.isEmpty() || isFiltered;
}

ClipboardGuidanceStyle QuickEmptyStateView::guidanceStyle() const
{
    return ClipboardGuidanceStyle(DesignTokens::hudPrimaryText(), DesignTokens::hudSecondaryText(),
                                  DesignTokens::hudAccentText(), DesignTokens::hudSurface(), DesignTokens::hudBorder(),
                                  m_settings.fontScaleOffset(), DesignTokens::hudAccent());
}

void QuickEmptyStateView::rebuild()
{
    // The old card goes first, then the pointers to its footer are cleared. Only one of the two
    // footers is built below, so the accessors of the other must return null. On the first call
    // the card is null and the delete does nothing.
    delete m_card;
    m_resetButton = nullptr;
    m_caption = nullptr;
    m_keycaps = nullptr;
    if (isShowingNoResults()) {
        m_card = new ClipboardEmptyStateView(
            L10n(QStringLiteral("panel.no_results"), QStringLiteral("No matching items")),
            L10n(QStringLiteral("panel.no_results_help"), QStringLiteral("Try another search or clear your filters.")),
            guidanceStyle(), std::nullopt, makeResetButton(), this);
    } else {
        m_card = new ClipboardEmptyStateView(
            std::nullopt,
            L10n(QStringLiteral("panel.empty_get_started"), QStringLiteral("Copy text or an image to get started.")),
            guidanceStyle(),
            L10n(QStringLiteral("memory.session_description"),
                 QStringLiteral("History is kept in memory until you quit the app.")),
            makeShortcutBlock(), this);
    }
    layout()->addWidget(m_card);
}

QWidget *QuickEmptyStateView::makeResetButton()
{
    // "Reset filters" here; the Filters menu's default for the same key is "Reset Filters".
    const QString title = L10n(QStringLiteral("panel.reset_filters"), QStringLiteral("Reset filters"));
    const QFont font = ViewDrawing::systemFont(12 + m_settings.fontScaleOffset());
    // Title and font are captured by value, since the callback runs long after this method has
    // returned. The colour is looked up at each paint, so it follows a switch between light and
    // dark.
    m_resetButton = new PaintedButton([title, font](QPainter &painter, const PaintedButton &button) {
        painter.setFont(font);
        painter.setPen(DesignTokens::hudAccentText().resolved(ViewAppearance::isDark(&button)));
        painter.drawText(button.rect(), Qt::AlignCenter | Qt::TextSingleLine, title);
    });
    // The callback draws from its own copies, so this text and font don't affect the drawing; they
    // keep the button's own properties in step with it.
    m_resetButton->setText(title);
    m_resetButton->setFont(font);
    m_resetButton->setAccessibleName(title);
    const QFontMetricsF metrics(font);
    // This button is given no size hint, so the fixed size is what gives it its extent. Rounding
    // up plus two spare pixels keeps the title from being clipped: an advance of 70.3 and a height
    // of 14.2 give 73 by 15.
    m_resetButton->setFixedSize(int(std::ceil(metrics.horizontalAdvance(title))) + 2, int(std::ceil(metrics.height())));
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] {
        if (m_onResetFilters)
            m_onResetFilters();
    });
    return m_resetButton;
}

QWidget *QuickEmptyStateView::makeShortcutBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(10);

    // Hidden from assistive technology: the key caps speak the same words.
    m_caption = new AccessibilityHiddenLabel(
        L10n(QStringLiteral("panel.open_shortcut_label"), QStringLiteral("Open clipboard")), block);
    m_caption->setFont(ViewDrawing::systemFont(12 + m_settings.fontScaleOffset()));
    // Coloured as it paints: while it is built it has no parent yet to say which appearance it is in.
    m_caption->installEventFilter(this);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_caption, 0, Qt::AlignHCenter);

    // The symbols and the spoken text are both read from the settings at build time, so they
    // describe the same shortcut until the next rebuild.
    m_keycaps = new ShortcutKeycapsView(
        KeyHelper::shortcutKeySymbols(m_settings.hotKeyKeyCode(), m_settings.hotKeyModifiers()),
        L10nFormat(QStringLiteral("panel.open_shortcut"), QStringLiteral("Open clipboard: %@"),
                   m_settings.hotKeyDisplayString()),
        guidanceStyle(),
        L10n(QStringLiteral("panel.shortcut_change_tooltip"), QStringLiteral("Click to change the shortcut.")),
        [this] {
            // The section is recorded before the mode switches, so code that reacts to the new
            // mode already finds it set.
            m_navigation.setLastSettingsSection(SettingsCategory::shortcuts);
            m_navigation.setMode(MainViewMode::settings(SettingsCategory::shortcuts));
        },
        block);
    m_keycaps->setPreferences(m_preferences);
    column->addWidget(m_keycaps, 0, Qt::AlignHCenter);
    return block;
}

bool QuickEmptyStateView::eventFilter(QObject *watched, QEvent *event)
{
    // Runs just before the label paints itself, when it has its place in the window and its
    // appearance can be read.
    if (watched == m_caption && event->type() == QEvent::Paint) {
        const QColor color = DesignTokens::hudSecondaryText().resolved(ViewAppearance::isDark(m_caption));
        // Setting a palette asks for another paint, so an unconditional call would repaint without
        // end. On the second pass the colours match and nothing is set.
        if (m_caption->palette().color(QPalette::WindowText) != color) {
            QPalette palette = m_caption->palette();
            palette.setColor(QPalette::WindowText, color);
            m_caption->setPalette(palette);
        }
    }
    // The event is passed on and not swallowed, so the label still paints, now with the colour
    // chosen above.
    return QWidget::eventFilter(watched, event);
}

} // namespace vanto
