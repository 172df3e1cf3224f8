#pragma once

#include "app/AppKit/ModalAlert.h"

class QDialog;
class QWidget;

namespace vanto {

// The licence notices of Qt and of every library Vanto loads: a list of them beside the chosen
// one's text, read-only and monospaced.
class ThirdPartyLicenseController {
public:
    // Runs modally with the list view model's modal flag raised, then puts the flag back. The
    // dialog is transient for `window`, else for the active window or the panel, so that it
    // stands above it. `opened` (tests) sees the dialog once it is up.
    static void show(const ModalAlert::ModalFlag &flag,
                     const std::function<void(QDialog &)> &opened = {}, QWidget *window = nullptr);
};

} // namespace vanto
