/*
 * Maps each hidden-item error to its localized message.
 */
#include "app/Services/hiddenitems/HiddenItemError.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

QString errorDescription(HiddenItemError error)
{
    switch (error) {
    case HiddenItemError::authenticationCancelled:
        return L10n(QStringLiteral("hidden.auth_failed"), QStringLiteral("Authentication was cancelled or failed."));
    case HiddenItemError::persistenceFailed:
        return L10n(QStringLiteral("hidden.save_failed"),
                    QStringLiteral("The change could not be saved. The item remains unchanged."));
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // about an enumerator that has no message.
    return {};
}

} // namespace vanto
