#include "core/Views/TimingCurve.h"

#include <algorithm>

namespace vanto {

namespace {
double bezier(double a, double b, double s)
{
    // One coordinate of the curve through 0, a, b, 1 at parameter s.
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}
} // namespace

double TimingCurve::value(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0 || t == 1)
        return t;
    // x grows monotonically with s for control points inside 0...1: bisect for x(s) = t.
    double low = 0, high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (bezier(x1, x2, mid) < t ? low : high) = mid;
    }
    return bezier(y1, y2, (low + high) / 2);
}

} // namespace vanto
