/*
 * Pins the table of languages and the lookups that turn user input into an id, a display name, a
 * file extension or a search result. The lookups differ in what they do with unknown input: three
 * fall back to plain text or its extension, while the search reports no match.
 */
#include "core/TextEditor/CodeLanguage.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vanto {
namespace {

TEST(CodeLanguageTest, OptionsAreTheThirtySixLanguagesGroupedInMenuOrder)
{
    const auto &options = CodeLanguage::options();
    // Stops the test on a wrong count, so that the fixed index below is not read from a shorter
    // list.
    ASSERT_EQ(options.size(), 36);
    EXPECT_EQ(options.first(), (CodeLanguageOption{"plain-text", "Plain Text", "Text"}));
    EXPECT_EQ(options.at(14), (CodeLanguageOption{"hcl", "Terraform / HCL", "Data & Config"}));
    EXPECT_EQ(options.last(), (CodeLanguageOption{"regex", "Regular Expression", "Other"}));
    QStringList groups;
    for (const auto &option : options) {
        // A group is added only when it differs from the one before it. Finding it already in the
        // list then means that its options are not adjacent.
        if (groups.isEmpty() || groups.last() != option.group) {
            EXPECT_FALSE(groups.contains(option.group)) << "group split: " << option.group.toStdString();
            groups.append(option.group);
        }
    }
    EXPECT_EQ(groups, (QStringList{"Text", "Shell", "SQL", "Data & Config", "Programming", "Web", "Other"}));
}

TEST(CodeLanguageTest, CanonicalIDResolvesAliasesAndFallsBackToPlainText)
{
    // Case and surrounding white space are ignored, and an unknown name gives plain-text rather
    // than an error.
    const std::vector<std::pair<QString, QString>> cases{
        {" JSON ", "json"},         {"JS", "javascript"},      {"C#", "csharp"},   {"Terraform", "hcl"},
        {"", "plain-text"},         {"text", "plain-text"},    {"plain-text", "plain-text"},
        {"cobol", "plain-text"},    {"Python", "python"},      {".ENV", "dotenv"}, {"\n c++\t", "cpp"},
        {"pwsh", "powershell"},     {"Regular Expression", "regex"},
        {"Terraform / HCL", "plain-text"}, // a display name is no alias
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(CodeLanguage::canonicalID(input), expected) << input.toStdString();
}

TEST(CodeLanguageTest, DisplayNameAndFileExtension)
{
    EXPECT_EQ(CodeLanguage::displayName(u"py"), "Python");
    EXPECT_EQ(CodeLanguage::displayName(u"hcl"), "Terraform / HCL");
    EXPECT_EQ(CodeLanguage::displayName(u"nonsense"), "Plain Text");
    // Aliases are resolved first: Terraform leads to hcl and so to tf. A known language such as
    // regex can share txt with unknown input.
    const std::vector<std::pair<QString, QString>> extensions{
        {"bash", "sh"},   {"shell", "sh"},    {"powershell", "ps1"}, {"dotenv", "env"},
        {"nginx", "conf"}, {"regex", "txt"},  {"unknown", "txt"},    {"Terraform", "tf"},
    };
    for (const auto &[input, expected] : extensions)
        EXPECT_EQ(CodeLanguage::fileExtension(input), expected) << input.toStdString();
}

TEST(CodeLanguageTest, SearchableFormatIDNamesTheMatchedOption)
{
    // Display names match here, unlike in canonicalID: "Terraform / HCL" finds hcl. The empty
    // optional lets a caller tell an unknown name from a real match on Plain Text.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"Kotlin", "kotlin"},
        {"pwsh", "powershell"},
        {"Regular Expression", "regex"},
        {"Terraform / HCL", "hcl"},
        {"protocol buffers", "protobuf"},
        {" C++ ", "cpp"},
        {"Plain Text", "plain-text"},
        {"cobol", std::nullopt},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(CodeLanguage::searchableFormatID(input), expected) << input.toStdString();
}

} // namespace
} // namespace vanto
