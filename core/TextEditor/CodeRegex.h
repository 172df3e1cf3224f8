#pragma once

#include <QRegularExpression>
#include <QString>

namespace vanto::CodeRegex {

// Compiles a fixed pattern of the editor with the line and character-class rules its patterns
// were written for: "^" and "$" meet every line break (CR, LF, CR LF, U+2028, U+2029 and the
// other Unicode breaks) and \w, \d, \s and \b follow Unicode properties. Compile once and share.
QRegularExpression compile(const QString &pattern, QRegularExpression::PatternOptions options = {});

// The text with every unpaired surrogate replaced by U+FFFD, unit for unit (offsets stay), so
// that matches may skip the engine's validity check of the whole subject, which it would
// otherwise repeat at every match from the match's offset to the end.
QString wellFormed(const QString &text);
constexpr auto skipSubjectCheck = QRegularExpression::DontCheckSubjectStringMatchOption;

} // namespace vanto::CodeRegex
