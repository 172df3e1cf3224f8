/*
 * Makes the benchmarks' copies from seeded generators, so a variant has the same text or pixels in
 * every run, and reduces their timings to one figure.
 */
#include "bench/CaptureBenchData.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <random>

namespace vanto::bench {

QByteArray randomText(int bytes, int variant)
{
    std::mt19937 random(7 + variant);
    QByteArray text(bytes, ' ');
    for (int i = 0; i < bytes; ++i)
        text[i] = (random() % 9 == 0) ? ' ' : char('a' + random() % 26);
    return text;
}

QByteArray noisePng(int variant)
{
    QImage image(1620, 1620, QImage::Format_ARGB32);
    std::mt19937 random(11 + variant);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 asks for the least compression; PNG keeps the pixels exact regardless.
    image.save(&buffer, "PNG", 100);
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace vanto::bench
