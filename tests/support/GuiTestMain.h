#pragma once

namespace vanto::test {

// Runs the tests inside a QApplication: on a private Xvfb for x11 tests (VANTO_TEST_XVFB set),
// on the offscreen platform otherwise.
int runGuiTests(int argc, char **argv);

} // namespace vanto::test
