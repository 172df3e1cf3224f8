/*
 * Serves a flat list of clipboard items and keeps the texts derived from their content across
 * reloads. setItems() replaces the list and reuses a kept entry when the item's size and content
 * hash are unchanged, so only new or altered items are worked out again. data() joins the item,
 * its kept texts and the session into a title at each call.
 */
#include "app/Views/HistoryListModel.h"

namespace vanto {

HistoryListModel::HistoryListModel(const HiddenItemSecurityManager &session, QObject *parent)
    : QAbstractListModel(parent)
    , m_session(session)
{
}

void HistoryListModel::setItems(const QList<ClipboardItem> &items)
{
    beginResetModel();
    m_items = items;
    m_rows.clear();
    m_rows.reserve(m_items.size());
    // Holds pointers into the entries of m_kept, one per row, so those entries must stay in place
    // while later rows are added.
    m_texts.clear();
    m_texts.reserve(m_items.size());
    for (int row = 0; row < m_items.size(); ++row) {
        const ClipboardItem &item = m_items.at(row); // at(): no copy of the shared list
        m_rows.insert(item.id(), row);
        // The subtitle of a file entry carries its size, which a refreshed copy may change.
        auto [kept, isNew] = m_kept.try_emplace(item.id());
        Kept &entry = kept->second;
        // A republished item shares its hash text with the one kept: no need to read it.
        const QString &hash = item.contentHash();
        // Equal data pointers and lengths mean the same text, which spares the full comparison
        // below.
        const bool sharesHash =
            entry.contentHash.constData() == hash.constData() && entry.contentHash.size() == hash.size();
        // A size change alone is enough to rebuild the texts, even with an equal hash.
        const bool same = !isNew && entry.byteSize == item.byteSize() && (sharesHash || entry.contentHash == hash);
        if (!same)
            entry = {hash, item.byteSize(), RowSubtitleHelper::contentTexts(item)};
        m_texts.append(&entry.texts);
    }
    // Runs once m_rows is complete: the sweep erases only identifiers absent from it, so the
    // pointers in m_texts stay valid.
    if (qsizetype(m_kept.size()) > m_items.size() + unlistedTextsKept)
        forgetUnlistedTexts();
    endResetModel();
}

void HistoryListModel::forgetUnlistedTexts()
{
    // Each listed identifier has a kept entry, so when there are no more entries than rows, none
    // is unlisted.
    if (qsizetype(m_kept.size()) <= m_rows.size())
        return;
    for (auto kept = m_kept.begin(); kept != m_kept.end();) {
        if (m_rows.contains(kept->first))
            ++kept;
        else
            kept = m_kept.erase(kept);
    }
}

std::optional<int> HistoryListModel::row(const QUuid &id) const
{
    const auto found = m_rows.constFind(id);
    return found != m_rows.constEnd() ? std::optional<int>(*found) : std::nullopt;
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ClipboardItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return RowSubtitleHelper::title(item, m_session, *m_texts.at(index.row()));
    case IdRole:
        return item.id();
    default:
        return {};
    }
}

} // namespace vanto
