#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QUrl>

namespace vanto {

// The file picker's entries: the files' names, made only for the rows a view asks for, so that a
// list of a hundred thousand files costs its URLs and nothing per row until shown.
class FilePickerModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setUrls(const QList<QUrl> &urls);
    const QList<QUrl> &urls() const { return m_urls; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Names made so far.
    qint64 namesMade() const { return m_namesMade; }

private:
    QList<QUrl> m_urls;
    mutable qint64 m_namesMade = 0;
};

} // namespace vanto
