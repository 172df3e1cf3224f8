/*
 * Holds the selection, search, filter and panel state of the clipboard history and announces each
 * change to it. A setter emits objectWillChange while the old value is still in place, stores the
 * new one, then emits the signal for that value, even if nothing differs. The search and filter
 * setters end by running the onFilterChanged handler, which therefore reads the new criteria. The
 * list itself is not kept here: selection and navigation fetch it through getItems and do nothing
 * useful until that is set.
 */
#include "app/Services/ClipboardViewModel.h"

#include <algorithm>

namespace vanto {

ClipboardViewModel::ClipboardViewModel(QObject *parent)
    : QObject(parent)
{
}

void ClipboardViewModel::setSelectedIndex(int index)
{
    emit objectWillChange();
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
}

void ClipboardViewModel::setShouldScrollToSelected(bool value)
{
    emit objectWillChange();
    m_shouldScrollToSelected = value;
    emit shouldScrollToSelectedChanged(value);
}

void ClipboardViewModel::setSearchQuery(const QString &query)
{
    emit objectWillChange();
    m_searchQuery = query;
    emit searchQueryChanged(m_searchQuery);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterType(std::optional<ClipboardItemType> type)
{
    emit objectWillChange();
    m_selectedFilterType = type;
    emit selectedFilterTypeChanged(type);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterApp(const std::optional<QString> &app)
{
    emit objectWillChange();
    m_selectedFilterApp = app;
    emit selectedFilterAppChanged(m_selectedFilterApp);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterPinned(std::optional<bool> pinned)
{
    emit objectWillChange();
    m_selectedFilterPinned = pinned;
    emit selectedFilterPinnedChanged(pinned);
    filterChanged();
}

void ClipboardViewModel::setSelectedFilterHidden(std::optional<bool> hidden)
{
    emit objectWillChange();
    m_selectedFilterHidden = hidden;
    emit selectedFilterHiddenChanged(hidden);
    filterChanged();
}

void ClipboardViewModel::setModalPresented(bool presented)
{
    emit objectWillChange();
    m_isModalPresented = presented;
    emit isModalPresentedChanged(presented);
}

void ClipboardViewModel::setEditingNotes(bool editing)
{
    emit objectWillChange();
    m_isEditingNotes = editing;
    emit isEditingNotesChanged(editing);
}

void ClipboardViewModel::setSelectedRowRect(const std::optional<QRectF> &rect)
{
    emit objectWillChange();
    m_selectedRowRect = rect;
    emit selectedRowRectChanged(m_selectedRowRect);
}

void ClipboardViewModel::filterChanged()
{
    // Copied first: the handler may replace itself.
    if (auto handler = onFilterChanged)
        handler();
}

// The stored index is not adjusted when the list shrinks, so it is checked against a fresh list
// here. With three items, index 3 or -1 gives no item.
std::optional<ClipboardItem> ClipboardViewModel::selectedItem() const
{
    if (!getItems)
        return std::nullopt;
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

// An empty id, or one not in the list, leaves the selection as it was. A match selects the row but
// requests no scrolling, unlike navigate().
void ClipboardViewModel::setFocusedItemId(const std::optional<QUuid> &id)
{
    if (!id || !getItems)
        return;
    const QList<ClipboardItem> items = getItems();
    const auto found = std::find_if(items.cbegin(), items.cend(), [&id](const ClipboardItem &item) {
        return item.id() == *id;
    });
    if (found != items.cend())
        setSelectedIndex(int(found - items.cbegin()));
}

bool ClipboardViewModel::isFiltered() const
{
    // Tests whether each filter is set, not its value: a pinned filter of false still counts as
    // filtering. The search query is left out.
    return m_selectedFilterType || m_selectedFilterPinned || m_selectedFilterHidden || m_selectedFilterApp;
}

// Each setter runs the filter handler, so it is called five times; during the early calls the
// later filters are still set.
void ClipboardViewModel::resetFilters()
{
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

// Only the sign of the step counts; the selection moves one row. In a list of five, down from row
// 4 stays at 4 and up from row 0 stays at 0.
void ClipboardViewModel::navigate(int step)
{
    if (!getItems)
        return;
    const qsizetype count = getItems().size();
    if (count == 0)
        return;
    // Clamped at the end it moves towards, never wrapping; 64-bit so an extreme index cannot overflow.
    const qint64 last = qint64(count) - 1;
    if (step < 0)
        setSelectedIndex(int(std::max<qint64>(qint64(m_selectedIndex) - 1, 0)));
    else
        setSelectedIndex(int(std::min<qint64>(qint64(m_selectedIndex) + 1, last)));
    // Comes after the index is stored, so that a listener scrolls to the new row. It is also
    // requested when the clamp left the index unchanged.
    setShouldScrollToSelected(true);
}

} // namespace vanto
