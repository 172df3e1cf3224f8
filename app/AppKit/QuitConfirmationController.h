#pragma once

#include <functional>

namespace vanto {

// The question before quitting while the history holds items: the history lives in memory
// only, so quitting loses it. Main thread only.
class QuitConfirmationController {
public:
    struct Decision {
        bool shouldQuit = false;
        bool dontAskAgain = false;
        friend bool operator==(const Decision &, const Decision &) = default;
    };

    // The question is presentAlert() unless another owner sets presentConfirmation.
    QuitConfirmationController();

    // Asks and answers; presentAlert() by default.
    std::function<Decision()> presentConfirmation;

    // True while the question is being asked.
    bool isPresenting() const { return m_isPresenting; }
    void setPresenting(bool presenting) { m_isPresenting = presenting; }

    // The warning "Quit Nimbra Vanto?" with "Don't ask again", Cancel (also Return and Escape)
    // and Quit, run modally with the list's modal flag raised for as long as it is up.
    Decision presentAlert();

    // The list view model's modal flag; unset reads as down and writes nowhere.
    std::function<bool()> isModalPresented;
    std::function<void(bool)> setModalPresented;

private:
    bool m_isPresenting = false;
};

} // namespace vanto
