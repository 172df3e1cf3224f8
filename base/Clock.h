#pragma once

#include <QDateTime>

namespace vanto {

// Wall-clock time, injectable so that time-dependent rules can be tested.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static Clock &system();
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

} // namespace vanto
