#pragma once

namespace vanto {

// What the application shell is told when a pause begins or capture resumes.
class CapturePauseTransition {
public:
    enum class Kind { paused, resumedManually, resumedAutomatically };

    static CapturePauseTransition paused() { return CapturePauseTransition(Kind::paused, 0); }
    static CapturePauseTransition resumedManually() { return CapturePauseTransition(Kind::resumedManually, 0); }
    // `duration`: the ended pause's whole length in seconds, extensions included.
    static CapturePauseTransition resumedAutomatically(double duration)
    {
        return CapturePauseTransition(Kind::resumedAutomatically, duration);
    }

    Kind kind() const { return m_kind; }
    double duration() const { return m_duration; }

    friend bool operator==(const CapturePauseTransition &, const CapturePauseTransition &) = default;

private:
    CapturePauseTransition(Kind kind, double duration)
        : m_kind(kind)
        , m_duration(duration)
    {
    }
    Kind m_kind;
    double m_duration;
};

} // namespace vanto
