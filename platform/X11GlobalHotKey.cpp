/*
 * Holds a display name and a press handler, and answers each registration with statusNoDisplay and
 * no reference, so unregistering has nothing to release. Key codes translate to 0.
 */
#include "platform/X11GlobalHotKey.h"

#include <string>

namespace vanto {

struct X11GlobalHotKey::Private {
    std::string displayName;
    // Tells a null name from an empty one, since displayName is empty in both cases.
    bool hasDisplayName = false;
    std::function<void(Identifier)> handler;
};

X11GlobalHotKey::X11GlobalHotKey(const char *displayName)
    : d(std::make_unique<Private>())
{
    if (displayName) {
        // Copied, so the caller's buffer may go away afterwards; building a std::string from null
        // is undefined, hence the test.
        d->displayName = displayName;
        d->hasDisplayName = true;
    }
}

// Defined here, where Private is complete, because deleting it needs the full type.
X11GlobalHotKey::~X11GlobalHotKey() = default;

// Not connected to the display server yet: every registration fails honestly.
GlobalHotKey::Registration X11GlobalHotKey::registerHotKey(std::uint32_t, std::uint32_t, Identifier)
{
    return {statusNoDisplay, std::nullopt};
}

void X11GlobalHotKey::unregisterHotKey(Ref)
{
}

void X11GlobalHotKey::setPressHandler(std::function<void(Identifier)> handler)
{
    d->handler = std::move(handler);
}

std::uint32_t X11GlobalHotKey::keysymForKeyCode(std::uint32_t)
{
    return 0;
}

} // namespace vanto
