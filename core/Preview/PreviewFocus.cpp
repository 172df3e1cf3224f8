/*
 * Climbs from the object itself through its parents to the first preview input; a null responder
 * owns nothing.
 */
#include "core/Preview/PreviewFocus.h"

#include <QObject>

namespace vanto::PreviewFocus {

bool ownsInput(const QObject *responder)
{
    for (const QObject *object = responder; object; object = object->parent()) {
        if (object->objectName() == QLatin1String(inputIdentifier))
            return true;
    }
    return false;
}

} // namespace vanto::PreviewFocus
