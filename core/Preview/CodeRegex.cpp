/*
 * Compiles patterns that take any Unicode line end as a newline. The prefix moves error offsets in
 * the pattern by six characters.
 */
#include "core/Preview/CodeRegex.h"

namespace vanto::CodeRegex {

QRegularExpression compile(const QString &pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression expression(QStringLiteral("(*ANY)") + pattern,
                                  options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

} // namespace vanto::CodeRegex
