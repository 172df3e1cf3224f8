#pragma once

namespace vanto {

// The one place that chooses the Linux implementations the process-wide objects run over: the
// X11 clipboard, workspace, application windows and key grab, the desktop portal's appearance
// and preferences, the JSON settings store, the XDG autostart entry, PAM, libcanberra and the
// watch on the compositing manager's selection. Each is made when the object that needs it is
// first used (the compositor watch at once, for the tooltips). Call before the first of those
// objects is used; later calls do nothing.
void configureSystemPlatform();

} // namespace vanto
