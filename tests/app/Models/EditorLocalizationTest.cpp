/*
 * Checks how the image and text editors find their labels through a LocalizationManager. A key is
 * looked up in the table under the editor's own prefix, editor. or text_editor., then in that
 * editor's English texts, and at last comes back as it was given. The text editor's language_ keys
 * differ in the last step: an unknown one gives Plain Text.
 */
#include "app/Models/EditorLocalization.h"

#include "app/Models/LocalizationManager.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

TEST(EditorLocalizationTest, EmptyTableGivesTheEnglishTexts)
{
    // Naming the QHash type picks the constructor that takes a table, not the one that takes a
    // path. With no entries, each lookup has to fall through to the English texts.
    const LocalizationManager empty(QHash<QString, QString>{});
    // The sizes are pinned, so adding or removing an English label means changing these numbers
    // too.
    EXPECT_EQ(ImageEditorLocalization::english().size(), 40);
    EXPECT_EQ(TextEditorLocalization::english().size(), 58);
    for (auto it = ImageEditorLocalization::english().cbegin(); it != ImageEditorLocalization::english().cend(); ++it)
        EXPECT_EQ(ImageEditorLocalization::text(it.key(), empty), it.value()) << it.key().toStdString();
    for (auto it = TextEditorLocalization::english().cbegin(); it != TextEditorLocalization::english().cend(); ++it)
        EXPECT_EQ(TextEditorLocalization::text(it.key(), empty), it.value()) << it.key().toStdString();
    EXPECT_EQ(ImageEditorLocalization::text("save", empty), QString::fromUtf8("Save Image As\u2026"));
    EXPECT_EQ(TextEditorLocalization::text("save", empty), QString::fromUtf8("Save Text As\u2026"));
    EXPECT_EQ(TextEditorLocalization::text("zoom_out", empty), QString::fromUtf8("Zoom Out (\u2318\u2212)"));
    EXPECT_EQ(TextEditorLocalization::text("group_Data & Config", empty), "Data & Config");
}

TEST(EditorLocalizationTest, Lookups)
{
    const LocalizationManager manager(QHash<QString, QString>{
        {"editor.fit", "Fit to window"},
        {"text_editor.wrap", "Wrap lines"},
        {"text_editor.copy_all", "text_editor.copy_all"},
        {"text_editor.language_json", "JSON data"},
        {"editor.unknown_key", "editor.unknown_key"},
    });
    struct Case {
        bool text; // the text editor's provider, else the image editor's
        QString key;
        QString expected;
    };
    // The same key is asked of both editors to show that their entries do not mix: editor.fit
    // serves the image editor, while the text editor has no such label and returns fit. A missing
    // key comes back without its prefix.
    const std::vector<Case> cases{
        {false, "fit", "Fit to window"},
        {true, "fit", "fit"},
        {true, "wrap", "Wrap lines"},
        {false, "wrap", "wrap"},
        {true, "copy_all", "Copy All"}, // an entry equal to its own key counts as missing
        {false, "unknown_key", "unknown_key"},
        {true, "no_such_label", "no_such_label"},
        {true, "language_json", "JSON data"},
        {true, "language_py", "Python"},
        {true, "language_nonsense", "Plain Text"},
        {true, "language_", "Plain Text"},
        {false, "language_py", "language_py"},
        {true, "Save", "Save"}, // keys are exact
    };
    for (const Case &c : cases) {
        const QString got = c.text ? TextEditorLocalization::text(c.key, manager)
                                   : ImageEditorLocalization::text(c.key, manager);
        EXPECT_EQ(got, c.expected) << c.key.toStdString();
    }
}

} // namespace
} // namespace vanto
