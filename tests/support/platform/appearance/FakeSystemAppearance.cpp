/*
 * Stores the new value before signalling, so a slot that calls isDark() reads it.
 */
#include "tests/support/platform/appearance/FakeSystemAppearance.h"

namespace vanto {

void FakeSystemAppearance::setDark(bool dark)
{
    m_dark = dark;
    emit changed();
}

} // namespace vanto
