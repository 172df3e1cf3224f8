#pragma once

#include <QProcess>

#include <memory>

namespace vanto::test {

class XvfbServer;

// A real system tray (trayer) at the top right of the test's private display, for tray items to
// embed themselves into. Ends with the object.
class TestTray {
public:
    TestTray() = default;
    ~TestTray();
    TestTray(const TestTray &) = delete;
    TestTray &operator=(const TestTray &) = delete;

    // Starts the tray on `display` (the test's private display when none is given) and waits
    // until it takes the tray selection.
    bool start(XvfbServer *display = nullptr);

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace vanto::test
