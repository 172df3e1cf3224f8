/*
 * Stores each preference before signalling its change, so a slot that reads it back gets the new
 * value; setting the current value again is silent.
 */
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

namespace vanto {

void FakeDesktopPreferences::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged(reduce);
}

void FakeDesktopPreferences::setIncreasedContrast(bool increased)
{
    if (increased == m_increasedContrast)
        return;
    m_increasedContrast = increased;
    emit increasedContrastChanged(increased);
}

} // namespace vanto
