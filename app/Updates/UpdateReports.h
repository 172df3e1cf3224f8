#pragma once

#include "app/Updates/UpdateManager.h"

namespace vanto {

// The program's update manager: the build's feed over the network, the settings store, the
// outside links' host check and our own report dialogs. Created on first use.
UpdateManager &sharedUpdateManager();

// The report dialogs: a newer version (its button opens the release link), "up to date", a
// failed check and the missing update channel.
UpdateManager::Presenter updateReportDialogs();

} // namespace vanto
