/*
 * Keeps a fixed table of languages and answers lookups by id, display name or alias from hash
 * tables built out of it. Queries are trimmed and lower-cased before they are compared, so the
 * stored keys have to be in that form too. The display name and file extension lookups first turn
 * their input into a canonical id, which falls back to plain text, while the searchable lookup
 * reports an unknown name as no value. The tables are built on first use and only read afterwards.
 */
#include "core/TextEditor/CodeLanguage.h"

#include <QHash>

#include <array>

namespace vanto::CodeLanguage {

namespace {

struct Entry {
    const char *id;
    const char *name;
    const char *group;
    const char *extension;
};

// The order here is the order options() returns. The size is part of the type: a surplus row does
// not compile, but a missing one leaves an entry of null pointers, so change the number together
// with the rows.
constexpr std::array<Entry, 36> entries{{
    {"plain-text", "Plain Text", "Text", "txt"},
    {"markdown", "Markdown", "Text", "md"},
    {"shell", "Shell", "Shell", "sh"},
    {"bash", "Bash", "Shell", "sh"},
    {"zsh", "Zsh", "Shell", "zsh"},
    {"powershell", "PowerShell", "Shell", "ps1"},
    {"sql", "SQL", "SQL", "sql"},
    {"json", "JSON", "Data & Config", "json"},
    {"yaml", "YAML", "Data & Config", "yaml"},
    {"xml", "XML", "Data & Config", "xml"},
    {"toml", "TOML", "Data & Config", "toml"},
    {"ini", "INI", "Data & Config", "ini"},
    {"dotenv", ".env", "Data & Config", "env"},
    {"dockerfile", "Dockerfile", "Data & Config", "dockerfile"},
    {"hcl", "Terraform / HCL", "Data & Config", "tf"},
    {"nginx", "Nginx", "Data & Config", "conf"},
    {"graphql", "GraphQL", "Data & Config", "graphql"},
    {"protobuf", "Protocol Buffers", "Data & Config", "proto"},
    {"csharp", "C#", "Programming", "cs"},
    {"javascript", "JavaScript", "Programming", "js"},
    {"typescript", "TypeScript", "Programming", "ts"},
    {"python", "Python", "Programming", "py"},
    {"java", "Java", "Programming", "java"},
    {"kotlin", "Kotlin", "Programming", "kt"},
    {"swift", "Swift", "Programming", "swift"},
    {"go", "Go", "Programming", "go"},
    {"rust", "Rust", "Programming", "rs"},
    {"c", "C", "Programming", "c"},
    {"cpp", "C++", "Programming", "cpp"},
    {"php", "PHP", "Programming", "php"},
    {"ruby", "Ruby", "Programming", "rb"},
    {"dart", "Dart", "Programming", "dart"},
    {"html", "HTML", "Web", "html"},
    {"css", "CSS", "Web", "css"},
    {"scss", "SCSS", "Web", "scss"},
    {"regex", "Regular Expression", "Other", "txt"},
}};

// The keys of extensions double as the set of valid ids, which is how the lookups test whether a
// string is an id.
struct Tables {
    QList<CodeLanguageOption> options;
    QHash<QString, QString> extensions;
    QHash<QString, QString> aliases;
    QHash<QString, QString> idsByLowerName;

    Tables()
    {
        for (const Entry &entry : entries) {
            const QString id = QString::fromUtf8(entry.id);
            options.append({id, QString::fromUtf8(entry.name), QString::fromUtf8(entry.group)});
            extensions.insert(id, QString::fromUtf8(entry.extension));
            const QString lowerName = QString::fromUtf8(entry.name).toLower();
            // Should two names be equal in lower case, the earlier row keeps the name.
            if (!idsByLowerName.contains(lowerName))
                idsByLowerName.insert(lowerName, id);
        }
        // Each alias is written trimmed and in lower case, and its target has to be an id from the
        // table: canonicalID() follows one alias only, never a chain.
        const std::array<std::pair<const char *, const char *>, 17> aliasEntries{{
            {"", "plain-text"},
            {"text", "plain-text"},
            {"plain text", "plain-text"},
            {"plaintext", "plain-text"},
            {"sh", "shell"},
            {"shell script", "shell"},
            {"ps", "powershell"},
            {"pwsh", "powershell"},
            {"js", "javascript"},
            {"ts", "typescript"},
            {"py", "python"},
            {"c#", "csharp"},
            {"c++", "cpp"},
            {"hcl / terraform", "hcl"},
            {"terraform", "hcl"},
            {".env", "dotenv"},
            {"regular expression", "regex"},
        }};
        for (const auto &[alias, id] : aliasEntries)
            aliases.insert(QString::fromUtf8(alias), QString::fromUtf8(id));
    }
};

const Tables &tables()
{
    // Initialisation of a local static is thread-safe, so concurrent first calls build the tables
    // once.
    static const Tables instance;
    return instance;
}

QString normalized(QStringView value)
{
    // Only the ends are trimmed; blanks inside a name still count.
    return value.trimmed().toString().toLower();
}

} // namespace

const QList<CodeLanguageOption> &options()
{
    return tables().options;
}

QString canonicalID(QStringView value)
{
    const Tables &t = tables();
    QString key = normalized(value);
    // For example, " C++ " is normalised to "c++", which the alias table turns into "cpp".
    if (const auto alias = t.aliases.constFind(key); alias != t.aliases.cend())
        key = alias.value();
    if (t.extensions.contains(key))
        return key;
    return QStringLiteral("plain-text");
}

QString displayName(QStringView value)
{
    const QString id = canonicalID(value);
    for (const CodeLanguageOption &option : options()) {
        if (option.id == id)
            return option.name;
    }
    return QStringLiteral("Plain Text");
}

QString fileExtension(QStringView value)
{
    return tables().extensions.value(canonicalID(value), QStringLiteral("txt"));
}

std::optional<QString> searchableFormatID(QStringView value)
{
    const Tables &t = tables();
    const QString query = normalized(value);
    if (t.extensions.contains(query))
        return query;
    // A display name answers its own option's id, also where the name is no alias
    // ("Terraform / HCL", "Protocol Buffers").
    if (const auto named = t.idsByLowerName.constFind(query); named != t.idsByLowerName.cend())
        return named.value();
    // Reached only when the query is neither an id nor a display name, as with "pwsh", which gives
    // "powershell".
    if (t.aliases.contains(query))
        return canonicalID(query);
    return std::nullopt;
}

} // namespace vanto::CodeLanguage
