#pragma once

#include "core/TextEditor/CodeSyntaxHighlighter.h"

#include <QRegularExpression>
#include <QString>

#include <vector>

// The rule tables of the editor's languages, for the highlighter and the colour map alone.
namespace vanto::CodeSyntaxRules {

struct Rule {
    QRegularExpression expression;
    CodeTokenRole role;
};
using Table = std::vector<Rule>;

struct Language {
    const Table *rules = nullptr; // none for plain text and unknown languages
    // JSON: an enclosing string followed by ':' (past whitespace) is a key, coloured as a symbol.
    bool stringKeys = false;
};

// Compiled once, at the first call; callable from any thread.
Language lookup(QStringView languageID);

// Comments and strings enclose: nothing else is coloured inside them.
inline bool encloses(CodeTokenRole role)
{
    return role == CodeTokenRole::Comment || role == CodeTokenRole::String;
}

// Whether only spaces, tabs and line breaks stand between `end` and a ':' in the text.
bool colonFollows(const QString &text, qsizetype end);

} // namespace vanto::CodeSyntaxRules
