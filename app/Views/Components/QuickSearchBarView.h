// app/Views/Components: the pieces the history window is built from: search and filter bars,
// footer, empty state, tips, buttons, the tooltip host. May include app/Views and what it may
// include.

#pragma once

#include "core/Services/GettingStartedTip.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace vanto {

class ClipboardManager;
class ClipboardViewModel;
class PaintedButton;

// The row above the history list: the search field, which narrows the list as the user types,
// the Filters button, which opens the Filters menu and names the filters in force, and the
// settings button when the host gives it an action. It draws the field's box and the buttons
// itself and has no background of its own; the host gives it its padding and height and owns
// the field's focus. Keys stay with the panel's keyboard map. Main thread only.
class QuickSearchBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr double controlHeight = 32;

    // The Filters button as it looks for the current filters.
    struct FiltersButtonLook {
        // The filter label, shown beside the icon in the advanced presentation only.
        std::optional<QString> label;
        bool isAccented = false;
        double horizontalPadding = 10;
        QString tooltip;
        QString accessibleName;

        friend bool operator==(const FiltersButtonLook &, const FiltersButtonLook &) = default;
    };

    QuickSearchBarView(ClipboardManager &clipboardManager, bool isSimple,
                       std::function<void()> onOpenSettings = {}, QWidget *parent = nullptr);

    void setSimple(bool isSimple);
    bool isSimple() const { return m_isSimple; }
    void setHighlightedTip(std::optional<GettingStartedTip> tip);
    std::optional<GettingStartedTip> highlightedTip() const { return m_highlightedTip; }
    bool isSearchHighlighted() const;
    bool isFiltersHighlighted() const;

    // The type, pinned and hidden filters joined by " / ", or "All Items". The source-application
    // filter and pinned or hidden filters set to false are never named.
    static QString filterLabelText(const ClipboardViewModel &viewModel);
    static FiltersButtonLook filtersButtonLook(const ClipboardViewModel &viewModel, bool isSimple);

    QLineEdit *searchField() const { return m_field; }
    PaintedButton *clearButton() const { return m_clearButton; }
    PaintedButton *filtersButton() const { return m_filtersButton; }
    PaintedButton *settingsButton() const { return m_settingsButton; }
    // The box around the field and its icon, which the search tip rings.
    QWidget *searchBox() const { return m_searchBox; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void applyFonts();
    void applyHighlights();
    QRectF searchBoxRect() const;

    ClipboardManager &m_manager;
    bool m_isSimple;
    std::optional<GettingStartedTip> m_highlightedTip;
    std::function<void()> m_onOpenSettings;
    QWidget *m_searchBox;
    QLabel *m_icon;
    QLineEdit *m_field;
    PaintedButton *m_clearButton;
    PaintedButton *m_filtersButton;
    QWidget *m_spacer;
    PaintedButton *m_settingsButton = nullptr;
};

} // namespace vanto
