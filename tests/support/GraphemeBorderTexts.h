#pragma once

#include <QList>
#include <QString>

#include <iterator>

namespace vanto::test {

// Texts that put ASCII beside every kind of character a cluster rule treats specially: every
// pair and triple of pieces, then long seeded mixes, so that every border between them occurs.
inline QList<QString> graphemeBorderTexts()
{
    const QString pieces[] = {
        "a", " ", "\r", "\n", "\r\n", "1", "#",
        QString::fromUtf8("\u0301"),         // combining mark
        QString::fromUtf8("\u0600"),         // prepended mark: joins what follows
        QString::fromUtf8("\u200d"),         // zero-width joiner
        QString::fromUtf8("\U0001F1E9"),     // regional indicator
        QString::fromUtf8("\U0001F468"),     // pictograph
        QString::fromUtf8("\uFE0F\u20E3"),   // keycap sequence
        QString::fromUtf8("\u1100\u1161"),   // hangul jamo
        QString::fromUtf8("\u0915\u094D"),   // consonant and virama
        QString::fromUtf8("\u00e9"),
        QString(QChar(0xD800)),              // lone surrogate
    };
    const qsizetype pieceCount = std::size(pieces);
    QList<QString> texts;
    for (qsizetype a = 0; a < pieceCount; ++a)
        for (qsizetype b = 0; b < pieceCount; ++b)
            for (qsizetype c = 0; c < pieceCount; ++c)
                texts.append(pieces[a] + pieces[b] + pieces[c]);
    quint32 seed = 7;
    for (int mix = 0; mix < 200; ++mix) {
        QString text;
        for (int i = 0; i < 40; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % pieceCount];
        }
        texts.append(text);
    }
    return texts;
}

} // namespace vanto::test
