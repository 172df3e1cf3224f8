#pragma once

#include <QUuid>

#include <optional>

namespace vanto {

// What the history facade asks of the single, reusable preview and editor window. The window
// itself answers it; the facade creates it on first use through its factory. Main thread only.
class PreviewWindowControlling {
public:
    virtual ~PreviewWindowControlling() = default;

    // Shows the window for the item; the window checks access and the item again first.
    virtual void present(const QUuid &itemID) = 0;
    // Closes the window without asking about unsaved edits when it shows that item (none:
    // whatever it shows); an identifier of another item, or an empty window, changes nothing.
    virtual void forceClose(const std::optional<QUuid> &ifOwner) = 0;
};

} // namespace vanto
