#pragma once

#include <QDateTime>

namespace vanto {

// Whether capture runs, is paused until a date, or is paused until resumed.
class CapturePauseState {
public:
    enum class Kind { active, paused, pausedIndefinitely };

    static CapturePauseState active() { return CapturePauseState(Kind::active, {}); }
    static CapturePauseState paused(const QDateTime &until) { return CapturePauseState(Kind::paused, until); }
    static CapturePauseState pausedIndefinitely() { return CapturePauseState(Kind::pausedIndefinitely, {}); }

    Kind kind() const { return m_kind; }
    // The deadline of a timed pause; invalid otherwise.
    QDateTime until() const { return m_until; }
    // A timed pause counts as paused even past its deadline, until the countdown ends it.
    bool isPaused() const { return m_kind != Kind::active; }

    friend bool operator==(const CapturePauseState &a, const CapturePauseState &b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::paused || a.m_until == b.m_until);
    }

private:
    CapturePauseState(Kind kind, QDateTime until)
        : m_kind(kind)
        , m_until(std::move(until))
    {
    }
    Kind m_kind;
    QDateTime m_until;
};

} // namespace vanto
