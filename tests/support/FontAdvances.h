#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace vanto::test {

// Whether every character of a code sample takes the same width in `font`: what a monospaced
// font is for. QFontInfo::fixedPitch() only repeats what the font file declares, and some
// monospaced fonts (Noto Sans Mono) declare nothing.
inline bool hasEqualAdvances(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const QString sample = QStringLiteral("iWm.0 _|{}lM");
    const qreal width = metrics.horizontalAdvance(sample.front());
    if (width <= 0)
        return false;
    for (QChar c : sample) {
        if (metrics.horizontalAdvance(c) != width)
            return false;
    }
    return true;
}

} // namespace vanto::test
