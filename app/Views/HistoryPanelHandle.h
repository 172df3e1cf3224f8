#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Models/MainViewMode.h"

#include <QRectF>
#include <QSize>

namespace vanto {

class AppSettings;

// What the panel's content asks of the history panel that hosts it. The panel answers it; until
// the panel is part of the program the content finds none and skips these steps.
class HistoryPanelHandle {
public:
    virtual ~HistoryPanelHandle() = default;

    // Closes the panel; when not forced, the preview window is asked first.
    virtual void closePanel(bool force) = 0;
    // Makes the panel key and brings it to the front while the history session is authorized.
    virtual void makeKeyAndOrderFront() = 0;
    // Opens the item's actions menu beside its row, whose frame is in the panel's coordinates
    // (top-left origin).
    virtual void showActionsMenu(const ClipboardItem &item, const QRectF &rowFrame) = 0;
    // The panel's content size for the settings and the mode.
    virtual QSize currentContentSize(const AppSettings &settings, const MainViewMode &mode) const = 0;
};

} // namespace vanto
