/*
 * Builds the settings page as one vertical stack: header, category bar, save notice, scrolling
 * content and a footer shown for one category. Clicks on a tab only change the navigation state;
 * its signal then leads to showSection, which restyles the tabs and swaps the page. A change in
 * the settings leads to refresh, which rescales and recolours the frame around the page without
 * rebuilding it. Both paths end by scrolling the bar to the selected tab. The settings and
 * navigation objects are used throughout and must outlive the view.
 */
#include "app/Views/Settings/SettingsContainerView.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/AboutSettingsTab.h"
#include "app/Views/Settings/AppearanceSettingsTab.h"
#include "app/Views/Settings/GeneralSettingsTab.h"
#include "app/Views/Settings/PrivacySettingsTab.h"
#include "app/Views/Settings/ShortcutsSettingsTab.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"
#include "core/Views/ViewAppearance.h"
#include "platform/defaults/UserDefaults.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

namespace {

// The primary label colour at 0.08: the hover fill.
QColor hoverFill(const QWidget *widget)
{
    QColor color = ViewAppearance::isDark(widget) ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(0.08f);
    return color;
}

// Comes back without a parent; the layout it is added to adopts it.
QWidget *separator()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 77);"));
    return line;
}

// A band filled with a token at an opacity, over whatever lies below.
class Band : public QWidget {
public:
    Band(const DynamicColor &color, double opacity)
        : m_color(color)
        , m_opacity(opacity)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor fill = m_color.resolved(this);
        // Multiplies the token's own alpha instead of replacing it: a token at 0.5 in a band of
        // 0.4 is drawn at 0.2.
        fill.setAlphaF(fill.alphaF() * float(m_opacity));
        QPainter(this).fillRect(rect(), fill);
    }

private:
    DynamicColor m_color;
    double m_opacity;
};

// The page under the chosen tab: the panel's own background, every pixel of it. A scroll area's
// content must paint what it covers: the area marks it as filling its background, so nothing
// beneath is painted there, and on a translucent window a pixel left unpainted shows black
// (no compositor) or the desktop.
class SettingsPageSurface : public QWidget {
public:
    // With this attribute Qt does not clear the area before paintEvent, which therefore has to
    // cover the whole event rectangle with an opaque colour.
    SettingsPageSurface() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).fillRect(event->rect(), DesignTokens::hudBackground().resolved(this));
    }
};

QScrollArea *scrollArea(Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so pages wrap and do not run off sideways. buildBar
    // turns this off again for its row of tabs.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    scroll->setVerticalScrollBarPolicy(vertical);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

} // namespace

// Tab.

CategoryTabButton::CategoryTabButton(SettingsCategory category, QWidget *parent)
    : QAbstractButton(parent)
    , m_category(category)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the tab its text, font and size from the start, before the first refresh supplies the
    // real selection and offset.
    setState(false, 0);
}

// Applies everything that depends on selection or text scale. The font must be set before the
// fixed size, because sizeHint measures the current font for the height. The width comes from the
// category and the offset alone, so selecting a tab makes its title bolder without moving its
// neighbours.
void CategoryTabButton::setState(bool selected, double fontScaleOffset)
{
    m_selected = selected;
    m_offset = fontScaleOffset;
    setText(title(m_category));
    setAccessibleName(text());
    setFont(SettingsLayout::font(13.5 + m_offset, m_selected ? QFont::DemiBold : QFont::Medium));
    // Whole pixels on screen; the measured width may be fractional.
    setFixedSize(int(std::ceil(SettingsLayout::tabWidth(m_category, m_offset))), sizeHint().height());
    QWidget::update();
}

QColor CategoryTabButton::fillColor() const
{
    // Selection wins over hover, so a selected tab looks the same under the pointer. The
    // transparent result for an idle tab makes paintEvent skip the fill.
    if (m_selected)
        return DesignTokens::hudAccent().resolved(this);
    return m_hovered ? hoverFill(this) : QColor(Qt::transparent);
}

QColor CategoryTabButton::contentColor() const
{
    if (m_selected)
        return Qt::white;
    return m_hovered ? DesignTokens::hudPrimaryText().resolved(this) : DesignTokens::hudSecondaryText().resolved(this);
}

QSize CategoryTabButton::sizeHint() const
{
    const QFontMetricsF metrics(font(), this);
    const double content = std::max(symbolSize(), metrics.height());
    // Seven points above and seven below the taller of symbol and title: a content height of 17
    // gives 31.
    return QSize(int(std::ceil(SettingsLayout::tabWidth(m_category, m_offset))), int(std::ceil(content + 14)));
}

void CategoryTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = fillColor();
    if (fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill);
    }
    const QColor content = contentColor();
    const QFontMetricsF metrics(font(), this);
    const double symbol = symbolSize();
    const double titleWidth = metrics.horizontalAdvance(text());
    const double total = symbol + SettingsLayout::iconTextSpacing + titleWidth;
    // Centres symbol, gap and title as one group, so whatever the tab's width has to spare is
    // split evenly between the two sides.
    const double left = (width() - total) / 2;
    const QPixmap image = SymbolImage::pixmap(iconName(m_category), symbol, content, devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(left, (height() - symbol) / 2), image);
    painter.setPen(content);
    painter.setFont(font());
    // The extra point and TextDontClip keep the last letter whole when a fractional width is
    // rounded.
    painter.drawText(QRectF(left + symbol + SettingsLayout::iconTextSpacing, 0, titleWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text());
}

void CategoryTabButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    QWidget::update();
    QAbstractButton::enterEvent(event);
}

void CategoryTabButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    QWidget::update();
    QAbstractButton::leaveEvent(event);
}

// Back.

SettingsBackButton::SettingsBackButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFontScaleOffset(0);
}

// Looks the text up anew on each call, so a changed language shows at the next refresh. The size
// hint changes with the offset, and refresh must then copy it to the header's balancing widget.
void SettingsBackButton::setFontScaleOffset(double offset)
{
    m_offset = offset;
    setText(L10n(QStringLiteral("common.back"), QStringLiteral("Back")));
    setAccessibleName(text());
    setFont(SettingsLayout::font(13 + offset, QFont::Medium));
    updateGeometry();
    update();
}

QSize SettingsBackButton::sizeHint() const
{
    const QFontMetricsF metrics(font(), this);
    const double symbol = 13 + m_offset;
    // Left margin 8, symbol, gap 4, text, right margin 8: at offset 0 a text 30 wide gives 8 + 13
    // + 4 + 30 + 8 = 63. paintEvent repeats the 8, the 4 and the symbol size, so they have to
    // change together.
    return QSize(int(std::ceil(8 + symbol + 4 + metrics.horizontalAdvance(text()) + 8)),
                 int(std::ceil(std::max(symbol, metrics.height()) + 10)));
}

void SettingsBackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, DesignTokens::hudHover().resolved(this));
    }
    const QColor accent = DesignTokens::hudAccent().resolved(this);
    const double symbol = 13 + m_offset;
    const QPixmap image = SymbolImage::pixmap(SymbolName("chevron.left"), symbol, accent, devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(8, (height() - symbol) / 2), image);
    painter.setPen(accent);
    painter.setFont(font());
    painter.drawText(QRectF(8 + symbol + 4, 0, width() - (8 + symbol + 4), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void SettingsBackButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsBackButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Container.

SettingsContainerView::SettingsContainerView(AppSettings &settings, AppNavigationState &navigation, QWidget *parent,
                                             const DesktopPreferences *preferences)
    : QWidget(parent)
    , m_settings(settings)
    , m_navigation(navigation)
    , m_preferences(preferences)
{
    ensureSettingsSymbols();
    setObjectName(QStringLiteral("settingsContainer"));
    // Must exist before the build methods run, since they append to layout(). The order of their
    // calls is the order on screen from top to bottom.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    buildHeader();
    stack->addWidget(separator());
    buildBar();
    stack->addWidget(separator());
    buildSaveNotice();
    buildContent();
    buildFooter();

    connect(&m_settings, &AppSettings::changed, this, &SettingsContainerView::refresh);
    connect(&m_settings.defaults(), &UserDefaults::changesSavedChanged, this, &SettingsContainerView::refreshSaveNotice);
    connect(&m_navigation, &AppNavigationState::lastSettingsSectionChanged, this, &SettingsContainerView::showSection);
    // Needed beside showSection, which returns before its own scrolling when the requested section
    // is already open; a request then still brings the page back to its top.
    connect(&m_navigation, &AppNavigationState::accessibilitySettingsRequestIDChanged, this,
            [this] { m_contentScroll->verticalScrollBar()->setValue(0); });
    // Both run after the building because they use its widgets without a check. refresh does not
    // create a page; the first one comes from showSection.
    refresh();
    showSection();
}

SettingsContainerView::~SettingsContainerView()
{
    // Runs while this view's members still exist; the tab itself is deleted later, as a child, by
    // the QWidget destructor.
    if (m_currentTab)
        m_currentTab->teardown();
}

int SettingsContainerView::barHeight(double offset)
{
    // Grows by two points for each point of text scale but never falls under 48: an offset of 3
    // gives 54, one of -2 stays at 48.
    return int(std::lround(48 + std::max(0.0, 2 * offset)));
}

QLabel *SettingsContainerView::titleLabel() const
{
    return m_title;
}

QWidget *SettingsContainerView::categoryBar() const
{
    return m_bar;
}

void SettingsContainerView::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("settingsHeader"));
    header->setFixedHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    m_back = new SettingsBackButton;
    corvoTooltip(m_back, L10n(QStringLiteral("common.back_esc"), QStringLiteral("Back (Esc)")));
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_navigation.returnToClipboard(); });
    m_title = new SettingsLabel(QString(), 14.5, QFont::DemiBold, DesignTokens::hudPrimaryText());
    m_title->setAlignment(Qt::AlignCenter);
    // An empty copy of Back's size on the other side keeps the title centred.
    m_balance = new QWidget;
    m_balance->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_balance, 0, Qt::AlignVCenter);
    layout()->addWidget(header);
}

void SettingsContainerView::buildBar()
{
    auto *band = new Band(DesignTokens::hudSurface(), 0.4);
    band->setObjectName(QStringLiteral("settingsCategoryBar"));
    m_bar = band;
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    m_barScroll = scrollArea(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff);
    // The row keeps its natural width and may be wider than the bar; centreSelectedTab then
    // scrolls it, as both scroll bars are hidden.
    m_barScroll->setWidgetResizable(false);
    // Clear, over the band.
    auto *row = new QWidget;
    auto *tabs = new QHBoxLayout(row);
    tabs->setContentsMargins(int(SettingsLayout::barInset), 4, int(SettingsLayout::barInset), 4);
    tabs->setSpacing(int(SettingsLayout::tabSpacing));
    // Makes the row follow its tabs: when setState changes their fixed sizes, the layout resizes
    // the row to match.
    tabs->setSizeConstraint(QLayout::SetFixedSize);
    for (SettingsCategory category : allSettingsCategories()) {
        auto *tab = new CategoryTabButton(category);
        tab->setObjectName(rawValue(category));
        m_tabs[category] = tab;
        tabs->addWidget(tab, 0, Qt::AlignVCenter);
        // The click does not touch the tab's look; the highlight follows from the navigation's
        // signal, so selections made elsewhere take the same path.
        connect(tab, &QAbstractButton::clicked, this,
                [this, category] { m_navigation.selectSettingsSection(category); });
    }
    m_barScroll->setWidget(row);
    // Has to come after setWidget, which switches the automatic background on; otherwise the row
    // would hide the band's tint.
    row->setAutoFillBackground(false);
    // Reports width changes of the bar to eventFilter, which centres the selected tab again.
    m_barScroll->viewport()->installEventFilter(this);
    bandLayout->addWidget(m_barScroll);
    layout()->addWidget(band);
}

void SettingsContainerView::buildContent()
{
    m_contentScroll = scrollArea(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded);
    m_contentScroll->setObjectName(QStringLiteral("settingsContent"));
    m_contentStack = new SettingsPageSurface;
    m_contentStack->setObjectName(QStringLiteral("settingsTop"));
    auto *stack = new QVBoxLayout(m_contentStack);
    stack->setContentsMargins(28, 22, 28, 22);
    stack->setSpacing(20);
    // Takes up the spare height so that a short page stays at the top. showSection inserts the
    // page at index 0, ahead of this stretch.
    stack->addStretch(1);
    m_contentScroll->setWidget(m_contentStack);
    // Undoes what setWidget switched on; SettingsPageSurface paints its background itself.
    m_contentStack->setAutoFillBackground(false);
    // The cast is needed for the stretch factor, which QLayout's own addWidget does not take. With
    // 1 here and none on the other rows, the content gets the remaining height.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_contentScroll, 1);
}

// Builds the footer whatever the section; showSection decides whether it and its separator are
// seen.
void SettingsContainerView::buildFooter()
{
    m_footerSeparator = separator();
    layout()->addWidget(m_footerSeparator);
    m_footer = new Band(DesignTokens::hudSurface(), 0.3);
    m_footer->setObjectName(QStringLiteral("privacyFooter"));
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(28, 12, 28, 12);
    row->setSpacing(8);
    m_footerIcon = new SymbolView(SymbolName("info.circle"), 11, DesignTokens::hudSecondaryText());
    m_footerText = new SettingsLabel(
        L10n(QStringLiteral("privacy.archive_notice"),
             QStringLiteral("Nimbra Vanto is designed as a clipboard productivity assistant, not a permanent data "
                            "archive. Always keep critical credentials in a dedicated password manager.")),
        10, QFont::Normal, DesignTokens::hudSecondaryText());
    m_footerText->setWordWrap(true);
    row->addWidget(m_footerIcon, 0, Qt::AlignVCenter);
    row->addWidget(m_footerText, 1);
    layout()->addWidget(m_footer);
}

QLabel *SettingsContainerView::saveNoticeText() const
{
    return m_saveNoticeText;
}

QString SettingsContainerView::unsavedText(const QString &reason)
{
    return L10nFormat(QStringLiteral("settings.not_saved"),
                      QStringLiteral("Settings could not be saved (%@). Your changes apply until Nimbra Vanto quits, "
                                     "and are saved as soon as the disk allows."),
                      reason);
}

void SettingsContainerView::buildSaveNotice()
{
    m_saveNotice = new Band(DesignTokens::hudSurface(), 0.6);
    m_saveNotice->setObjectName(QStringLiteral("settingsSaveNotice"));
    auto *row = new QHBoxLayout(m_saveNotice);
    row->setContentsMargins(28, 10, 28, 10);
    row->setSpacing(8);
    m_saveNoticeIcon = new SymbolView(SymbolName("exclamationmark.triangle.fill"), 13, DesignTokens::hudSecurity());
    m_saveNoticeText = new SettingsLabel(QString(), 11, QFont::Medium, DesignTokens::hudPrimaryText());
    m_saveNoticeText->setWordWrap(true);
    row->addWidget(m_saveNoticeIcon, 0, Qt::AlignVCenter);
    row->addWidget(m_saveNoticeText, 1);
    layout()->addWidget(m_saveNotice);
    // Comes after addWidget, which gives the notice its parent: making a widget visible without
    // one would open it as a separate window.
    refreshSaveNotice();
}

void SettingsContainerView::refreshSaveNotice()
{
    const UserDefaults &defaults = m_settings.defaults();
    const bool unsaved = !defaults.changesSaved();
    // The text is renewed only while something is unsaved. After a successful save the old text
    // stays in place, hidden with its band.
    if (unsaved) {
        m_saveNoticeText->setText(unsavedText(defaults.saveFailure()));
        m_saveNoticeText->setAccessibleName(m_saveNoticeText->text());
    }
    m_saveNotice->setVisible(unsaved);
}

// Brings the frame in line with the settings: appearance, texts, sizes and tab states. It runs on
// every change of the settings, so it updates existing widgets and leaves the open page, with its
// scroll position, alone.
void SettingsContainerView::refresh()
{
    const double offset = m_settings.fontScaleOffset();
    ViewAppearance::set(this, m_settings.isEffectiveDark());
    m_back->setFontScaleOffset(offset);
    // After Back has taken the new offset, since its hint depends on font and text; an outdated
    // width here would push the title off centre.
    m_balance->setFixedSize(m_back->sizeHint());
    m_title->setText(L10n(QStringLiteral("common.settings"), QStringLiteral("Settings")));
    m_title->setFontScaleOffset(offset);
    m_bar->setFixedHeight(barHeight(offset));
    const SettingsCategory selected = m_navigation.lastSettingsSection();
    for (auto &[category, tab] : m_tabs)
        tab->setState(category == selected, offset);
    m_footerIcon->setSymbolSize(11 + offset);
    m_footerText->setFontScaleOffset(offset);
    m_saveNoticeIcon->setSymbolSize(13 + offset);
    m_saveNoticeText->setFontScaleOffset(offset);
    refreshSaveNotice();
    centreSelectedTab();
    update();
}

// Follows the navigation state. The tab states, the footer and the bar's position are updated on
// every call, but the page is replaced only when the section differs from the one shown, so a
// repeated signal does not throw away what was entered on it.
void SettingsContainerView::showSection()
{
    const SettingsCategory section = m_navigation.lastSettingsSection();
    const double offset = m_settings.fontScaleOffset();
    for (auto &[category, tab] : m_tabs)
        tab->setState(category == section, offset);
    const bool privacy = section == SettingsCategory::privacy;
    m_footerSeparator->setVisible(privacy);
    m_footer->setVisible(privacy);
    centreSelectedTab();
    // The check for a current tab matters on the first call, when the remembered category may
    // already equal the section although no page exists.
    if (m_shownCategory == section && m_currentTab)
        return;
    m_shownCategory = section;
    // The tab left goes with its transient state; the next one starts afresh. Deleted later: it
    // may be inside one of its own handlers.
    if (SettingsTabView *leaving = m_currentTab) {
        leaving->teardown();
        // Hidden at once because deletion waits for the event loop; until then the old page would
        // stand below the new one.
        leaving->hide();
        leaving->deleteLater();
    }
    m_currentTab = makeTab(section);
    // Gives the page its parent before show is called, so it appears inside the scroll area and
    // not as a window.
    static_cast<QVBoxLayout *>(m_contentStack->layout())->insertWidget(0, m_currentTab);
    m_currentTab->show();
    // Each category opens at its top: the position reached on the last one means nothing here.
    m_contentScroll->verticalScrollBar()->setValue(0);
}

// Creates a fresh page without a parent; the layout in showSection takes it over. A new category
// needs a case here, otherwise it gets the empty page at the end.
SettingsTabView *SettingsContainerView::makeTab(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::appearance:
        return new AppearanceSettingsTab(m_settings, nullptr, m_preferences);
    case SettingsCategory::general:
        return new GeneralSettingsTab(m_settings, m_navigation);
    case SettingsCategory::shortcuts:
        return new ShortcutsSettingsTab(m_settings);
    case SettingsCategory::privacy:
        return new PrivacySettingsTab(m_settings);
    case SettingsCategory::about:
        return new AboutSettingsTab(m_settings);
    }
    // Not built yet: an empty content.
    auto *empty = new SettingsTabView;
    empty->setObjectName(rawValue(category));
    return empty;
}

void SettingsContainerView::centreSelectedTab()
{
    // at() throws for a category without a tab, so allSettingsCategories must include every
    // section the navigation can report.
    CategoryTabButton *selected = m_tabs.at(m_navigation.lastSettingsSection());
    // Brings the row to the size its tabs now ask for, before its geometry is used for the scroll
    // position.
    if (QWidget *row = m_barScroll->widget())
        row->adjustSize();
    QScrollBar *bar = m_barScroll->horizontalScrollBar();
    // Puts the tab's centre in the middle of the viewport: a centre at 500 in a viewport 400 wide
    // gives 300. The scroll bar limits the value to its range, so for the first tab, where the
    // result may be negative, the row stays at its left end.
    bar->setValue(selected->geometry().center().x() - m_barScroll->viewport()->width() / 2);
}

void SettingsContainerView::paintEvent(QPaintEvent *)
{
    // The opaque base for the whole view; the header and the translucent bands are drawn over it.
    QPainter(this).fillRect(rect(), DesignTokens::hudBackground().resolved(this));
}

void SettingsContainerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centring done before the view was shown may have used a provisional viewport width, so it is
    // repeated here.
    centreSelectedTab();
}

bool SettingsContainerView::eventFilter(QObject *watched, QEvent *event)
{
    // The bar's width is known only once laid out.
    if (watched == m_barScroll->viewport() && event->type() == QEvent::Resize)
        centreSelectedTab();
    // The filter only observes: the event is passed on, and the viewport still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace vanto
