/*
 * Supplies the shared pasteboard and workspace as fakes, each built on first use and the same
 * object on each later call.
 */
#include "platform/FakePasteboard.h"
#include "platform/FakeWorkspace.h"

namespace vanto {

Pasteboard &Pasteboard::general()
{
    static FakePasteboard pasteboard;
    return pasteboard;
}

Workspace &Workspace::shared()
{
    static FakeWorkspace workspace;
    return workspace;
}

} // namespace vanto
