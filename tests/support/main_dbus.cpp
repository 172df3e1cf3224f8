#include "tests/support/GuiTestMain.h"
#include "tests/support/PrivateSessionBus.h"

// The gui test main on a session bus of the test process's own.
int main(int argc, char **argv)
{
    vanto::test::ensurePrivateSessionBus(argc, argv);
    return vanto::test::runGuiTests(argc, argv);
}
