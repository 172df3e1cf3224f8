/*
 * Holds the current tip of a tour and saves each move through it under one defaults key. The moves
 * all end in setCurrentTip, which updates the field, emits the signal and then stores the name.
 * With no current tip, advance, retreat and dismiss do nothing, and only restart brings the tour
 * back.
 */
#include "core/Services/GettingStartedController.h"

#include "platform/defaults/UserDefaults.h"

namespace vanto {

GettingStartedController::GettingStartedController(UserDefaults &defaults, const QString &persistenceKey,
                                                   QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_persistenceKey(persistenceKey)
{
    // A missing key means no progress was ever saved, so the tour begins at its first tip.
    if (!m_defaults.objectExists(m_persistenceKey)) {
        m_currentTip = GettingStartedTip::menuBar;
        return;
    }
    // "completed", an unknown name or a value that is not text all mean the tour is over.
    if (const auto stored = m_defaults.string(m_persistenceKey))
        m_currentTip = GettingStartedTips::fromRawValue(*stored);
}

void GettingStartedController::advance()
{
    if (!m_currentTip)
        return;
    if (GettingStartedTips::isLast(*m_currentTip)) {
        dismiss();
        return;
    }
    // Step numbers start at 1, so a tip's own step is the index of the next one: paste is step 2
    // and allCases[2] is search. The last tip has returned above, which keeps the index in range.
    const auto next = GettingStartedTips::allCases[GettingStartedTips::stepNumber(*m_currentTip)];
    setCurrentTip(next, GettingStartedTips::rawValue(next));
}

void GettingStartedController::retreat()
{
    if (!m_currentTip || GettingStartedTips::isFirst(*m_currentTip))
        return;
    // For search, step 3, the index is 1, which is paste.
    const auto previous = GettingStartedTips::allCases[GettingStartedTips::stepNumber(*m_currentTip) - 2];
    setCurrentTip(previous, GettingStartedTips::rawValue(previous));
}

void GettingStartedController::dismiss()
{
    if (!m_currentTip)
        return;
    setCurrentTip(std::nullopt, completedValue);
}

void GettingStartedController::restart()
{
    setCurrentTip(GettingStartedTip::menuBar, GettingStartedTips::rawValue(GettingStartedTip::menuBar));
}

void GettingStartedController::setCurrentTip(std::optional<GettingStartedTip> tip, const QString &stored)
{
    m_currentTip = tip;
    emit currentTipChanged(tip);
    m_defaults.setString(m_persistenceKey, stored);
}

} // namespace vanto
