#include "core/Views/ShortcutHint.h"

#include <QStringList>

namespace vanto::ShortcutHint {

QString keys(const QKeySequence &sequence)
{
    QStringList chords;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        QString chord = QKeySequence(combination).toString(QKeySequence::NativeText);
        // A hyphen after "Ctrl+" reads as a dash; the labels have always shown a minus sign.
        if (combination.key() == Qt::Key_Minus && chord.endsWith(u'-'))
            chord.replace(chord.size() - 1, 1, QChar(0x2212));
        chords.append(chord);
    }
    return chords.join(QStringLiteral(", "));
}

QString hint(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return {};
    return QStringLiteral(" (") + keys(sequence) + u')';
}

QString withHint(const QString &label, const QKeySequence &sequence)
{
    return label + hint(sequence);
}

} // namespace vanto::ShortcutHint
