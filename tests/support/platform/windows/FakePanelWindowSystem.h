#pragma once

#include "platform/windows/PanelWindowSystem.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace vanto {

// Records the calls and activates the window through Qt, as the offscreen platform allows.
class FakePanelWindowSystem : public PanelWindowSystem {
public:
    void preparePanel(QWidget &) override { ++prepared; }
    // Activates the window as Qt reports it, and reports the focus as the window system does,
    // whether or not Qt saw a change.
    void takeKeyboard(QWidget &window, std::uint32_t userTime) override
    {
        userTimes.push_back(userTime);
        if (!activates)
            return;
        window.activateWindow();
        focusIn();
    }
    void watchFocus(QWidget &, std::function<void()> gained) override { focusGained = std::move(gained); }

    // The window system gives the window the focus.
    void focusIn()
    {
        if (focusGained)
            focusGained();
    }

    int prepared = 0;
    std::vector<std::uint32_t> userTimes;
    bool activates = true;
    std::function<void()> focusGained;
};

} // namespace vanto
