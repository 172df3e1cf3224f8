#pragma once

#include <QStringList>

namespace vanto {

// The settings the capture's privacy rules read, asked afresh for every read.
struct ClipboardPrivacySettings {
    // Copies carrying a privacy marker type are not captured.
    bool ignoreSensitiveContent = true;
    // Identifiers of applications whose copies are never captured, as the user stored them.
    QStringList excludedAppBundleIds;
};

} // namespace vanto
