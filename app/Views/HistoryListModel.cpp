#include "app/Views/HistoryListModel.h"

#include "app/Views/Row/RowSubtitleHelper.h"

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
    for (int row = 0; row < m_items.size(); ++row)
        m_rows.insert(m_items[row].id(), row);
    endResetModel();
}

std::optional<int> HistoryListModel::row(const QUuid &id) const
{
    const auto found = m_rows.constFind(id);
    return found != m_rows.constEnd() ? std::optional<int>(*found) : std::nullopt;
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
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
        return RowSubtitleHelper::title(item, m_session);
    case IdRole:
        return item.id();
    default:
        return {};
    }
}

} // namespace vanto
