#pragma once

#include "app/AppKit/ModalAlert.h"

class QDialog;

namespace vanto {

// The licence notices of the components Vanto ships, in a read-only monospaced text view.
class ThirdPartyLicenseController {
public:
    // Runs modally with the list view model's modal flag raised, then puts the flag back.
    // `opened` (tests) sees the dialog once it is up.
    static void show(const ModalAlert::ModalFlag &flag,
                     const std::function<void(QDialog &)> &opened = {});
};

} // namespace vanto
