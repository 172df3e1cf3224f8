#pragma once

#include "app/Services/history/PreviewWindowControlling.h"

#include <QList>

namespace vanto::test {

// Records what the facade asks of the preview window; "shows" the item last presented.
class FakePreviewWindow : public PreviewWindowControlling {
public:
    void present(const QUuid &itemID) override
    {
        presented.append(itemID);
        shownItem = itemID;
    }

    void forceClose(const std::optional<QUuid> &ifOwner) override
    {
        closeRequests.append(ifOwner);
        if (!ifOwner || ifOwner == shownItem)
            shownItem.reset();
    }

    QList<QUuid> presented;
    QList<std::optional<QUuid>> closeRequests;
    std::optional<QUuid> shownItem;
};

} // namespace vanto::test
