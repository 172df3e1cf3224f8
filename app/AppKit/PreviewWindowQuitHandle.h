#pragma once

#include <QUuid>

#include <functional>
#include <optional>

namespace vanto {

// What quitting asks of the preview window, once one was created: whether it holds edits
// that were neither copied nor saved, and the chance to settle them first. The preview window
// implements it beside PreviewWindowControlling, and the quit finds it through the facade's
// previewWindow(); until then nothing stops a quit. Main thread only.
class PreviewWindowQuitHandle {
public:
    virtual ~PreviewWindowQuitHandle() = default;

    // The item shown; none when the window shows nothing.
    virtual std::optional<QUuid> ownerID() const = 0;
    virtual bool hasUnexportedChanges() const = 0;
    // An operation runs; the window refuses to close meanwhile.
    virtual bool isBusy() const = 0;
    // Its Save / Discard / Cancel question is showing.
    virtual bool pendingPrompt() const = 0;
    // Asks to close the content: `then` after Save or Discard (at once without edits),
    // `cancelled` after Cancel, or at once when busy or already asking.
    virtual void requestClose(std::function<void()> then, std::function<void()> cancelled) = 0;
};

} // namespace vanto
