#pragma once

#include "app/Views/Settings/SettingsWidgets.h"
#include "platform/links/ExternalLinks.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace vanto {

class AppSettings;
class UpdateManager;
class UpdatesSettingsSection;

// The texts of a link row: title above detail, or, in the inline style, side by side 16 apart
// whenever both fit on one line at their natural widths (decided again at every width).
class AboutRowTexts : public QWidget {
    Q_OBJECT
public:
    AboutRowTexts(const QString &title, const QString &detail, double fontScaleOffset, bool inlineStyle,
                  QWidget *parent = nullptr);

    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *detailLabel() const { return m_detail; }
    bool isInlineStyle() const { return m_inline; }
    // Whether the texts stand on one line at `width`.
    bool showsOneLine(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int oneLineWidth() const;
    void place();

    SettingsLabel *m_title;
    SettingsLabel *m_detail;
    bool m_inline;
};

// One row of a link group: the icon in a 44-point column, the texts, a chevron. The whole row
// takes clicks and is tinted hudHover while the pointer is over it.
class AboutLinkRow : public QAbstractButton {
    Q_OBJECT
public:
    AboutLinkRow(SymbolName icon, const QString &title, const QString &detail, double fontScaleOffset,
                 bool inlineStyle, const DynamicColor &iconColor, std::function<void()> action,
                 QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    SymbolView *icon() const { return m_icon; }
    AboutRowTexts *texts() const { return m_texts; }
    DynamicColor iconColor() const { return m_iconColor; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SymbolView *m_icon;
    AboutRowTexts *m_texts;
    DynamicColor m_iconColor;
    bool m_hovered = false;
};

// The About category: the application's icon, name and version, the updates section, the
// statistics notice, the helpful and legal links and the licence notices.
class AboutSettingsTab : public SettingsTabView {
    Q_OBJECT
public:
    struct Services {
        // None, or none returned: no update channel.
        std::function<UpdateManager *()> updateManager;
        // Null: the shared configuration.
        const ExternalLinksConfiguration *links = nullptr;
        std::function<void(const QUrl &)> openUrl;
        std::function<void()> showLicenses;
        // The build's version; anything but a text reads as "1.0.0".
        QVariant version;
        std::function<QImage()> appIcon;
    };
    static Services systemServices();
    // The start-up supplies the update manager and the licence notices.
    static void configureSystemServices(std::function<UpdateManager *()> updateManager,
                                        std::function<void()> showLicenses);

    explicit AboutSettingsTab(AppSettings &settings, Services services = systemServices(), QWidget *parent = nullptr);

    static QString versionText(const QVariant &version);
    // The notice under the updates section: what an update check of this build sends.
    static QString updateNoticeText(const UpdateManager *manager);

    UpdatesSettingsSection *updatesSection() const { return m_updates; }
    SettingsLabel *versionLabel() const { return m_version; }
    // The six link rows, in order: website, feedback, support, terms, privacy, licences.
    QList<AboutLinkRow *> linkRows() const { return m_rows; }
    // The two group headings' icons.
    QList<SymbolView *> headingIcons() const { return m_headingIcons; }

private:
    void build();
    void open(ExternalLinksConfiguration::Link link);

    AppSettings &m_settings;
    Services m_services;
    double m_builtOffset = 0;
    QPointer<QWidget> m_content;
    UpdatesSettingsSection *m_updates = nullptr;
    SettingsLabel *m_version = nullptr;
    QList<AboutLinkRow *> m_rows;
    QList<SymbolView *> m_headingIcons;
};

} // namespace vanto
