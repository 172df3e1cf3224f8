/*
 * Builds the title bar once and afterwards only adjusts it. Two labels hold the same title, one
 * centred over the full width and one inline after the dots, and exactly one is meant to show at a
 * time. The setters for the flags store their value and then call refresh(), which the settings'
 * changed signal also triggers; it derives visibility, colours, icon, highlight and height afresh
 * from the flags and the settings.
 */
#include "app/Views/Components/WindowTitleBarView.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/Components/TrafficLightCloseButton.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vanto {

namespace {

QLabel *titleLabel(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    // Mouse events pass through the label to the bar beneath, so the title doesn't take them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this, QLabel would guess the format and could render a title that looks like markup
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The theme's text colour, read at every refresh: the bar is built once and lives through changes.
void setTitleColour(QLabel *label, QColor colour)
{
    colour.setAlphaF(0.85f);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setTitleSize(QLabel *label, int size)
{
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
}

} // namespace

WindowTitleBarView::WindowTitleBarView(const QString &title, std::function<void()> onClose,
                                       bool showsClipboardControls, AppSettings &settings,
                                       AppNavigationState &navigation, bool highlightsSettings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_navigation(navigation)
    , m_showsClipboardControls(showsClipboardControls)
    , m_highlightsSettings(highlightsSettings)
{
    // The centred title lies behind the control row, across the whole bar.
    m_centredTitle = titleLabel(title, this);
    // This label is created before the row's widgets, which keeps it beneath them, and it stays
    // out of the layout, so resizeEvent() has to size it.
    m_centredTitle->setAlignment(Qt::AlignCenter);
    setTitleSize(m_centredTitle, 12);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 10, 0);
    row->setSpacing(6);
    // Created without a parent: adding it to the layout installed on the bar makes the bar its
    // parent and owner. The same holds for the dots, the inline title and the settings button.
    m_closeButton = new TrafficLightCloseButton(std::move(onClose));
    corvoTooltip(m_closeButton, L10n(QStringLiteral("common.close_esc"), QStringLiteral("Close (Esc)")));
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    row->addWidget(new DisabledTrafficLightDot, 0, Qt::AlignVCenter);
    row->addWidget(new DisabledTrafficLightDot, 0, Qt::AlignVCenter);
    m_inlineTitle = titleLabel(title, nullptr);
    m_inlineTitle->setContentsMargins(4, 0, 0, 0);
    setTitleSize(m_inlineTitle, 11);
    row->addWidget(m_inlineTitle, 0, Qt::AlignVCenter);
    // The stretch takes up the free width and pushes the settings button to the right edge.
    row->addStretch(1);
    row->addSpacing(4);
    m_settingsButton = new QToolButton;
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setFocusPolicy(Qt::NoFocus);
    m_settingsButton->setFixedSize(28, 28);
    m_settingsButton->setIconSize(QSize(14, 14));
    const QString settingsText = L10n(QStringLiteral("common.settings"), QStringLiteral("Settings"));
    m_settingsButton->setAccessibleName(settingsText);
    corvoTooltip(m_settingsButton, settingsText);
    // The section is read at the click, not at construction, so the button opens whichever section
    // was last in use by then.
    connect(m_settingsButton, &QToolButton::clicked, this,
            [this] { m_navigation.setMode(MainViewMode::settings(m_navigation.lastSettingsSection())); });
    row->addWidget(m_settingsButton, 0, Qt::AlignVCenter);

    connect(&m_settings, &AppSettings::changed, this, &WindowTitleBarView::refresh);
    // Must come after all labels and buttons exist, since refresh() dereferences them without
    // checks.
    refresh();
}

void WindowTitleBarView::setOnClose(std::function<void()> onClose)
{
    m_closeButton->setOnClose(std::move(onClose));
}

void WindowTitleBarView::setShowsClipboardControls(bool shows)
{
    m_showsClipboardControls = shows;
    refresh();
}

void WindowTitleBarView::setHighlightsSettings(bool highlights)
{
    m_highlightsSettings = highlights;
    refresh();
}

bool WindowTitleBarView::showsInlineTitle() const
{
    // Both conditions are needed: outside clipboard mode the title is centred even in the simple
    // presentation.
    return m_showsClipboardControls && m_settings.clipboardPresentation() == ClipboardPresentation::simple;
}

int WindowTitleBarView::barHeight() const
{
    // The mode is tested first, so the presentation matters only with clipboard controls: 28
    // without them, 34 with them in the simple presentation, and the layout's own height, cut to a
    // whole number, otherwise.
    if (!m_showsClipboardControls)
        return settingsModeHeight;
    return m_settings.clipboardPresentation() == ClipboardPresentation::simple
        ? simpleHeight
        : int(AdvancedClipboardLayout::titleBarHeight);
}

void WindowTitleBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_centredTitle->setGeometry(rect());
}

void WindowTitleBarView::refresh()
{
    m_inlineTitle->setVisible(showsInlineTitle());
    m_centredTitle->setVisible(!showsInlineTitle());
    m_settingsButton->setVisible(m_showsClipboardControls);
    const QColor text = DesignTokens::hudPrimaryText().resolved(m_settings.isEffectiveDark());
    setTitleColour(m_centredTitle, text);
    setTitleColour(m_inlineTitle, text);
    // The colour is baked into the pixmap, so a change of theme needs a new icon, not just a new
    // palette.
    m_settingsButton->setIcon(QIcon(SymbolImage::pixmap(SymbolName("gearshape"), 14, text, devicePixelRatioF())));
    // Without the clipboard controls the button is hidden, so the highlight is switched off along
    // with it.
    gettingStartedHighlight(m_settingsButton, m_highlightsSettings && m_showsClipboardControls, 6,
                            DesignTokens::hudAccent());
    // A fixed height makes the parent's layout follow when the mode or presentation changes.
    setFixedHeight(barHeight());
}

} // namespace vanto
