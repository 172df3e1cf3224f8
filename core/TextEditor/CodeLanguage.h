#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vanto {

// One language of the editor's menu.
struct CodeLanguageOption {
    QString id;    // canonical, lower case
    QString name;  // shown in menus and labels
    QString group; // menu group
    friend bool operator==(const CodeLanguageOption &, const CodeLanguageOption &) = default;
};

// The 36 languages the editor knows and the rule that turns any name of one into its canonical
// id. Pure functions, callable from any thread.
namespace CodeLanguage {

const QList<CodeLanguageOption> &options();
// Always one of the 36 ids; "plain-text" for anything unknown.
QString canonicalID(QStringView value);
QString displayName(QStringView value);
// Without a dot; "txt" when the language has none of its own.
QString fileExtension(QStringView value);
// The id of the language the value names by id, display name or alias; none otherwise.
std::optional<QString> searchableFormatID(QStringView value);

} // namespace CodeLanguage
} // namespace vanto
