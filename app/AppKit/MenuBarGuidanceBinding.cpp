/*
 * Recomputes one on/off condition from scratch whenever an input to it changes. Each connected
 * signal leads to update(), which reads the current values, lets
 * MenuBarController::shouldHighlightGuidance decide, and passes the answer to the controller. No
 * earlier result is kept, so the order in which the signals arrive does not matter.
 */
#include "app/AppKit/MenuBarGuidanceBinding.h"

#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppNavigationState.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "core/Services/GettingStartedController.h"

namespace vanto {

MenuBarGuidanceBinding::MenuBarGuidanceBinding(MenuBarController &menuBar, GettingStartedController &tips,
                                               ClipboardHistoryAccessController &access,
                                               AppNavigationState &navigation, ClipboardViewModel &viewModel)
    : QObject(&menuBar)
    , m_menuBar(&menuBar)
    , m_tips(&tips)
    , m_access(&access)
    , m_navigation(&navigation)
    , m_viewModel(&viewModel)
{
    // With this as the context object, Qt drops the connections when either end is destroyed.
    connect(&tips, &GettingStartedController::currentTipChanged, this, &MenuBarGuidanceBinding::update);
    connect(&access, &ClipboardHistoryAccessController::isSessionAuthorizedChanged, this,
            &MenuBarGuidanceBinding::update);
    connect(&navigation, &AppNavigationState::modeChanged, this, &MenuBarGuidanceBinding::update);
    connect(&navigation, &AppNavigationState::itemPreviewIDChanged, this, &MenuBarGuidanceBinding::update);
    connect(&viewModel, &ClipboardViewModel::isModalPresentedChanged, this, &MenuBarGuidanceBinding::update);
    // Signals report only later changes, so a condition that already holds at construction has to
    // be picked up here.
    update();
}

void MenuBarGuidanceBinding::update()
{
    // The pointer reads null once the controller's QObject destructor has begun, though this child
    // may still exist then.
    if (!m_menuBar)
        return;
    // Anything gone counts as the ring's "off" side.
    const bool on = m_tips && m_access && m_navigation && m_viewModel
                    && MenuBarController::shouldHighlightGuidance(
                        m_tips->currentTip() == GettingStartedTip::menuBar, m_access->isSessionAuthorized(),
                        !m_navigation->mode().isSettings(), m_viewModel->isModalPresented(),
                        m_navigation->itemPreviewID().has_value());
    m_menuBar->setGuidanceHighlighted(on);
}

} // namespace vanto
