#pragma once

namespace vanto::test {

class XvfbServer;

// The private X server of an x11-labelled test process; null in other tests.
XvfbServer *testDisplay();

} // namespace vanto::test
