/*
 * Reads the system time in UTC through one shared clock, made at first use.
 */
#include "base/Clock.h"

namespace vanto {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace vanto
