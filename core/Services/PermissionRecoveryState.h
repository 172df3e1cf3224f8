#pragma once

namespace vanto {

// Where the user is in getting the direct-paste permission back.
enum class PermissionRecoveryState {
    notRequested,             // nothing under way (also: the permission is granted)
    waitingForSettingsReturn, // sent to the settings, not back yet
    checking,                 // back; a last check is due shortly
    restartAvailable,         // still missing after the return: a restart may help
};

} // namespace vanto
