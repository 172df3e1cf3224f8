/*
 * Prepares both sides of a match: patterns get common options, and subjects become valid UTF-16,
 * which a caller that skips the engine's check has to ensure.
 */
#include "core/TextEditor/CodeRegex.h"

namespace vanto::CodeRegex {

QRegularExpression compile(const QString &pattern, QRegularExpression::PatternOptions options)
{
    // The verb only works at the very start of a pattern, hence in front.
    QRegularExpression expression(QStringLiteral("(*ANY)") + pattern,
                                  options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

QString wellFormed(const QString &text)
{
    if (QStringView(text).isValidUtf16())
        return text;
    QString result = text;
    const qsizetype n = result.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = result[i].unicode();
        // A proper pair is stepped over whole, or its low half would look unpaired next.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(result[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

} // namespace vanto::CodeRegex
