#pragma once

namespace vanto {

// The one place that chooses the Linux implementations the process-wide objects run over: the
// X11 clipboard, workspace, application windows and key grab, the desktop portal's appearance
// and preferences, the JSON settings store, the XDG autostart entry, PAM and libcanberra. Each
// is made when the object that needs it is first used. Call before the first of those objects
// is used; later calls do nothing.
void configureSystemPlatform();

} // namespace vanto
