/*
 * Records activation and paste requests first, then answers from fields the test sets, so refused
 * requests are logged too.
 */
#include "tests/support/platform/windows/FakeApplicationWindows.h"

namespace vanto {

bool FakeApplicationWindows::activate(const RunningApplication &application)
{
    activations << application;
    if (!acceptsActivation)
        return false;
    // When this is false, activation still reports success but activeApplication() keeps its old
    // value.
    if (activationBringsToFront)
        active = application;
    return true;
}

ApplicationWindows::KeyPress FakeApplicationWindows::postPasteKeystroke(const RunningApplication &application,
                                                                        PasteKey key)
{
    keystrokes << application;
    postedKeys << key;
    return keyPressResult;
}

} // namespace vanto
