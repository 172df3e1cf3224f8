/*
 * Serves a flat list of URLs to views; replacing the list resets the model, which invalidates the
 * indexes views held.
 */
#include "core/Preview/FilePickerModel.h"

#include <algorithm>
#include <limits>

namespace vanto {

void FilePickerModel::setUrls(const QList<QUrl> &urls)
{
    beginResetModel();
    m_urls = urls;
    endResetModel();
}

int FilePickerModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, and the count is held to what an int can carry.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_urls.size(), std::numeric_limits<int>::max()));
}

QVariant FilePickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_urls.size())
        return {};
    const QUrl &url = m_urls.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Counts repeated requests too, as no name is cached.
        ++m_namesMade;
        return role == Qt::DisplayRole ? url.fileName() : url.toString(QUrl::PreferLocalFile);
    case Qt::UserRole:
        return url;
    default:
        return {};
    }
}

} // namespace vanto
