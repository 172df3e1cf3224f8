#pragma once

#include "app/Views/HistoryPanelHandle.h"

#include <QList>
#include <QPair>
#include <QUuid>

namespace vanto::test {

// Stands in for the history panel: records what the content asks of it.
class FakeHistoryPanel final : public HistoryPanelHandle {
public:
    void closePanel(bool force) override { closes.append(force); }
    void makeKeyAndOrderFront() override { ++frontRequests; }
    void showActionsMenu(const ClipboardItem &item, const QRectF &rowFrame) override
    {
        actionsMenus.append({item.id(), rowFrame});
    }
    QSize currentContentSize(const AppSettings &, const MainViewMode &) const override { return contentSize; }

    QList<bool> closes;
    int frontRequests = 0;
    QList<QPair<QUuid, QRectF>> actionsMenus;
    QSize contentSize{360, 480};
};

} // namespace vanto::test
