#pragma once

#include "platform/windows/PanelWindowSystem.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace vanto {

// Records the calls and activates the window through Qt, as the offscreen platform allows.
class FakePanelWindowSystem : public PanelWindowSystem {
public:
    void preparePanel(QWidget &) override { ++prepared; }
    void takeKeyboard(QWidget &window, std::uint32_t userTime) override
    {
        userTimes.push_back(userTime);
        if (activates)
            window.activateWindow();
    }

    int prepared = 0;
    std::vector<std::uint32_t> userTimes;
    bool activates = true;
};

} // namespace vanto
