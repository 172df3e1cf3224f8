/*
 * Builds the About page of the settings: app identity, update state, and two groups of clickable
 * link rows. The constructor installs a layout and calls build(), which creates the whole page
 * under one content widget and creates it again when the text size changes. Everything outside the
 * page is reached through the Services value, whose functions may be empty; systemServices() fills
 * it from process-wide hooks that configureSystemServices() sets. Each row owns its texts, which
 * switch between one line and a stacked form by the width they get.
 */
#include "app/Views/Settings/AboutSettingsTab.h"

#include "app/Updates/UpdateManager.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/UpdatesSettingsSection.h"
#include "core/Views/Row/AppIconHelper.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

namespace {

// Shared by the row's icon width, the upright line the row paints and the inset of the hairlines
// between rows. They meet at x = 44 only while all three use this value.
constexpr int iconColumn = 44;
constexpr int inlineSpacing = 16;

struct SharedHooks {
    std::function<UpdateManager *()> updateManager;
    std::function<void()> showLicenses;
};

// One instance for the whole process, made at the first call, so it can be used at any point of
// the start-up.
SharedHooks &sharedHooks()
{
    static SharedHooks hooks;
    return hooks;
}

// With an owner the layout installs itself on that widget. Without one it has no parent yet, and
// the caller must add it to another layout, which then takes ownership.
QVBoxLayout *column(int spacing, QWidget *owner = nullptr)
{
    auto *layout = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Has no parent when returned, so the caller must add it to another layout.
QHBoxLayout *line(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A rounded surface filled with a token at an opacity, outlined with a 1-point hudBorder.
class RoundedSurface : public QWidget {
public:
    RoundedSurface(const DynamicColor &fill, double opacity, double radius)
        : m_fill(fill)
        , m_opacity(opacity)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Moved in by half a point so that the 1-point outline fits: at a width of 100 the path
        // runs from 0.5 to 99.5 and the stroke covers 0 to 100. On the widget's edge itself, half
        // of the stroke would be cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        QColor fill = m_fill.resolved(this);
        // Multiplies the token's own alpha instead of replacing it: a token at 0.8 with an opacity
        // of 0.35 is filled at 0.28.
        fill.setAlphaF(fill.alphaF() * float(m_opacity));
        painter.fillPath(shape, fill);
        painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
        painter.drawPath(shape);
    }

private:
    DynamicColor m_fill;
    double m_opacity;
    double m_radius;
};

// A hairline in hudBorder: across (1 point high) or upright (1 point wide).
class Hairline : public QWidget {
public:
    explicit Hairline(Qt::Orientation orientation, int leadingInset = 0)
        : m_inset(leadingInset)
    {
        setObjectName(QStringLiteral("hairline"));
        setAccessibleName(QString());
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the left edge moves in by the inset; the line still reaches the right edge.
        QPainter(this).fillRect(rect().adjusted(m_inset, 0, 0, 0), DesignTokens::hudBorder().resolved(this));
    }

private:
    int m_inset;
};

// The width the text needs on one line, rounded up with one spare point so that a word-wrapping
// label does not break it: an advance of 120.3 gives 122.
int naturalWidth(const QLabel *label)
{
    return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + 1;
}

int oneLineHeight(const QLabel *label)
{
    return int(std::ceil(QFontMetricsF(label->font()).height()));
}

} // namespace

// Row texts.

AboutRowTexts::AboutRowTexts(const QString &title, const QString &detail, double fontScaleOffset, bool inlineStyle,
                             QWidget *parent)
    : QWidget(parent)
    , m_title(new SettingsLabel(title, inlineStyle ? 12 : 13, QFont::Medium, DesignTokens::hudPrimaryText(), this))
    , m_detail(new SettingsLabel(detail, 11, QFont::Normal, DesignTokens::hudSecondaryText(), this))
    , m_inline(inlineStyle)
{
    // The texts cover much of the row, so they and their labels let mouse events through to the
    // button underneath, which needs them for clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (SettingsLabel *label : {m_title, m_detail}) {
        label->setFontScaleOffset(fontScaleOffset);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy announces it; without this flag
    // wrapped texts would not get their extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Title, gap and detail side by side: widths of 61 and 201 need 61 + 16 + 201 = 278.
int AboutRowTexts::oneLineWidth() const
{
    return naturalWidth(m_title) + inlineSpacing + naturalWidth(m_detail);
}

// The one test for the form in use. heightForWidth() and place() both go through it, so the height
// asked for always belongs to the arrangement that is drawn. The stacked style fails it at any
// width.
bool AboutRowTexts::showsOneLine(int width) const
{
    return m_inline && oneLineWidth() <= width;
}

QSize AboutRowTexts::sizeHint() const
{
    if (m_inline)
        return QSize(oneLineWidth(), std::max(oneLineHeight(m_title), oneLineHeight(m_detail)));
    const int width = std::max(naturalWidth(m_title), naturalWidth(m_detail));
    return QSize(width, heightForWidth(width));
}

QSize AboutRowTexts::minimumSizeHint() const
{
    // Narrower than a word is never useful; below the natural width the texts wrap. The height
    // is that of one line each, as a wrapping label's: the layout asks heightForWidth at the
    // width it gives, and a minimum taken at the least width would make the page that much
    // taller than its content.
    const int width = std::min(sizeHint().width(), 80);
    // At this width nothing wraps: the inline style gives the height of its taller label, the
    // stacked style two lines and the gap of 2.
    return QSize(width, heightForWidth(QWIDGETSIZE_MAX));
}

int AboutRowTexts::heightForWidth(int width) const
{
    if (showsOneLine(width))
        return std::max(oneLineHeight(m_title), oneLineHeight(m_detail));
    // The gap of 2 is repeated in place(); the two must change together, or the detail would be
    // cut off or leave a blank strip.
    return m_title->heightForWidth(width) + 2 + m_detail->heightForWidth(width);
}

void AboutRowTexts::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Sets both labels by hand, since this widget has no layout. On one line each label is centred in
// the height by itself, so a 15-point label in a height of 20 starts at y = 2; stacked, they start
// at the top and use the full width.
void AboutRowTexts::place()
{
    const int w = width();
    if (showsOneLine(w)) {
        const int titleHeight = oneLineHeight(m_title);
        const int detailHeight = oneLineHeight(m_detail);
        m_title->setGeometry(0, (height() - titleHeight) / 2, naturalWidth(m_title), titleHeight);
        m_detail->setGeometry(naturalWidth(m_title) + inlineSpacing, (height() - detailHeight) / 2,
                              naturalWidth(m_detail), detailHeight);
        return;
    }
    const int titleHeight = m_title->heightForWidth(w);
    m_title->setGeometry(0, 0, w, titleHeight);
    m_detail->setGeometry(0, titleHeight + 2, w, m_detail->heightForWidth(w));
}

// Link row.

AboutLinkRow::AboutLinkRow(SymbolName icon, const QString &title, const QString &detail, double fontScaleOffset,
                           bool inlineStyle, const DynamicColor &iconColor, std::function<void()> action,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(new SymbolView(icon, 16 + fontScaleOffset, iconColor))
    , m_texts(new AboutRowTexts(title, detail, fontScaleOffset, inlineStyle))
    , m_iconColor(iconColor)
{
    setObjectName(QStringLiteral("aboutLinkRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The button's own text stays empty because child widgets show it, so assistive tools get the
    // title and detail from here.
    setAccessibleName(title);
    setAccessibleDescription(detail);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *row = new QHBoxLayout(this);
    // No left margin, so the icon column begins at x = 0 and the line painted at iconColumn stands
    // right beside it, within the spacing before the texts.
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(12);
    m_icon->setFixedWidth(iconColumn);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    // Space above and below the texts. It sits in an inner layout so that the row's own margins
    // stay 0 and the painted line runs the full height.
    const int padding = inlineStyle ? 8 : 7;
    texts->setContentsMargins(0, padding, 0, padding);
    texts->addWidget(m_texts);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(new SymbolView(SymbolName("chevron.right"), 12 + fontScaleOffset, DesignTokens::hudSecondaryText()),
                   0, Qt::AlignVCenter);
    // The connection holds the action, so it lives as long as the row; a row without an action
    // ignores the click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

// Paints only the background and the upright line; the icon, texts and chevron are child widgets
// drawn on top. The line comes after the hover fill, which would otherwise cover it.
void AboutLinkRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered)
        painter.fillRect(rect(), DesignTokens::hudHover().resolved(this));
    painter.fillRect(QRect(iconColumn, 0, 1, height()), DesignTokens::hudBorder().resolved(this));
}

void AboutLinkRow::enterEvent(QEnterEvent *event)
{
    // The flag only changes what paintEvent() fills, so a repaint has to be requested here and in
    // leaveEvent().
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AboutLinkRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The tab.

void AboutSettingsTab::configureSystemServices(std::function<UpdateManager *()> updateManager,
                                               std::function<void()> showLicenses)
{
    // Replaces both hooks at once; an empty function switches its service off.
    sharedHooks() = {std::move(updateManager), std::move(showLicenses)};
}

AboutSettingsTab::Services AboutSettingsTab::systemServices()
{
    Services services;
    // The hook is looked up at each call and not captured, so a Services value taken before
    // configureSystemServices() still finds a manager set later. Without a hook the result is
    // null, which callers must expect.
    services.updateManager = [] { return sharedHooks().updateManager ? sharedHooks().updateManager() : nullptr; };
    services.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    services.showLicenses = [] {
        if (sharedHooks().showLicenses)
            sharedHooks().showLicenses();
    };
    services.version = QStringLiteral(VANTO_APP_VERSION);
    services.appIcon = &AppIconHelper::currentAppIcon;
    return services;
}

// Only a variant that holds a string is shown as given; an invalid one or a number falls back to
// "1.0.0". An empty string counts as a string and is shown empty.
QString AboutSettingsTab::versionText(const QVariant &version)
{
    const QString shown = version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("1.0.0");
    return L10nFormat(QStringLiteral("settings.about.version"), QStringLiteral("Version %@"), shown);
}

AboutSettingsTab::AboutSettingsTab(AppSettings &settings, Services services, QWidget *parent)
    : SettingsTabView(parent)
    , m_settings(settings)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("about"));
    ensureSettingsSymbols();
    // The layout must exist before build(), which adds the page through layout(). It belongs to
    // the tab, so the returned pointer is not needed.
    column(0, this);
    build();
    // A new text size draws the whole tab again at that size.
    connect(&settings, &AppSettings::changed, this, [this] {
        // Compares with the offset the page was built at, so other settings changes leave the
        // widgets alone.
        if (m_settings.fontScaleOffset() != m_builtOffset)
            build();
    });
}

QString AboutSettingsTab::updateNoticeText(const UpdateManager *manager)
{
    // Only what this build's checks really send: nothing without a channel, the installation ID
    // only to the official feed.
    if (!manager || !manager->hasConfiguredUpdateFeed())
        return L10n(QStringLiteral("settings.about.update_stats_notice.no_channel"),
                    QStringLiteral("This build has no update channel: it never checks for updates."));
    // Reached only with a manager that has a feed, so both remaining texts describe checks that
    // can take place.
    if (manager->sendsInstallationIdentifier())
        return L10n(QStringLiteral("settings.about.update_stats_notice"),
                    QStringLiteral("Update checks include a random installation ID so we can measure active "
                                   "installations and update adoption."));
    // The feed's host takes the place of %@, so the text names the server that is asked.
    return L10nFormat(QStringLiteral("settings.about.update_stats_notice.anonymous"),
                      QStringLiteral("Update checks ask %@ for the newest version and include no installation ID."),
                      manager->feedHost());
}

void AboutSettingsTab::open(ExternalLinksConfiguration::Link link)
{
    // Links given in the services come first; without them the shared configuration is used.
    const ExternalLinksConfiguration &links = m_services.links ? *m_services.links : ExternalLinksConfiguration::shared();
    if (m_services.openUrl)
        m_services.openUrl(links.url(link));
}

// Creates the page from nothing and may be called again at any time. Labels, icons and rows take
// the text size offset when they are made, so a new size needs new widgets. The layout of the tab
// itself stays; only m_content is exchanged.
void AboutSettingsTab::build()
{
    if (m_content) {
        // deleteLater() waits for the event loop, so the old page is hidden at once; otherwise
        // both pages would be laid out together until then.
        m_content->hide();
        m_content->deleteLater();
    }
    // These lists hold plain pointers to widgets of the old page, so they are emptied before that
    // page is deleted.
    m_rows.clear();
    m_headingIcons.clear();
    const double o = m_settings.fontScaleOffset();
    m_builtOffset = o;
    const DynamicColor &primary = DesignTokens::hudPrimaryText();
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();
    // Makes a translated label whose key is also its object name. The English text is read as
    // UTF-8 because one of the notices contains typographic quotes. The label gets its parent when
    // it is added to a layout.
    const auto text = [&](const char *key, const char *english, double size, QFont::Weight weight,
                          const DynamicColor &color, bool wraps) {
        auto *label = new SettingsLabel(L10n(QString::fromLatin1(key), QString::fromUtf8(english)), size, weight, color);
        label->setObjectName(QString::fromLatin1(key));
        label->setWordWrap(wraps);
        label->setFontScaleOffset(o);
        return label;
    };
    const auto sectionHeading = [&](SymbolName icon, const char *key, const char *english) {
        auto *heading = line(8);
        heading->setContentsMargins(0, 2, 0, 0);
        auto *symbol = new SymbolView(icon, 16 + o, secondary);
        // The column grows with larger text but never shrinks below 20: an offset of 3 gives a
        // 19-point icon in 23, an offset of -2 a 14-point icon in 20.
        symbol->setFixedWidth(20 + int(std::max(0.0, o)));
        m_headingIcons.append(symbol);
        heading->addWidget(symbol, 0, Qt::AlignVCenter);
        heading->addWidget(text(key, english, 13, QFont::DemiBold, primary, false), 1);
        return heading;
    };
    using Link = ExternalLinksConfiguration::Link;
    // The text pointers refer to string literals, and a spec is needed only while its row is made;
    // the row takes its own copy of the action.
    struct RowSpec {
        SymbolName icon;
        const char *titleKey;
        const char *title;
        const char *detailKey;
        const char *detail;
        bool inlineStyle;
        DynamicColor color;
        std::function<void()> action;
    };
    const auto group = [&](const QList<RowSpec> &specs) {
        auto *surface = new RoundedSurface(DesignTokens::hudBackground(), 0.35, 10);
        surface->setObjectName(QStringLiteral("aboutInsetGroup"));
        QVBoxLayout *rows = column(0, surface);
        for (int i = 0; i < specs.size(); ++i) {
            const RowSpec &spec = specs[i];
            // The inline style always draws its icon in the secondary colour.
            auto *row = new AboutLinkRow(spec.icon,
                                         L10n(QString::fromLatin1(spec.titleKey), QString::fromUtf8(spec.title)),
                                         L10n(QString::fromLatin1(spec.detailKey), QString::fromUtf8(spec.detail)), o,
                                         spec.inlineStyle, spec.inlineStyle ? secondary : spec.color, spec.action);
            // Both groups append here as they are built, so the list follows the order on the
            // page: three helpful links, then three legal rows.
            m_rows.append(row);
            rows->addWidget(row);
            // Hairlines go between rows only, so three rows get two; the surface's outline closes
            // the group below the last one.
            if (i + 1 < specs.size())
                rows->addWidget(new Hairline(Qt::Horizontal, iconColumn));
        }
        return surface;
    };

    m_content = new QWidget;
    // Adding the widget to the tab's layout makes the tab its parent, and everything built below
    // is deleted with it.
    layout()->addWidget(m_content);
    QVBoxLayout *stack = column(12, m_content);

    auto *heading = column(3);
    heading->addWidget(text("settings.about", "About", 18, QFont::Bold, primary, false));
    heading->addWidget(text("settings.about.subtitle", "Version information, updates and helpful links.", 12,
                            QFont::Normal, secondary, true));
    stack->addLayout(heading);

    auto *card = new RoundedSurface(DesignTokens::hudSurface(), 1.0, 12);
    card->setObjectName(QStringLiteral("aboutCard"));
    QVBoxLayout *body = column(10, card);
    body->setContentsMargins(16, 16, 16, 16);
    body->addWidget(text("settings.about.product_heading", "Nimbra Vanto", 13, QFont::DemiBold, primary, false));
    body->addWidget(new Hairline(Qt::Horizontal));

    auto *info = line(16);
    info->setContentsMargins(0, 2, 0, 2);
    auto *appInfo = line(16);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(64, 64);
    icon->setAlignment(Qt::AlignCenter);
    // Without an icon source, or with a null image, the label stays empty but keeps its 64 by 64
    // place, so the texts beside it do not move.
    const QImage image = m_services.appIcon ? m_services.appIcon() : QImage();
    if (!image.isNull()) {
        // Scaled to device pixels for a sharp icon: at a ratio of 1.5 the image gets 96 pixels.
        // The ratio set on the pixmap brings it back to 64 points; without it the icon would be
        // too large for its label.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(
            image.scaled(QSize(64, 64) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        icon->setPixmap(pixmap);
    }
    appInfo->addWidget(icon, 0, Qt::AlignVCenter);
    auto *identity = column(6);
    identity->addWidget(text("app.name", "Nimbra Vanto", 16, QFont::DemiBold, primary, false));
    m_version = text("settings.about.version", "Version %@", 12, QFont::Normal, secondary, true);
    // Replaces the raw pattern, whose %@ is still unfilled, while the label keeps its object name.
    m_version->setText(versionText(m_services.version));
    identity->addWidget(m_version);
    appInfo->addLayout(identity, 1);
    // The identity and the update section have the same stretch of 1, so they share the width left
    // beside the upright hairline.
    info->addLayout(appInfo, 1);
    info->addWidget(new Hairline(Qt::Vertical));
    // Asked once per build and used for both the section and the notice below, so the two agree.
    // It may be null, and a manager that appears later shows up only at the next build.
    UpdateManager *updates = m_services.updateManager ? m_services.updateManager() : nullptr;
    m_updates = new UpdatesSettingsSection(updates, o);
    info->addWidget(m_updates, 1, Qt::AlignVCenter);
    body->addLayout(info);
    body->addWidget(new Hairline(Qt::Horizontal));
    SettingsLabel *notice = text("settings.about.update_stats_notice",
                                 "Update checks include a random installation ID so we can measure active "
                                 "installations and update adoption.",
                                 11, QFont::Normal, secondary, true);
    // The label is made with the text about the installation ID; the one that fits this manager
    // replaces it here.
    notice->setText(updateNoticeText(updates));
    body->addWidget(notice);
    body->addWidget(new Hairline(Qt::Horizontal));

    const DynamicColor &accent = DesignTokens::hudAccent();
    body->addLayout(sectionHeading(SymbolName("link"), "settings.about.helpful_links", "Helpful Links"));
    // The actions capture the tab. That holds because the rows are its descendants and do not
    // outlive it.
    body->addWidget(group({
        {SymbolName("globe"), "settings.about.website", "Visit Website", "settings.about.website_description",
         "Learn more about Nimbra Vanto, features and updates.", false, accent, [this] { open(Link::Website); }},
        {SymbolName("envelope"), "settings.about.feedback", "Send Feedback", "settings.about.feedback_description",
         "Share your thoughts, report an issue or suggest a feature.", false, accent, [this] { open(Link::Contact); }},
        {SymbolName("heart.fill"), "settings.about.support", "Support Nimbra Vanto", "settings.about.coffee_description",
         "If you find Nimbra Vanto useful, consider supporting the development.", false, DesignTokens::hudDestructive(),
         [this] { open(Link::Coffee); }},
    }));
    body->addLayout(sectionHeading(SymbolName("doc.text"), "settings.about.legal_heading", "Legal"));
    body->addWidget(group({
        {SymbolName("doc.text"), "terms.title_link", "Terms", "settings.about.terms_description",
         "Read the terms and conditions for using Nimbra Vanto.", true, accent, [this] { open(Link::Terms); }},
        {SymbolName("shield"), "settings.about.privacy_short", "Privacy", "settings.about.privacy_description",
         "Learn how we handle your data and protect your privacy.", true, accent, [this] { open(Link::Privacy); }},
        {SymbolName("square.3.layers.3d"), "settings.about.third_party_title", "Third-Party Licenses",
         "settings.about.third_party_description", "View open source software and third-party licenses.", true, accent,
         [this] {
             // Opens through its own service instead of a link, and does nothing when that service
             // is empty.
             if (m_services.showLicenses)
                 m_services.showLicenses();
         }},
    }));
    stack->addWidget(card);
    // Added to the outer stack, so it stands below the card and not inside it.
    stack->addWidget(text("legal.as_is_notice", "Provided “as is”, subject to mandatory statutory rights.", 10,
                          QFont::Normal, secondary, true));
}

} // namespace vanto
