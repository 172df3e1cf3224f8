#pragma once

#include <QByteArray>

#include <vector>

namespace vanto::bench {

// Words of random lowercase letters, `bytes` long; each variant differs.
QByteArray randomText(int bytes, int variant = 0);
// Noise does not compress: a PNG of about 10 MB, different in every variant.
QByteArray noisePng(int variant = 0);
double median(std::vector<double> values);

} // namespace vanto::bench
