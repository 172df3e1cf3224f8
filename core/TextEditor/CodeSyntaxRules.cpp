/*
 * Holds the colouring rules, one table for each group of languages that share them, and finds the
 * table for a language ID. The first lookup compiles all tables and files each under the IDs of
 * its group; nothing changes afterwards, so threads read them without a lock. Rule order matters:
 * the highlighter reports non-enclosing matches in that order, so where they overlap a later
 * rule's colour shows. Comments and strings are sorted by position instead, and rule order decides
 * only between equal ranges.
 */
#include "core/TextEditor/CodeSyntaxRules.h"

#include "core/TextEditor/CodeLanguage.h"
#include "core/TextEditor/CodeRegex.h"

#include <QHash>

namespace vanto::CodeSyntaxRules {

namespace {

// The quoted string unrolled and possessive, which matches exactly what the alternation form
// "(?:\\.|[^"\\])*" does: that form silently stops matching strings past some 20,000
// characters on this engine, and a plain unrolled form stops at some 50,000 escapes.
const char *const quoted = R"("[^"\\]*+(?:\\.[^"\\]*+)*+"|'[^'\\]*+(?:\\.[^'\\]*+)*+')";
// Takes 3.14 as one match, while the word boundaries keep out the 2 of x2 and the 0 of 0xFF.
const char *const number = R"(\b\d+(?:\.\d+)?\b)";
// The # counts only with nothing but spaces and tabs before it on its line. The inline (?m) sets
// line mode, so rules using this pattern need no option for it.
const char *const hashComment = R"((?m)^[ \t]*#.*$)";

struct RuleText {
    CodeTokenRole role;
    QRegularExpression::PatternOptions options;
    const char *pattern;
};

// A pattern that does not compile is left out, and the table's other rules still work.
Table compileTable(std::initializer_list<RuleText> rules)
{
    Table table;
    for (const RuleText &rule : rules) {
        QRegularExpression expression = CodeRegex::compile(QString::fromUtf8(rule.pattern), rule.options);
        if (expression.isValid())
            table.push_back({expression, rule.role});
    }
    return table;
}

// The map stores positions rather than pointers, because adding a table can move the earlier ones
// in memory. Pointers are handed out only after the constructor has finished.
struct Tables {
    std::vector<Table> tables;
    QHash<QString, int> byLanguage;

    Tables()
    {
        using R = CodeTokenRole;
        const QRegularExpression::PatternOptions none;
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        const auto lines = QRegularExpression::MultilineOption;
        // The table goes in first, so its position is the last one when the IDs are entered. An ID
        // given twice would lead to the later table.
        const auto add = [this](QStringList ids, Table table) {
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
        // The look-ahead asks for a colon or equals sign but leaves it out of the token: in "
        // port = 80" the symbol covers the two blanks and "port", 6 units.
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
        // In "sudo apt install -y" the last rule takes "sudo apt" as one keyword and the fourth
        // takes -y. For A=$B at a line start, the keyword covers the variable too, and its colour
        // shows because its rule comes later.
        add({"shell", "bash", "zsh", "powershell"}, compileTable({
                                                        {R::Comment, none, hashComment},
                                                        {R::String, none, quoted},
                                                        {R::Literal, none, R"(\$\{?[A-Za-z_][A-Za-z0-9_]*\}?)"},
                                                        {R::Symbol, none, R"(--?[A-Za-z][A-Za-z0-9_-]*)"},
                                                        {R::Keyword, none, R"((?m)^(?:sudo\s+)?[A-Za-z_./][^\s|;&]*)"},
                                                    }));
        // Code spans have the string role, so a link written inside one is not coloured as a link.
        add({"markdown"}, compileTable({
                              {R::Symbol, none, R"((?m)^#{1,6}\s+.*$)"},
                              {R::String, none, R"(`[^`]+`)"},
                              {R::Keyword, none, R"(\[[^\]]+\]\([^\)]+\))"},
                          }));
        // Quoted attribute values enclose, so a > or a name before an equals sign inside one gets
        // no colour of its own.
        add({"xml", "html"}, compileTable({
                                 {R::String, none, quoted},
                                 {R::Symbol, none, R"(</?[A-Za-z][A-Za-z0-9:_-]*|/?>)"},
                                 {R::Keyword, none, R"(\b[A-Za-z_:][A-Za-z0-9:_.-]*(?=\s*=))"},
                             }));
        // The literal needs 3 to 8 hex digits and a word end: #fff matches, #ff is too short and
        // #fffx has no boundary after its digits.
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
        // A parenthesised group has the string role and so encloses: in \d(\w) the \d is a
        // keyword, but the \w is not.
        add({"regex"}, compileTable({
                           {R::Keyword, none, R"(\\[dDsSwWbBAZz])"},
                           {R::Symbol, none, R"(\[[^\]]+\])"},
                           {R::String, none, R"(\([^\)]*\))"},
                       }));
        // Shared by the next two tables and case-sensitive: None is a keyword, none is not. The
        // word boundaries keep "for" from matching in "format".
        const char *const genericKeywords =
            R"(\b(?:class|struct|enum|interface|func|function|def|fn|var|let|const|return|if|else|switch|case|for|while|do|try|catch|throw|throws|async|await|import|package|namespace|public|private|protected|static|new|this|self|true|false|null|nil|None|undefined|type|extends|implements|go|defer|mut|pub|use)\b)";
        add({"python", "ruby"}, compileTable({
                                    {R::Comment, none, hashComment},
                                    {R::String, none, quoted},
                                    {R::Keyword, none, genericKeywords},
                                    {R::Number, none, number},
                                }));
        // A // inside quotes starts after the opening quote, so the highlighter keeps the string
        // and drops the comment match.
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

} // namespace

Language lookup(QStringView languageID)
{
    const Tables &t = tables();
    const QString id = CodeLanguage::canonicalID(languageID);
    const auto found = t.byLanguage.constFind(id);
    if (found == t.byLanguage.cend())
        return {};
    // The pointer stays valid until the program ends, as the tables are static and no longer grow.
    return {&t.tables[size_t(found.value())], id == QLatin1String("json")};
}

// For "a" : 1 the string ends at 3; the walk passes the blank there and finds the colon at 4. An
// end at or beyond the text's size gives false.
bool colonFollows(const QString &text, qsizetype end)
{
    qsizetype i = end;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c != 9 && c != 10 && c != 13 && c != 32)
            break;
        ++i;
    }
    return i < text.size() && text[i] == u':';
}

} // namespace vanto::CodeSyntaxRules
