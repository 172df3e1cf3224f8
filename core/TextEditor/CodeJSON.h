#pragma once

#include "base/Result.h"

#include <QString>

#include <variant>

namespace vanto {

enum class CodeJSONAction { Validate, Format, Minify };

// Where invalid JSON broke the grammar: a byte offset in the UTF-8 text, the 1-based line
// (counted by LF bytes) and column (characters from the line's start).
struct CodeJSONError {
    qint64 offset = 0;
    qint64 line = 1;
    qint64 column = 1;
    friend bool operator==(const CodeJSONError &, const CodeJSONError &) = default;
};

enum class CodeJSONLimitError { OutputTooLarge };

using CodeJSONFailure = std::variant<CodeJSONError, CodeJSONLimitError>;

// Validates, formats or minifies JSON text without turning it into values: strings and
// numbers are kept exactly as written, keys keep their order and duplicates. Nesting of any
// depth is parsed without deep recursion. Pure; callable from any thread; never throws.
namespace CodeJSON {
Result<QString, CodeJSONFailure> process(const QString &text, CodeJSONAction action, qint64 outputByteLimit);
} // namespace CodeJSON

} // namespace vanto
