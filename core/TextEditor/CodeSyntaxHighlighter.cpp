/*
 * Turns a text into coloured ranges: each rule of the language is matched over the whole text,
 * comments and strings are reduced to a set without overlaps, and other matches stay where they
 * touch none of that set. Matching runs on a repaired copy with unchanged offsets, so the ranges
 * fit the caller's text. The working lists belong to the thread and are cleared at the start of
 * the matching, so calls can run side by side without a lock. A separate function gives each role
 * its colour.
 */
#include "core/TextEditor/CodeSyntaxHighlighter.h"

#include "core/TextEditor/CodeRegex.h"
#include "core/TextEditor/CodeSyntaxRules.h"
#include "core/TextEditor/TextMeasure.h"

#include <algorithm>
#include <vector>

namespace vanto {

QList<CodeSyntaxToken> CodeSyntaxHighlighter::tokens(const QString &text, QStringView languageID, qint64 byteLimit)
{
    // Checked before the lookup, so an oversized text does not even cause the tables to be
    // compiled.
    if (utf8LengthExceeds(text, byteLimit))
        return {};
    const CodeSyntaxRules::Language language = CodeSyntaxRules::lookup(languageID);
    if (!language.rules)
        return {};

    const QString subject = CodeRegex::wellFormed(text);
    // Working lists kept by each thread: fresh memory for every call costs more than the
    // matching on large texts.
    thread_local std::vector<CodeSyntaxToken> enclosing;
    thread_local std::vector<CodeSyntaxToken> inner;
    thread_local std::vector<CodeSyntaxToken> kept;
    enclosing.clear();
    inner.clear();
    kept.clear();
    for (const CodeSyntaxRules::Rule &rule : *language.rules) {
        auto &list = CodeSyntaxRules::encloses(rule.role) ? enclosing : inner;
        for (auto it = rule.expression.globalMatch(subject, 0, QRegularExpression::NormalMatch, CodeRegex::skipSubjectCheck);
             it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                list.push_back({m.capturedStart(), m.capturedLength(), rule.role});
        }
    }

    // At the same start the longer token comes first and wins below; for equal ranges the stable
    // sort keeps the order of the rules.
    std::stable_sort(enclosing.begin(), enclosing.end(), [](const CodeSyntaxToken &a, const CodeSyntaxToken &b) {
        if (a.location != b.location)
            return a.location < b.location;
        return a.length > b.length;
    });
    // A token that starts inside the last kept one is dropped: after a comment over 0 to 10, a
    // string at 4 goes, while one at 10 stays.
    for (const CodeSyntaxToken &token : enclosing) {
        if (kept.empty() || token.location >= kept.back().location + kept.back().length)
            kept.push_back(token);
    }

    // For {"a": 1} the key is found as a symbol and as a string, both at 1 with length 3. The
    // string encloses and pushes out the symbol match below, so it has to take over the role here.
    if (language.stringKeys) {
        for (CodeSyntaxToken &token : kept) {
            if (token.role == CodeTokenRole::String && CodeSyntaxRules::colonFollows(text, token.location + token.length))
                token.role = CodeTokenRole::Symbol;
        }
    }

    QList<CodeSyntaxToken> result;
    result.reserve(qsizetype(kept.size() + inner.size()));
    for (const CodeSyntaxToken &token : kept)
        result.append(token);
    const auto intersects = [](const CodeSyntaxToken &a, const CodeSyntaxToken &b) {
        return a.location < b.location + b.length && b.location < a.location + a.length;
    };
    for (const CodeSyntaxToken &token : inner) {
        // Kept tokens are sorted and apart, so testing the last one starting at or before this
        // token and the first one after it is enough.
        const auto after = std::upper_bound(kept.cbegin(), kept.cend(), token.location,
                                            [](qsizetype location, const CodeSyntaxToken &k) { return location < k.location; });
        bool overlaps = after != kept.cend() && intersects(token, *after);
        if (!overlaps && after != kept.cbegin())
            overlaps = intersects(token, *std::prev(after));
        if (!overlaps)
            result.append(token);
    }
    // The lists stay with the thread for the next call, but not the memory of a large text's
    // tokens once its colouring is done: a pool thread keeps at most some 300 KB.
    constexpr std::size_t keptCapacity = 1 << 12;
    for (auto *list : {&enclosing, &inner, &kept}) {
        // Swapping with an empty list frees the memory, which clear() would hold on to.
        if (list->capacity() > keptCapacity)
            std::vector<CodeSyntaxToken>().swap(*list);
    }
    return result;
}

std::optional<std::array<double, 3>> codeTokenRoleColor(CodeTokenRole role, bool dark)
{
    using C = std::array<double, 3>;
    switch (role) {
    case CodeTokenRole::Comment:
        return std::nullopt;
    case CodeTokenRole::Keyword:
        return dark ? C{0.78, 0.58, 0.92} : C{0.48, 0.2, 0.62};
    case CodeTokenRole::String:
        return dark ? C{0.45, 0.82, 0.53} : C{0.12, 0.42, 0.2};
    case CodeTokenRole::Number:
        return dark ? C{0.95, 0.68, 0.38} : C{0.62, 0.3, 0.08};
    case CodeTokenRole::Symbol:
        return dark ? C{0.48, 0.7, 0.98} : C{0.12, 0.35, 0.66};
    case CodeTokenRole::Literal:
        return dark ? C{0.98, 0.5, 0.62} : C{0.7, 0.14, 0.3};
    }
    return std::nullopt;
}

} // namespace vanto
