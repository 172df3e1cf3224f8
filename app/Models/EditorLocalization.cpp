/*
 * Supplies the label texts of the image editor and the text editor. Both follow the same path:
 * text() finds a default in the editor's built-in English table, then asks a LocalizationManager
 * for the prefixed key and hands it that default. An entry in the manager's table therefore wins
 * over the built-in one. The built-in tables are created on first use and shared by later calls.
 */
#include "app/Models/EditorLocalization.h"

#include "app/Models/LocalizationManager.h"
#include "core/TextEditor/CodeLanguage.h"

namespace vanto {

namespace {

// Converts literal rows to a hash. Rows are inserted in order, so if a key is listed twice the
// later text replaces the earlier one.
QHash<QString, QString> table(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    QHash<QString, QString> result;
    for (const auto &[key, text] : rows)
        result.insert(QString::fromUtf8(key), QString::fromUtf8(text));
    return result;
}

// The prefix separates the two editors in the manager's single table, where both could otherwise
// claim keys such as "undo" or "reset". For example, prefix "editor." and key "fit" look up
// "editor.fit" with the default "Fit".
QString lookUp(const LocalizationManager &manager, const QString &prefix, const QString &key,
               const QString &defaultText)
{
    // A default is passed on each call, so a missing entry yields the default and not the prefixed
    // key.
    return manager.localized(prefix + key, defaultText);
}

} // namespace

// The reference points to a function-local static, so it stays valid after the call and callers
// need no copy.
const QHash<QString, QString> &ImageEditorLocalization::english()
{
    // Keys are written without the "editor." prefix, because text() searches this table with the
    // bare key and adds the prefix only for the manager.
    static const QHash<QString, QString> rows = table({
        {"zoom_out", "Zoom Out"},
        {"zoom_in", "Zoom In"},
        {"zoom_percent", "Zoom percentage"},
        {"fit", "Fit"},
        {"actual_size", "Actual Size (100%)"},
        {"pan", "Pan (Space + drag)"},
        {"select", "Select and Crop"},
        {"eyedropper", "Pick a Color"},
        {"rotate_left", "Rotate Left"},
        {"rotate_right", "Rotate Right"},
        {"flip_horizontal", "Flip Horizontally"},
        {"flip_vertical", "Flip Vertically"},
        {"undo", "Undo (\u2318Z)"},
        {"redo", "Redo (\u21e7\u2318Z)"},
        {"reset", "Reset"},
        {"ratio", "Aspect Ratio"},
        {"free", "Free"},
        {"original_ratio", "Original"},
        {"cancel_selection", "Cancel Selection"},
        {"apply_crop", "Apply Crop"},
        {"canvas", "Image canvas"},
        {"load_failed", "This image could not be opened."},
        {"color_format", "Color Format"},
        {"copy_color", "Copy Color"},
        {"copied", "Copied to clipboard!"},
        {"pick_pixel", "Click a pixel to select its color. Escape releases the selection."},
        {"selected_color", "Selected Color"},
        {"select_color_first", "Select a pixel before copying its color."},
        {"original", "Original"},
        {"current", "Current"},
        {"selection", "Selection"},
        {"copy_selection", "Copy Selection"},
        {"copy_image", "Copy Image"},
        {"save", "Save Image As\u2026"},
        {"unhide_save", "Unhide this item before saving it."},
        {"preview", "Preview"},
        {"discard_title", "Keep your image changes?"},
        {"discard_description", "The current image changes have not been copied or saved."},
        {"discard", "Discard"},
        {"export_large", "This image is too large to export. Select or crop a smaller area."},
    });
    return rows;
}

// Goes through the process-wide manager; the overload below takes an explicit one and does the
// work.
QString ImageEditorLocalization::text(const QString &key)
{
    return text(key, LocalizationManager::shared());
}

QString ImageEditorLocalization::text(const QString &key, const LocalizationManager &manager)
{
    // The key serves as its own fallback: one that is in neither table, say "foo", comes back as
    // "foo", without the prefix, and not as an empty label.
    return lookUp(manager, QStringLiteral("editor."), key, english().value(key, key));
}

// Same scheme as the image editor's table. Several keys appear in both with different texts,
// "canvas" and "undo" among them, so a change to one editor's label does not reach the other.
const QHash<QString, QString> &TextEditorLocalization::english()
{
    // The "group_" keys contain the group's name exactly as spelled, including spaces and the
    // ampersand in "group_Data & Config". Lookup is an exact, case-sensitive match, so a renamed
    // group needs its key renamed too.
    static const QHash<QString, QString> rows = table({
        {"canvas", "Text editor"},
        {"language", "Code language"},
        {"auto_detect", "Auto-detect"},
        {"auto_short", "Auto"},
        {"update", "Update Item"},
        {"update_hint",
         "Replace this item's text without adding a new history item. Original rich formatting is removed."},
        {"updated", "Item updated!"},
        {"update_duplicate",
         "Another item already contains this text. Neither item was changed; your edits are still open."},
        {"update_failed",
         "The item could not be updated. Check the history memory limit and try again. Your edits are still open."},
        {"view", "Text view"},
        {"working_text", "Editor"},
        {"original", "Original"},
        {"wrap", "Word Wrap"},
        {"invisibles", "Show spaces and tabs"},
        {"zoom_out", "Zoom Out (\u2318\u2212)"},
        {"zoom_in", "Zoom In (\u2318+)"},
        {"reset_zoom", "Reset Text Zoom (\u23180)"},
        {"find", "Find and Replace (\u2318F)"},
        {"find_placeholder", "Find"},
        {"replace_placeholder", "Replace with"},
        {"case_sensitive", "Match case"},
        {"matches", "matches"},
        {"previous_match", "Previous Match (\u21e7\u2318G)"},
        {"next_match", "Next Match (\u2318G)"},
        {"close_find", "Close Find (Esc)"},
        {"replace", "Replace"},
        {"replace_all", "Replace All"},
        {"undo", "Undo (\u2318Z)"},
        {"redo", "Redo (\u21e7\u2318Z)"},
        {"reset", "Reset to Original"},
        {"json_tools", "JSON Tools"},
        {"json_validate", "Validate JSON"},
        {"json_format", "Format JSON"},
        {"json_minify", "Minify JSON"},
        {"json_valid", "Valid JSON"},
        {"json_invalid", "Invalid JSON"},
        {"json_limit", "JSON tools limit:"},
        {"highlight_limit", "Syntax highlighting is disabled for large text. Editing remains available."},
        {"line", "Line"},
        {"column", "Column"},
        {"characters", "characters"},
        {"selected", "selected"},
        {"copy_selection", "Copy Selection"},
        {"copy_all", "Copy All"},
        {"copied", "Copied to clipboard!"},
        {"save", "Save Text As\u2026"},
        {"save_original", "Save Original As\u2026"},
        {"unhide_save", "Unhide this item before saving it."},
        {"discard_title", "Keep your text changes?"},
        {"discard_description", "The current text changes have not been copied or saved."},
        {"file_name", "Clipboard text"},
        {"group_Text", "Text"},
        {"group_Shell", "Shell"},
        {"group_SQL", "SQL"},
        {"group_Data & Config", "Data & Config"},
        {"group_Programming", "Programming"},
        {"group_Web", "Web"},
        {"group_Other", "Other"},
    });
    return rows;
}

QString TextEditorLocalization::text(const QString &key)
{
    return text(key, LocalizationManager::shared());
}

// Language names have no rows in the table; their default is taken from CodeLanguage, so a new
// language needs no entry here.
QString TextEditorLocalization::text(const QString &key, const LocalizationManager &manager)
{
    static const QString languagePrefix = QStringLiteral("language_");
    // The underscore matters: plain "language" does not match the prefix and gets "Code language"
    // from the table. A key such as "language_json" is cut after nine characters, and "json" goes
    // to displayName(). The view refers to the key's own characters, which outlive the call.
    const QString defaultText = key.startsWith(languagePrefix)
        ? CodeLanguage::displayName(QStringView(key).sliced(languagePrefix.size()))
        : english().value(key, key);
    // Language names can be overridden as well, under keys such as "text_editor.language_json".
    return lookUp(manager, QStringLiteral("text_editor."), key, defaultText);
}

} // namespace vanto
