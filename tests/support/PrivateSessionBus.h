#pragma once

namespace vanto::test {

// D-Bus tests never meet the user's session or system bus: the first call starts the test
// process again under dbus-run-session, which gives it a session bus of its own for its
// lifetime, and does not return. In the restarted process it returns at once. The bus lists
// no service folders (session-bus.conf): only what a test registers is ever on it.
void ensurePrivateSessionBus(int argc, char **argv);

} // namespace vanto::test
