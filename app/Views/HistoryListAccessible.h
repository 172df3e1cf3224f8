#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QUuid>

namespace vanto {

class HistoryListView;

// What assistive technology sees of the history list: a list whose children are its rows, each
// named by its title and offering the action "Paste". Rows are painted, not widgets, so they get
// interfaces of their own, kept by item identifier and read live from the list: a row that a
// screen reader holds stays with its item across reloads.
class HistoryListAccessible : public QAccessibleWidget {
public:
    // Makes every history list answer with this interface; once per process.
    static void install();

    explicit HistoryListAccessible(HistoryListView *view);
    ~HistoryListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // The row action's name, as the desktop reads it out.
    static QString pasteActionName();

private:
    class Row;

    static constexpr qsizetype keptGoneRows = 256;

    HistoryListView *view() const;
    void forgetGoneRows() const;

    mutable QHash<QUuid, QAccessible::Id> m_rows;
};

} // namespace vanto
