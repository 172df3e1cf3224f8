#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace vanto {

class AppNavigationState;
class AppSettings;
class ClipboardEmptyStateView;
class ClipboardGuidanceStyle;
class DesktopPreferences;
class PaintedButton;
class ShortcutKeycapsView;

// Stands in the list's place when it has no row. With a search text or a filter in force it says
// that nothing matches and offers to reset them; otherwise it invites a first copy, shows the
// shortcut that opens the panel as key caps that lead to the Shortcuts settings, and reminds
// that the history lives in memory only. Main thread only.
class QuickEmptyStateView : public QWidget {
    Q_OBJECT
public:
    QuickEmptyStateView(const QString &searchQuery, bool isFiltered, AppSettings &settings,
                        AppNavigationState &navigation, std::function<void()> onResetFilters,
                        QWidget *parent = nullptr);

    // The reduce-motion preference of the shortcut's key caps; none: motion allowed.
    void setPreferences(DesktopPreferences *preferences);
    // The host passes the list's search text and filter flag at every redraw.
    void setState(const QString &searchQuery, bool isFiltered);
    // Any character of search text counts, a space included.
    static bool showsNoResults(const QString &searchQuery, bool isFiltered);
    bool isShowingNoResults() const { return showsNoResults(m_searchQuery, m_isFiltered); }

    ClipboardGuidanceStyle guidanceStyle() const;
    ClipboardEmptyStateView *card() const { return m_card; }
    // The no-results footer.
    PaintedButton *resetButton() const { return m_resetButton; }
    // The first-use footer.
    QLabel *shortcutCaption() const { return m_caption; }
    ShortcutKeycapsView *keycaps() const { return m_keycaps; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *makeResetButton();
    QWidget *makeShortcutBlock();

    QString m_searchQuery;
    bool m_isFiltered;
    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    std::function<void()> m_onResetFilters;
    QPointer<DesktopPreferences> m_preferences;
    ClipboardEmptyStateView *m_card = nullptr;
    PaintedButton *m_resetButton = nullptr;
    QLabel *m_caption = nullptr;
    ShortcutKeycapsView *m_keycaps = nullptr;
};

} // namespace vanto
