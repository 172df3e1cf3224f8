#pragma once

#include "app/Models/SettingsCategory.h"
#include "app/Views/Settings/SettingsWidgets.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QScrollArea;

namespace vanto {

class AppNavigationState;
class AppSettings;
class DesktopPreferences;

// One tab of the category bar: the category's symbol and title, exactly as wide as
// SettingsLayout::tabWidth gives for the current text size.
class CategoryTabButton : public QAbstractButton {
    Q_OBJECT
public:
    CategoryTabButton(SettingsCategory category, QWidget *parent = nullptr);

    SettingsCategory category() const { return m_category; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    void setState(bool selected, double fontScaleOffset);
    QColor fillColor() const;
    QColor contentColor() const;
    double symbolSize() const { return 14 + m_offset; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SettingsCategory m_category;
    bool m_selected = false;
    bool m_hovered = false;
    double m_offset = 0;
};

// The header's Back button: a chevron and "Back" in the accent colour, on the hover fill while
// the pointer is over it.
class SettingsBackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsBackButton(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    void setFontScaleOffset(double offset);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double m_offset = 0;
    bool m_hovered = false;
};

// The settings mode of the history panel: a header with Back and the title, the bar of the five
// categories, the chosen category's content in a scrolling area and, on Privacy only, a footer.
// The category shown is the navigation's lastSettingsSection and nothing else; its content is
// built afresh each time it is shown. The container handles no keys: the panel gives Escape the
// effect of Back.
class SettingsContainerView : public QWidget {
    Q_OBJECT
public:
    // The tabs read reduce motion from `preferences`; none: they animate.
    SettingsContainerView(AppSettings &settings, AppNavigationState &navigation, QWidget *parent = nullptr,
                          const DesktopPreferences *preferences = nullptr);
    ~SettingsContainerView() override;

    // The height of the category bar at a text-size offset: 48, 52 at Large and 56 at Huge.
    static int barHeight(double offset);

    SettingsBackButton *backButton() const { return m_back; }
    QLabel *titleLabel() const;
    QWidget *categoryBar() const;
    QScrollArea *barScroll() const { return m_barScroll; }
    CategoryTabButton *tab(SettingsCategory category) const { return m_tabs.at(category); }
    QScrollArea *contentScroll() const { return m_contentScroll; }
    // The content of the category shown.
    SettingsTabView *currentTab() const { return m_currentTab; }
    QWidget *privacyFooter() const { return m_footer; }
    // Under the category bar while changes could not be saved; hidden otherwise.
    QWidget *saveNotice() const { return m_saveNotice; }
    QLabel *saveNoticeText() const;
    // What the notice says, with the store's reason.
    static QString unsavedText(const QString &reason);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildBar();
    void buildContent();
    void buildFooter();
    void buildSaveNotice();
    void refreshSaveNotice();
    void refresh();
    void showSection();
    void centreSelectedTab();
    SettingsTabView *makeTab(SettingsCategory category);

    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    const DesktopPreferences *m_preferences;
    SettingsBackButton *m_back = nullptr;
    QWidget *m_balance = nullptr;
    SettingsLabel *m_title = nullptr;
    QWidget *m_bar = nullptr;
    QScrollArea *m_barScroll = nullptr;
    std::map<SettingsCategory, CategoryTabButton *> m_tabs;
    QScrollArea *m_contentScroll = nullptr;
    QWidget *m_contentStack = nullptr;
    QPointer<SettingsTabView> m_currentTab;
    std::optional<SettingsCategory> m_shownCategory;
    QWidget *m_footerSeparator = nullptr;
    QWidget *m_footer = nullptr;
    SymbolView *m_footerIcon = nullptr;
    SettingsLabel *m_footerText = nullptr;
    QWidget *m_saveNotice = nullptr;
    SymbolView *m_saveNoticeIcon = nullptr;
    SettingsLabel *m_saveNoticeText = nullptr;
};

} // namespace vanto
