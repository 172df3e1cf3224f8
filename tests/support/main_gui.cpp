/*
 * Passes the arguments to runGuiTests() and returns its result as exit status.
 */
#include "tests/support/GuiTestMain.h"

int main(int argc, char **argv)
{
    return vanto::test::runGuiTests(argc, argv);
}
