#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Models/ClipboardItemType.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace vanto {

// The state of the history list that is not the list itself: selection, search text, filters,
// and the flags that tell the history window a modal interaction or a note edit is under way.
// It sees the rows only through `getItems` and reports every search or filter assignment through
// `onFilterChanged`; the reload behind it does the debouncing.
//
// Every assignment of a property announces objectWillChange() first and then its own change
// signal, also when the value stays the same. Main thread only.
class ClipboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool shouldScrollToSelected READ shouldScrollToSelected WRITE setShouldScrollToSelected NOTIFY
                   shouldScrollToSelectedChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(std::optional<vanto::ClipboardItemType> selectedFilterType READ selectedFilterType WRITE
                   setSelectedFilterType NOTIFY selectedFilterTypeChanged)
    Q_PROPERTY(std::optional<QString> selectedFilterApp READ selectedFilterApp WRITE setSelectedFilterApp NOTIFY
                   selectedFilterAppChanged)
    Q_PROPERTY(std::optional<bool> selectedFilterPinned READ selectedFilterPinned WRITE setSelectedFilterPinned NOTIFY
                   selectedFilterPinnedChanged)
    Q_PROPERTY(std::optional<bool> selectedFilterHidden READ selectedFilterHidden WRITE setSelectedFilterHidden NOTIFY
                   selectedFilterHiddenChanged)
    Q_PROPERTY(bool isModalPresented READ isModalPresented WRITE setModalPresented NOTIFY isModalPresentedChanged)
    Q_PROPERTY(bool isEditingNotes READ isEditingNotes WRITE setEditingNotes NOTIFY isEditingNotesChanged)
    Q_PROPERTY(std::optional<QRectF> selectedRowRect READ selectedRowRect WRITE setSelectedRowRect NOTIFY
                   selectedRowRectChanged)

public:
    explicit ClipboardViewModel(QObject *parent = nullptr);

    // Row of the selected item in the current list; out of range means nothing is selected.
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    bool shouldScrollToSelected() const { return m_shouldScrollToSelected; }
    void setShouldScrollToSelected(bool value);

    // Search and filters; each assignment calls onFilterChanged afterwards. No value means "any".
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    std::optional<ClipboardItemType> selectedFilterType() const { return m_selectedFilterType; }
    void setSelectedFilterType(std::optional<ClipboardItemType> type);
    // Bundle identifier of the source application.
    const std::optional<QString> &selectedFilterApp() const { return m_selectedFilterApp; }
    void setSelectedFilterApp(const std::optional<QString> &app);
    std::optional<bool> selectedFilterPinned() const { return m_selectedFilterPinned; }
    void setSelectedFilterPinned(std::optional<bool> pinned);
    std::optional<bool> selectedFilterHidden() const { return m_selectedFilterHidden; }
    void setSelectedFilterHidden(std::optional<bool> hidden);

    // A menu, alert, sheet or open panel of the history window is up; the panel then stays open
    // when it loses key status.
    bool isModalPresented() const { return m_isModalPresented; }
    void setModalPresented(bool presented);
    bool isEditingNotes() const { return m_isEditingNotes; }
    void setEditingNotes(bool editing);
    // Where the selected row is drawn; anchors the actions menu.
    const std::optional<QRectF> &selectedRowRect() const { return m_selectedRowRect; }
    void setSelectedRowRect(const std::optional<QRectF> &rect);

    // Set by the owner: called after every search or filter assignment, and the source of rows.
    std::function<void()> onFilterChanged;
    std::function<QList<ClipboardItem>()> getItems;

    // The item at selectedIndex, when getItems is set and the index is in range.
    std::optional<ClipboardItem> selectedItem() const;
    // Reading: the selected item's identifier. Writing: selects the first row with that
    // identifier; no value, no getItems or an unknown identifier keep the selection.
    std::optional<QUuid> focusedItemId() const;
    void setFocusedItemId(const std::optional<QUuid> &id);
    // A type, application, pinned or hidden filter is set; the search text does not count.
    bool isFiltered() const;

public slots:
    // Empties the search text and the four filters, one onFilterChanged call after each.
    void resetFilters();
    // Move the selection by one row, clamped at both ends, and ask the list to scroll.
    void navigateUp();
    void navigateDown();

signals:
    // Announced before every assignment of a property, so observers can re-publish.
    void objectWillChange();

    void selectedIndexChanged(int selectedIndex);
    void shouldScrollToSelectedChanged(bool shouldScrollToSelected);
    void searchQueryChanged(const QString &searchQuery);
    void selectedFilterTypeChanged(std::optional<vanto::ClipboardItemType> selectedFilterType);
    void selectedFilterAppChanged(const std::optional<QString> &selectedFilterApp);
    void selectedFilterPinnedChanged(std::optional<bool> selectedFilterPinned);
    void selectedFilterHiddenChanged(std::optional<bool> selectedFilterHidden);
    void isModalPresentedChanged(bool isModalPresented);
    void isEditingNotesChanged(bool isEditingNotes);
    void selectedRowRectChanged(const std::optional<QRectF> &selectedRowRect);

private:
    void filterChanged();
    void navigate(int step);

    int m_selectedIndex = 0;
    bool m_shouldScrollToSelected = false;
    QString m_searchQuery;
    std::optional<ClipboardItemType> m_selectedFilterType;
    std::optional<QString> m_selectedFilterApp;
    std::optional<bool> m_selectedFilterPinned;
    std::optional<bool> m_selectedFilterHidden;
    bool m_isModalPresented = false;
    bool m_isEditingNotes = false;
    std::optional<QRectF> m_selectedRowRect;
};

} // namespace vanto
