#include "core/TextEditor/CodeLanguageDetector.h"

#include "core/TextEditor/CodeRegex.h"

#include <QList>
#include <QRegularExpression>

#include <optional>
#include <unordered_map>
#include <vector>

namespace vanto::CodeLanguageDetector {

namespace {

struct Rule {
    QString language;
    QRegularExpression pattern; // invalid for the rules with a matcher of their own
    bool (*matcher)(const QString &) = nullptr;
};

QRegularExpression compiled(const char *pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression = CodeRegex::compile(QString::fromUtf8(pattern), options);
    if (!expression.isValid())
        qFatal("language detection: pattern does not compile: %s", pattern);
    return expression;
}

const QList<Rule> &rules()
{
    static const QList<Rule> list = [] {
        const auto lines = QRegularExpression::MultilineOption;
        QList<Rule> r;
        const auto add = [&r, lines](const char *language, const char *pattern) {
            r.append({QString::fromUtf8(language), compiled(pattern, lines), nullptr});
        };
        r.append({QStringLiteral("sql"), {}, &matchesSqlRule});
        // The quoted string unrolled and possessive: the alternation form stops matching long
        // strings on this engine.
        add("json", R"(^\s*(?:\{\s*"[^"\\]*+(?:\\.[^"\\]*+)*+"\s*:|\[\s*(?:\{|\[|"|true\b|false\b|null\b|-?\d)))");
        add("html", R"((?i)^\s*(?:<!doctype\s+html\b|<(?:html|head|body|div|p|span|section|article|a|h[1-6])\b[^>]*>))");
        r.append({QStringLiteral("xml"), {}, &matchesXmlRule});
        add("php", R"(^\s*<\?php\b)");
        add("bash", R"(^#![^\n]*\b(?:bash)\b)");
        add("zsh", R"(^#![^\n]*\bzsh\b)");
        add("shell", R"(^#![^\n]*/sh\b)");
        add("python", R"((?:^#![^\n]*\bpython[\d.]*\b|^\s*(?:async\s+)?def\s+\w+\s*\([^\n]*\)\s*(?:->[^\n:]*)?:|^\s*from\s+[\w.]+\s+import\s+))");
        add("swift", R"((?:^\s*import\s+(?:SwiftUI|Foundation|AppKit|UIKit|Combine)\b|^\s*(?:(?:public|private|final|@MainActor)\s+)*(?:func\s+\w+\s*\(|struct\s+\w+\s*:\s*View\b)))");
        add("typescript", R"((?:^\s*(?:export\s+)?(?:interface\s+\w+|type\s+\w+\s*=)|^\s*(?:const|let)\s+\w+\s*:\s*(?:string|number|boolean)\b))");
        add("javascript", R"((?:^\s*(?:export\s+)?(?:async\s+)?function\s+\w+\s*\(|^\s*(?:const|let|var)\s+\w+\s*=\s*(?:\([^\n]*\)\s*=>|require\(|async\b)|^\s*import\s+.+\s+from\s+['"]))");
        add("rust", R"(^\s*(?:(?:pub|async)\s+)*fn\s+\w+\s*\()");
        add("go", R"((?:^\s*package\s+\w+\s*$|^\s*func\s+(?:\([^\n]+\)\s*)?\w+\s*\())");
        add("kotlin", R"(^\s*(?:(?:private|public|suspend|override)\s+)*fun\s+\w+\s*\()");
        add("csharp", R"((?:^\s*using\s+(?:System|Microsoft)(?:[.;])|^\s*namespace\s+[\w.]+\s*[;{]))");
        add("java", R"((?:^\s*import\s+java\.|^\s*public\s+(?:final\s+)?class\s+\w+|\bpublic\s+static\s+void\s+main\s*\())");
        add("cpp", R"((?:^\s*#include\s*<(?:iostream|vector|string|memory)>|\bstd::\w+))");
        add("c", R"(^\s*#include\s*[<"][\w/]+\.h[>"])");
        add("dockerfile", R"((?i)^\s*FROM\s+[\w./:-]+(?:\s+AS\s+\w+)?\s*$)");
        add("protobuf", R"(^\s*syntax\s*=\s*"proto[23]"\s*;)");
        add("hcl", R"(^\s*(?:resource|provider|module|variable)\s+"[^"]+"(?:\s+"[^"]+")?\s*\{)");
        add("graphql", R"(^\s*(?:query|mutation|subscription)\b[^\n{]*\{)");
        add("powershell", R"((?i)(?:^\s*param\s*\(|\b(?:Get|Set|Write|New|Remove)-[A-Z]\w+))");
        add("scss", R"(^\s*\$[\w-]+\s*:\s*[^\n;]+;)");
        add("css", R"(^\s*[.#]?[\w.\s,:>+~-]+\s*\{\s*[\w-]+\s*:\s*[^\n;}]+[;}])");
        add("toml", R"(^\s*\[\[?[\w.-]+\]\]?\s*\n\s*[\w.-]+\s*=)");
        add("dotenv", R"(^(?:export\s+)?[A-Z_][A-Z_0-9]*\s*=\s*[^\n]+)");
        add("ini", R"(^\s*\[[\w .-]+\]\s*\n\s*[\w.-]+\s*=)");
        add("yaml", R"(^\s*[\w.-]+:\s*(?:\n\s+(?:[\w.-]+:|-\s)|[^\n]+\n[\w.-]+:))");
        add("markdown", R"(^(?:#{1,6}\s+\S|```[\w-]*\s*$|\s*\[[^\n]+\]\(https?://[^\n]+\)))");
        return r;
    }();
    return list;
}

// Line breaks after which "^" matches, as the engine counts them.
bool isLineBreak(char16_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpace(char16_t c)
{
    return QChar::isSpace(c);
}

// \w with Unicode properties: letters, numbers and the underscore, by code point.
bool isWordCodePoint(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

char32_t codePointAt(const QString &text, qsizetype i, int *units = nullptr)
{
    const char16_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        if (units)
            *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
    }
    if (units)
        *units = 1;
    return c;
}

bool isWordAt(const QString &text, qsizetype i)
{
    return i >= 0 && i < text.size() && isWordCodePoint(codePointAt(text, i));
}

bool isWordBefore(const QString &text, qsizetype i)
{
    if (i <= 0)
        return false;
    const char16_t c = text.at(i - 1).unicode();
    if (QChar::isLowSurrogate(c) && i >= 2 && QChar::isHighSurrogate(text.at(i - 2).unicode()))
        return isWordCodePoint(QChar::surrogateToUcs4(text.at(i - 2).unicode(), c));
    return isWordCodePoint(c);
}

bool isBoundary(const QString &text, qsizetype i)
{
    return isWordBefore(text, i) != isWordAt(text, i);
}

} // namespace

bool matchesSqlRule(const QString &input)
{
    // The rule's pattern: "(?is)^\s*(?:--[^\n]*\n|/\*.*?\*/\s*)*(?:select\b[\s\S]*?\bfrom\b|...)"
    // with its lazy gap and its comments rescanned from every line start. Here one forward walk
    // marks where a statement word may begin (line starts, then blanks, then the end of any
    // block comment that an earlier reachable "/*" opens: the lazy ".*?" may stop at any "*/"),
    // and "select" needs only some later "from", found once.
    static const QRegularExpression from = CodeRegex::compile(QStringLiteral(R"(\bfrom\b)"),
                                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression statement = CodeRegex::compile(
        QStringLiteral(R"((?is)(?:(?<select>select\b)|with\s+\w+\s+as\s*\(|insert\s+into\b|update\s+\S+\s+set\b|)"
                       R"(delete\s+from\b|create\s+(?:or\s+replace\s+)?(?:table|view|index|procedure|function)\b|)"
                       R"(alter\s+table\b|drop\s+(?:table|view|index)\b))"));
    const QString sample = CodeRegex::wellFormed(input);
    const qsizetype n = sample.size();
    qsizetype lastFrom = -1;
    for (auto it = from.globalMatch(sample, 0, QRegularExpression::NormalMatch, CodeRegex::skipSubjectCheck); it.hasNext();)
        lastFrom = it.next().capturedStart();

    // Whether a statement word may begin here, at the next unit and at the one after: the
    // walk only ever marks those ahead, so three flags stand for a flag per unit.
    bool reachable = true;
    bool reachableNext = false;
    bool reachableAfterNext = false;
    qsizetype openCommentFrom = n + 2; // where a "*/" may close a reachable "/*"
    const char16_t *units = reinterpret_cast<const char16_t *>(sample.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (isLineBreak(c))
            reachableNext = true;
        if (reachable) {
            if (isSpace(c))
                reachableNext = true;
            if (c == u'/' && i + 1 < n && units[i + 1] == u'*')
                openCommentFrom = std::min(openCommentFrom, i + 2);
            const char16_t lower = c | 0x20;
            const bool mayStart = c >= 0x80 || lower == u's' || lower == u'w' || lower == u'i' || lower == u'u'
                || lower == u'd' || lower == u'c' || lower == u'a';
            if (mayStart) {
                const QRegularExpressionMatch m =
                    statement.match(sample, i, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption | CodeRegex::skipSubjectCheck);
                if (m.hasMatch()) {
                    if (m.capturedStart(QStringLiteral("select")) < 0 || lastFrom >= m.capturedEnd())
                        return true;
                }
            }
        }
        if (i >= openCommentFrom && c == u'*' && i + 1 < n && units[i + 1] == u'/')
            reachableAfterNext = true;
        reachable = reachableNext;
        reachableNext = reachableAfterNext;
        reachableAfterNext = false;
    }
    return false;
}

bool matchesXmlRule(const QString &sample)
{
    // The rule's pattern: "^\s*(?:<\?xml\b|<([A-Za-z_][\w:.-]*)\b[^>]*>[\s\S]*</\1\s*>)", whose
    // greedy gap is rescanned backwards from every line start. Here the closing tags are
    // collected once (a name, blanks, ">"), in a trie of names keeping each name's last start,
    // and every reachable opening tag walks its name through the trie: any prefix of the name
    // that ends at a word boundary may be the captured one.
    const qsizetype n = sample.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(sample.constData());
    const auto isNameUnit = [&](qsizetype i, int *length) {
        const char32_t c = codePointAt(sample, i, length);
        return c == U':' || c == U'.' || c == U'-' || isWordCodePoint(c);
    };

    struct Node {
        qsizetype lastClose = -1;
    };
    std::vector<Node> nodes(1);
    std::unordered_map<quint64, int> edges;
    const auto child = [&](int node, char16_t unit, bool create) -> int {
        const quint64 key = (quint64(node) << 16) | unit;
        if (const auto found = edges.find(key); found != edges.end())
            return found->second;
        if (!create)
            return -1;
        nodes.push_back({});
        const int created = int(nodes.size() - 1);
        edges.emplace(key, created);
        return created;
    };

    for (qsizetype c = 0; c + 1 < n; ++c) {
        if (units[c] != u'<' || units[c + 1] != u'/')
            continue;
        qsizetype end = c + 2;
        int length = 1;
        while (end < n && isNameUnit(end, &length))
            end += length;
        if (end == c + 2)
            continue;
        qsizetype after = end;
        while (after < n && isSpace(units[after]))
            ++after;
        if (after >= n || units[after] != u'>')
            continue;
        int node = 0;
        for (qsizetype i = c + 2; i < end; ++i)
            node = child(node, units[i], true);
        nodes[size_t(node)].lastClose = c;
    }

    // The first ">" after an opening tag's "<": no name unit is one, so it is also the first at
    // or after any point of the name. Tags are met in order, so it only ever moves forward.
    qsizetype closingAngle = 0;

    static const QString xmlDeclaration = QStringLiteral("<?xml");
    bool reachable = true; // at position 0
    for (qsizetype s = 0; s < n; ++s) {
        const char16_t c = units[s];
        if (reachable && c == u'<') {
            if (QStringView(sample).sliced(s).startsWith(xmlDeclaration) && isBoundary(sample, s + 5))
                return true;
            const char16_t first = s + 1 < n ? units[s + 1] : 0;
            if ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z') || first == u'_') {
                closingAngle = std::max(closingAngle, s + 1);
                while (closingAngle < n && units[closingAngle] != u'>')
                    ++closingAngle;
                int node = 0;
                qsizetype i = s + 1;
                while (i < n) {
                    int length = 1;
                    if (i > s + 1 && !isNameUnit(i, &length))
                        break;
                    for (int k = 0; k < length && node >= 0; ++k)
                        node = child(node, units[i + k], false);
                    if (node < 0)
                        break;
                    i += length;
                    const qsizetype lastClose = nodes[size_t(node)].lastClose;
                    if (lastClose >= 0 && isBoundary(sample, i) && closingAngle < n && lastClose > closingAngle)
                        return true;
                }
            }
        }
        reachable = isLineBreak(c) || (reachable && isSpace(c));
    }
    return false;
}

namespace {

// The character at `i`: its length in UTF-8, its UTF-16 units, and whether it is a lone surrogate
// (which UTF-8 cannot hold: it becomes U+FFFD, three bytes).
struct Encoded {
    int bytes;
    int units;
    bool lone;
};

Encoded encodedAt(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return {1, 1, false};
    if (c < 0x800)
        return {2, 1, false};
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        return {4, 2, false};
    return {3, 1, QChar::isSurrogate(c)};
}

// The length of the sample where it is a plain prefix of the text: no lone surrogate in it and
// no character cut at the limit. None where the sample must be a copy.
std::optional<qsizetype> plainPrefixLength(const QString &text, qint64 byteLimit)
{
    if (byteLimit <= 0)
        return 0;
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const Encoded e = encodedAt(text, i);
        if (e.lone)
            return std::nullopt;
        if (bytes + e.bytes > byteLimit)
            return bytes == byteLimit ? std::optional(i) : std::nullopt;
        bytes += e.bytes;
        i += e.units;
    }
    return text.size();
}

} // namespace

QString sample(const QString &text, qint64 byteLimit)
{
    if (byteLimit <= 0)
        return {};
    qint64 bytes = 0;
    QString result;
    bool clean = true; // no lone surrogate so far: the sample is a plain prefix
    for (qsizetype i = 0; i < text.size();) {
        const Encoded e = encodedAt(text, i);
        if (bytes + e.bytes > byteLimit) {
            if (clean)
                result = text.left(i);
            if (bytes < byteLimit)
                result.append(QChar::ReplacementCharacter);
            return result;
        }
        if (e.lone && clean) {
            result = text.left(i);
            clean = false;
        }
        if (!clean) {
            if (e.lone)
                result.append(QChar::ReplacementCharacter);
            else
                result.append(QStringView(text).sliced(i, e.units));
        }
        bytes += e.bytes;
        i += e.units;
    }
    return clean ? text : result;
}

QString detect(const QString &text, qint64 sampleByteLimit)
{
    // A plain prefix is read in place rather than copied: the text outlives the detection.
    const std::optional<qsizetype> plain = plainPrefixLength(text, sampleByteLimit);
    const QString part = plain ? QString::fromRawData(text.constData(), *plain) : sample(text, sampleByteLimit);
    for (const Rule &rule : rules()) {
        // The sample is well formed: the engine need not check it again.
        const bool matched = rule.matcher
            ? rule.matcher(part)
            : rule.pattern.match(part, 0, QRegularExpression::NormalMatch, CodeRegex::skipSubjectCheck).hasMatch();
        if (matched)
            return rule.language;
    }
    return QStringLiteral("plain-text");
}

} // namespace vanto::CodeLanguageDetector
