#include "core/TextEditor/CodeSyntaxHighlighter.h"

#include "core/TextEditor/CodeLanguage.h"
#include "core/TextEditor/CodeRegex.h"
#include "core/TextEditor/TextMeasure.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vanto {

namespace {

struct CompiledRule {
    QRegularExpression expression;
    CodeTokenRole role;
};
using RuleTable = std::vector<CompiledRule>;

// The quoted string unrolled and possessive, which matches exactly what the alternation form
// "(?:\\.|[^"\\])*" does: that form silently stops matching strings past some 20,000
// characters on this engine, and a plain unrolled form stops at some 50,000 escapes.
const char *const quoted = R"("[^"\\]*+(?:\\.[^"\\]*+)*+"|'[^'\\]*+(?:\\.[^'\\]*+)*+')";
const char *const number = R"(\b\d+(?:\.\d+)?\b)";
const char *const hashComment = R"((?m)^[ \t]*#.*$)";

struct RuleText {
    CodeTokenRole role;
    QRegularExpression::PatternOptions options;
    const char *pattern;
};

RuleTable compileTable(std::initializer_list<RuleText> rules)
{
    RuleTable table;
    for (const RuleText &rule : rules) {
        QRegularExpression expression = CodeRegex::compile(QString::fromUtf8(rule.pattern), rule.options);
        if (expression.isValid())
            table.push_back({expression, rule.role});
    }
    return table;
}

struct Tables {
    std::vector<RuleTable> tables;
    QHash<QString, int> byLanguage;

    Tables()
    {
        using R = CodeTokenRole;
        const QRegularExpression::PatternOptions none;
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        const auto lines = QRegularExpression::MultilineOption;
        const auto add = [this](QStringList ids, RuleTable table) {
            tables.push_back(std::move(table));
            for (const QString &id : ids)
                byLanguage.insert(id, int(tables.size() - 1));
        };
        add({"json"}, compileTable({
                          {R::Symbol, none, R"("[^"\\]*+(?:\\.[^"\\]*+)*+"(?=\s*:))"},
                          {R::String, none, quoted},
                          {R::Literal, ci, R"(\b(?:true|false|null)\b)"},
                          {R::Number, none, number},
                      }));
        add({"yaml", "toml", "ini", "dotenv"}, compileTable({
                                                   {R::Symbol, none, R"((?m)^[ \t]*[\w."'-]+(?=\s*[:=]))"},
                                                   {R::String, none, quoted},
                                                   {R::Comment, none, hashComment},
                                                   {R::Literal, ci, R"(\b(?:true|false|null|yes|no)\b)"},
                                                   {R::Number, none, number},
                                               }));
        add({"sql"},
            compileTable({
                {R::Comment, lines, R"(--.*$|/\*[\s\S]*?\*/)"},
                {R::String, none, quoted},
                {R::Keyword, ci,
                 R"(\b(?:SELECT|FROM|WHERE|JOIN|LEFT|RIGHT|INNER|OUTER|ON|AS|INSERT|INTO|VALUES|UPDATE|SET|DELETE|CREATE|ALTER|DROP|TABLE|INDEX|VIEW|WITH|GROUP|BY|ORDER|HAVING|LIMIT|OFFSET|TOP|DISTINCT|CASE|WHEN|THEN|ELSE|END|AND|OR|NOT|NULL|IS|IN|EXISTS|UNION|ALL|BEGIN|COMMIT|ROLLBACK|DECLARE|EXEC|GO|RETURN|GRANT|REVOKE)\b)"},
                {R::Number, none, number},
            }));
        add({"shell", "bash", "zsh", "powershell"}, compileTable({
                                                        {R::Comment, none, hashComment},
                                                        {R::String, none, quoted},
                                                        {R::Literal, none, R"(\$\{?[A-Za-z_][A-Za-z0-9_]*\}?)"},
                                                        {R::Symbol, none, R"(--?[A-Za-z][A-Za-z0-9_-]*)"},
                                                        {R::Keyword, none, R"((?m)^(?:sudo\s+)?[A-Za-z_./][^\s|;&]*)"},
                                                    }));
        add({"markdown"}, compileTable({
                              {R::Symbol, none, R"((?m)^#{1,6}\s+.*$)"},
                              {R::String, none, R"(`[^`]+`)"},
                              {R::Keyword, none, R"(\[[^\]]+\]\([^\)]+\))"},
                          }));
        add({"xml", "html"}, compileTable({
                                 {R::String, none, quoted},
                                 {R::Symbol, none, R"(</?[A-Za-z][A-Za-z0-9:_-]*|/?>)"},
                                 {R::Keyword, none, R"(\b[A-Za-z_:][A-Za-z0-9:_.-]*(?=\s*=))"},
                             }));
        add({"css", "scss"}, compileTable({
                                 {R::Comment, none, R"(/\*[\s\S]*?\*/)"},
                                 {R::String, none, quoted},
                                 {R::Symbol, none, R"((?m)^[ \t]*[A-Za-z-]+(?=\s*:))"},
                                 {R::Literal, none, R"(#[0-9A-Fa-f]{3,8}\b)"},
                             }));
        add({"dockerfile", "nginx", "hcl", "graphql", "protobuf"},
            compileTable({
                {R::Comment, none, hashComment},
                {R::String, none, quoted},
                {R::Keyword, ci,
                 R"(\b(?:FROM|RUN|COPY|ADD|WORKDIR|ENV|ARG|EXPOSE|CMD|ENTRYPOINT|USER|LABEL|VOLUME|HEALTHCHECK|terraform|provider|resource|variable|output|module|data|locals|server|location|proxy_pass|query|mutation|type|message|service|rpc|returns|syntax)\b)"},
                {R::Number, none, number},
            }));
        add({"regex"}, compileTable({
                           {R::Keyword, none, R"(\\[dDsSwWbBAZz])"},
                           {R::Symbol, none, R"(\[[^\]]+\])"},
                           {R::String, none, R"(\([^\)]*\))"},
                       }));
        const char *const genericKeywords =
            R"(\b(?:class|struct|enum|interface|func|function|def|fn|var|let|const|return|if|else|switch|case|for|while|do|try|catch|throw|throws|async|await|import|package|namespace|public|private|protected|static|new|this|self|true|false|null|nil|None|undefined|type|extends|implements|go|defer|mut|pub|use)\b)";
        add({"python", "ruby"}, compileTable({
                                    {R::Comment, none, hashComment},
                                    {R::String, none, quoted},
                                    {R::Keyword, none, genericKeywords},
                                    {R::Number, none, number},
                                }));
        add({"csharp", "javascript", "typescript", "java", "kotlin", "swift", "go", "rust", "c", "cpp", "php", "dart"},
            compileTable({
                {R::Comment, lines, R"(//.*$|/\*[\s\S]*?\*/)"},
                {R::String, none, quoted},
                {R::Keyword, none, genericKeywords},
                {R::Number, none, number},
            }));
    }
};

const Tables &tables()
{
    static const Tables instance; // thread-safe one-time initialisation
    return instance;
}

bool encloses(CodeTokenRole role)
{
    return role == CodeTokenRole::Comment || role == CodeTokenRole::String;
}

} // namespace

QList<CodeSyntaxToken> CodeSyntaxHighlighter::tokens(const QString &text, QStringView languageID, qint64 byteLimit)
{
    if (utf8LengthExceeds(text, byteLimit))
        return {};
    const Tables &t = tables();
    const QString id = CodeLanguage::canonicalID(languageID);
    const auto found = t.byLanguage.constFind(id);
    if (found == t.byLanguage.cend())
        return {};
    const RuleTable &rules = t.tables[size_t(found.value())];

    const QString subject = CodeRegex::wellFormed(text);
    // Working lists kept by each thread: fresh memory for every call costs more than the
    // matching on large texts.
    thread_local std::vector<CodeSyntaxToken> enclosing;
    thread_local std::vector<CodeSyntaxToken> inner;
    thread_local std::vector<CodeSyntaxToken> kept;
    enclosing.clear();
    inner.clear();
    kept.clear();
    for (const CompiledRule &rule : rules) {
        auto &list = encloses(rule.role) ? enclosing : inner;
        for (auto it = rule.expression.globalMatch(subject, 0, QRegularExpression::NormalMatch, CodeRegex::skipSubjectCheck);
             it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                list.push_back({m.capturedStart(), m.capturedLength(), rule.role});
        }
    }

    std::stable_sort(enclosing.begin(), enclosing.end(), [](const CodeSyntaxToken &a, const CodeSyntaxToken &b) {
        if (a.location != b.location)
            return a.location < b.location;
        return a.length > b.length;
    });
    for (const CodeSyntaxToken &token : enclosing) {
        if (kept.empty() || token.location >= kept.back().location + kept.back().length)
            kept.push_back(token);
    }

    if (id == QLatin1String("json")) {
        for (CodeSyntaxToken &token : kept) {
            if (token.role != CodeTokenRole::String)
                continue;
            qsizetype i = token.location + token.length;
            while (i < text.size()) {
                const char16_t c = text[i].unicode();
                if (c != 9 && c != 10 && c != 13 && c != 32)
                    break;
                ++i;
            }
            if (i < text.size() && text[i] == u':')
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
        const auto after = std::upper_bound(kept.cbegin(), kept.cend(), token.location,
                                            [](qsizetype location, const CodeSyntaxToken &k) { return location < k.location; });
        bool overlaps = after != kept.cend() && intersects(token, *after);
        if (!overlaps && after != kept.cbegin())
            overlaps = intersects(token, *std::prev(after));
        if (!overlaps)
            result.append(token);
    }
    // The lists stay with the thread for the next call, but not the memory of a large text's
    // tokens once its colouring is done.
    constexpr std::size_t keptCapacity = 1 << 14;
    for (auto *list : {&enclosing, &inner, &kept}) {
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
