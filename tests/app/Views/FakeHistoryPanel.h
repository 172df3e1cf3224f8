#pragma once

#include "app/AppKit/HistoryPanelHandle.h"

namespace vanto::test {

// Stands in for the history panel: records what the content asks of it.
class FakeHistoryPanel final : public HistoryPanelHandle {
public:
    void closePanel(bool force) override { closes.append(force); }
    void makeKeyAndOrderFront() override { ++frontRequests; }
    QSize currentContentSize(const AppSettings &, const MainViewMode &) const override { return contentSize; }

    QList<bool> closes;
    int frontRequests = 0;
    QSize contentSize{360, 480};
};

} // namespace vanto::test
