/*
 * Holds the selection, search and filter state of the history list and publishes each assignment
 * through setPublished. The search and filter setters then run the owner's onFilterChanged
 * handler. Rows are not kept here: selection lookups and navigation ask getItems anew on each
 * call, so the stored index is a bare position that is only meaningful against the list returned
 * at that moment.
 */
#include "app/Services/history/ClipboardViewModel.h"

#include "base/PublishedProperty.h"

#include <algorithm>

namespace vanto {

ClipboardViewModel::ClipboardViewModel(QObject *parent)
    : QObject(parent)
{
}

void ClipboardViewModel::setSelectedIndex(int index)
{
    // The index is stored unchecked; readers such as selectedItem() do the range test against the
    // current rows.
    setPublished(*this, m_selectedIndex, index, &ClipboardViewModel::selectedIndexChanged);
}

void ClipboardViewModel::setShouldScrollToSelected(bool value)
{
    setPublished(*this, m_shouldScrollToSelected, value, &ClipboardViewModel::shouldScrollToSelectedChanged);
}

void ClipboardViewModel::setSearchQuery(const QString &query)
{
    // Published before the handler runs, so a handler that reads searchQuery() finds the new text.
    // The filter setters keep the same order.
    setPublished(*this, m_searchQuery, query, &ClipboardViewModel::searchQueryChanged);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterType(std::optional<ClipboardItemType> type)
{
    setPublished(*this, m_selectedFilterType, type, &ClipboardViewModel::selectedFilterTypeChanged);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterApp(const std::optional<QString> &app)
{
    setPublished(*this, m_selectedFilterApp, app, &ClipboardViewModel::selectedFilterAppChanged);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterPinned(std::optional<bool> pinned)
{
    setPublished(*this, m_selectedFilterPinned, pinned, &ClipboardViewModel::selectedFilterPinnedChanged);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterHidden(std::optional<bool> hidden)
{
    setPublished(*this, m_selectedFilterHidden, hidden, &ClipboardViewModel::selectedFilterHiddenChanged);
    filterChanged();
}

void ClipboardViewModel::setModalPresented(bool presented)
{
    setPublished(*this, m_isModalPresented, presented, &ClipboardViewModel::isModalPresentedChanged);
}

void ClipboardViewModel::setEditingNotes(bool editing)
{
    setPublished(*this, m_isEditingNotes, editing, &ClipboardViewModel::isEditingNotesChanged);
}

void ClipboardViewModel::setSelectedRowRect(const std::optional<QRectF> &rect)
{
    setPublished(*this, m_selectedRowRect, rect, &ClipboardViewModel::selectedRowRectChanged);
}

void ClipboardViewModel::filterChanged()
{
    // Copied first: the handler may replace itself.
    if (auto handler = onFilterChanged)
        handler();
}

std::optional<ClipboardItem> ClipboardViewModel::selectedItem() const
{
    if (!getItems)
        return std::nullopt;
    // Fetched once, so the range check and the access below use the same list. With three rows,
    // index 3 or -1 yields no item.
    const QList<ClipboardItem> items = getItems();
    if (m_selectedIndex < 0 || m_selectedIndex >= items.size())
        return std::nullopt;
    return items.at(m_selectedIndex);
}

std::optional<QUuid> ClipboardViewModel::focusedItemId() const
{
    if (const std::optional<ClipboardItem> item = selectedItem())
        return item->id();
    return std::nullopt;
}

void ClipboardViewModel::setFocusedItemId(const std::optional<QUuid> &id)
{
    if (!id || !getItems)
        return;
    const QList<ClipboardItem> items = getItems();
    const auto found = std::find_if(items.cbegin(), items.cend(), [&id](const ClipboardItem &item) {
        return item.id() == *id;
    });
    // Goes through the setter so the change is published, but leaves the scroll flag alone, unlike
    // navigate().
    if (found != items.cend())
        setSelectedIndex(int(found - items.cbegin()));
}

bool ClipboardViewModel::isFiltered() const
{
    // Tests whether each filter holds a value, not what the value is: a pinned filter set to false
    // still counts as filtered.
    return m_selectedFilterType || m_selectedFilterPinned || m_selectedFilterHidden || m_selectedFilterApp;
}

void ClipboardViewModel::resetFilters()
{
    // Each setter runs the handler at once, so during the first calls the filters further down
    // still have their old values.
    setSearchQuery(QString());
    setSelectedFilterType(std::nullopt);
    setSelectedFilterApp(std::nullopt);
    setSelectedFilterPinned(std::nullopt);
    setSelectedFilterHidden(std::nullopt);
}

void ClipboardViewModel::navigateUp()
{
    navigate(-1);
}

void ClipboardViewModel::navigateDown()
{
    navigate(+1);
}

// Only the sign of the step counts; the selection moves by one row.
void ClipboardViewModel::navigate(int step)
{
    if (!getItems)
        return;
    const qsizetype count = getItems().size();
    if (count == 0)
        return;
    // Clamped at the end it moves towards, never wrapping; 64-bit so an extreme index cannot overflow.
    const qint64 last = qint64(count) - 1;
    // With three rows, last is 2: down from 2 stays at 2, up from 0 stays at 0, and down from -1
    // selects 0.
    if (step < 0)
        setSelectedIndex(int(std::max<qint64>(qint64(m_selectedIndex) - 1, 0)));
    else
        setSelectedIndex(int(std::min<qint64>(qint64(m_selectedIndex) + 1, last)));
    // Set after the index, so an observer of this flag already sees the new row. It is also raised
    // when clamping left the selection in place, but not for an empty list.
    setShouldScrollToSelected(true);
}

} // namespace vanto
