#pragma once

namespace vanto {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with two control points, as animations use.
struct TimingCurve {
    double x1, y1, x2, y2;

    // Progress of the animated value at time fraction `t` (clamped to 0...1).
    double value(double t) const;

    static constexpr TimingCurve easeInOut() { return {0.42, 0, 0.58, 1}; }
    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
};

} // namespace vanto
