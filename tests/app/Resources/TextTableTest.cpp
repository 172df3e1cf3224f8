/*
 * Checks the shipped English text table against the string literals in the program's own sources.
 * The table is read from its resource and the listed sources are lexed once; helpers then derive
 * the keys those literals look up and the default text written after each key. The tests compare
 * both sides: entries must be used, must not override conflicting defaults, and must reword text
 * that names the other desktop. Further tests check the texts that callers receive, and the last
 * one checks the lexer that the source scans rest on.
 */
#include "app/Models/EditorLocalization.h"
#include "app/Models/LocalizationManager.h"
#include "core/Views/ShortcutHint.h"
#include "tests/app/Resources/OtherDesktopWords.h"
#include "tests/app/Resources/SourceLiterals.h"
#include "TextTableSources.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The English table as the program ships it.
QHash<QString, QString> shippedTable()
{
    // Must come before the file is opened, since the path below names a resource and not a file on
    // disk.
    LocalizationManager::shared(); // brings the table's resource in
    QFile file(QStringLiteral(":/en.json"));
    // Checked with EXPECT because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one. A failed read therefore goes on and yields an empty table.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    QHash<QString, QString> table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value that is not a string is reported here and then stored as empty text.
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

// Keeps literals in source order, which keysDefaultedBy() needs to find the key just before a
// default. The path is relative to the source root and is what the list of allowed words is
// compared with.
struct SourceFile {
    QString path;
    QList<test::SourceLiteral> literals;
};

// Every source of app/ and core/, as gathered when this test was built.
const QList<SourceFile> &sources()
{
    // Built on the first call and shared by the tests in this process. A file that cannot be
    // opened is reported in whichever test asks first and stays in the list without literals.
    static const QList<SourceFile> files = [] {
        QList<SourceFile> result;
        for (const char *path : textTableSources) {
            // The root macro has to expand to a string literal, because it is joined to the slash
            // at compile time.
            QFile file(QStringLiteral(VANTO_TEXT_SOURCE_ROOT "/") + QString::fromUtf8(path));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
            result.append({QString::fromUtf8(path), test::sourceLiterals(file.readAll())});
        }
        return result;
    }();
    return files;
}

// A bare label does not tell which editor it belongs to, and "undo" exists in both, so it is tried
// under both prefixes.
const QStringList editorPrefixes{QStringLiteral("editor."), QStringLiteral("text_editor.")};

// The keys the program looks up: every key written in its sources, and the editors' labels
// under their prefixes.
QSet<QString> lookedUpKeys()
{
    // Collects by shape, so dotted literals that are no keys get in too. That does no harm to a
    // test that asks only whether each table entry is in the set, though it could hide an unused
    // entry of the same name.
    QSet<QString> keys;
    for (const SourceFile &file : sources())
        for (const test::SourceLiteral &literal : file.literals)
            if (test::looksLikeTextKey(literal.text))
                keys.insert(literal.text);
    // Labels have no dot and fail the shape test, so their full keys are put together here from
    // the editors' own tables.
    for (const QString &label : ImageEditorLocalization::english().keys())
        keys.insert(QStringLiteral("editor.") + label);
    for (const QString &label : TextEditorLocalization::english().keys())
        keys.insert(QStringLiteral("text_editor.") + label);
    return keys;
}

// The key a literal is the default of: the literal written just before it, as the argument
// before it; with `editorLabels`, an editor label stands for its keys under both prefixes.
QStringList keysDefaultedBy(const QList<test::SourceLiteral> &literals, qsizetype index, bool editorLabels)
{
    // The first literal has nothing before it. For L10n(QStringLiteral("some.key"),
    // QStringLiteral("Undo")) the index of "Undo" gives back "some.key".
    if (index == 0 || !test::followsAsNextArgument(literals.at(index)))
        return {};
    const QString key = literals.at(index - 1).text;
    if (test::looksLikeTextKey(key))
        return {key};
    static const QRegularExpression label(QStringLiteral("^[a-z][a-z0-9_]*$"));
    // A word without a dot counts only on request: "undo" then yields "editor.undo" and
    // "text_editor.undo", whether or not either is in the table.
    if (!editorLabels || !label.match(key).hasMatch())
        return {};
    QStringList keys;
    for (const QString &prefix : editorPrefixes)
        keys.append(prefix + key);
    return keys;
}

} // namespace

// The check runs one way: each table entry needs a key in the sources, but a key without an entry
// is fine and shows its built-in default.
TEST(TextTableTest, EveryEntryIsLookedUpRewordsItsTextAndNamesNothingOfAnotherDesktop)
{
    const QHash<QString, QString> table = shippedTable();
    ASSERT_FALSE(table.isEmpty());
    const QSet<QString> keys = lookedUpKeys();
    // A key known to be in the sources. Without this stop, an empty scan would report every entry
    // as unused.
    ASSERT_TRUE(keys.contains(QStringLiteral("settings.general"))) << "the sources were not read";
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(keys.contains(it.key())) << "no source looks this key up";
        EXPECT_NE(it.value(), it.key()) << "an entry equal to its key shows the default";
        EXPECT_TRUE(test::otherDesktopWord(it.value()).isEmpty())
            << "names \"" << test::otherDesktopWord(it.value()).toStdString() << "\"";
    }
    // Its two points of use have different built-in English defaults: each keeps its own.
    EXPECT_FALSE(table.contains(QStringLiteral("panel.reset_filters")));
}

// A key has one text wherever it is used: a key written with different defaults has no entry,
// or the entry would overrule one of them. (The editors' labels are two tables, each checked
// whole below.)
TEST(TextTableTest, NoEntryForAKeyWhoseDefaultsDiffer)
{
    const QHash<QString, QString> table = shippedTable();
    // A set for each key, so the same default repeated in many places counts once and only a
    // different wording raises the size to 2.
    QHash<QString, QSet<QString>> defaults;
    for (const SourceFile &file : sources())
        for (qsizetype i = 0; i < file.literals.size(); ++i)
            for (const QString &key : keysDefaultedBy(file.literals, i, false))
                defaults[key].insert(file.literals.at(i).text);
    // Shows that the scan pairs keys with defaults at all. If the two uses of this key come to
    // share one text, the count drops to 1 and another such key is needed here.
    ASSERT_EQ(defaults.value(QStringLiteral("panel.reset_filters")).size(), 2) << "the sources were not read";
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (it.value().size() > 1) {
            EXPECT_FALSE(table.contains(it.key())) << it.key().toStdString();
        }
    }
}

// The other desktop's words stay in the sources only as defaults that the table rewords, or
// where this desktop keeps them: the global shortcut's symbols and the catalogue's names.
TEST(TextTableTest, SourcesNameAnotherDesktopOnlyInRewordedDefaults)
{
    // Path and text must both match, and the text as a whole, so the same symbol in another file,
    // or inside a longer literal, still needs a table entry.
    struct Allowed {
        const char *path;
        const char *text;
    };
    const Allowed allowed[] = {
        {"core/Services/KeyHelper.cpp", "\u2325"},
        {"core/Services/KeyHelper.cpp", "\u2318"},
        {"core/Models/ProtectedApplicationCatalog.cpp", "Apple Keychain"},
    };
    const QHash<QString, QString> table = shippedTable();
    int hits = 0;
    for (const SourceFile &file : sources()) {
        for (qsizetype i = 0; i < file.literals.size(); ++i) {
            const test::SourceLiteral &literal = file.literals.at(i);
            const QString word = test::otherDesktopWord(literal.text);
            if (word.isEmpty())
                continue;
            // Counts allowed literals as well, so the check after the loops fails only when the
            // scan met none of these words.
            ++hits;
            bool ok = false;
            for (const Allowed &a : allowed)
                ok = ok || (file.path == QLatin1String(a.path) && literal.text == QString::fromUtf8(a.text));
            // Editor labels are included here, and an entry under either prefix is enough to
            // accept the default.
            for (const QString &key : keysDefaultedBy(file.literals, i, true))
                ok = ok || table.contains(key);
            EXPECT_TRUE(ok) << file.path.toStdString() << ":" << literal.line << ": \"" << literal.text.toStdString()
                            << "\" names \"" << word.toStdString() << "\" and is no default that the table rewords";
        }
    }
    EXPECT_GT(hits, 0) << "the sources were not read";
}

// Without the table every text is its built-in English default; with it, the reworded text.
TEST(TextTableTest, TheTableRewordsTheBuiltInDefaults)
{
    // Each case names a key, the default passed by the caller and the text the shipped table must
    // give instead. The first two must be kept in step with the code that uses the key.
    struct Case {
        const char *key;
        const char *builtIn;
        const char *reworded;
    };
    const Case cases[] = {
        {"action.reveal_finder", "Reveal in Finder", "Show in File Manager"},
        {"onboarding.menu_bar_title", "Find us in the menu bar", "Find us in the tray"},
        {"panel.view_simple_help", "Show a compact clipboard list (\u2318M)", "Show a compact clipboard list (Ctrl+M)"},
        {"history.access.require_description",
         "Use Touch ID or your macOS password each time the window opens, including Settings. Access lasts until "
         "the window closes.",
         "Use your login password each time the window opens, including Settings. Access lasts until the window "
         "closes."},
        {"settings.privacy.builtin_notice",
         "Nimbra Vanto never captures from known password managers such as 1Password, Bitwarden and Apple Keychain.",
         "Nimbra Vanto never captures from known password managers such as 1Password, Bitwarden and KeePassXC."},
        {"settings.appearance.subtitle", "Customize how Nimbra Vanto looks and feels on your Mac.",
         "Customize how Nimbra Vanto looks and feels on your desktop."},
    };
    // An empty table makes every lookup fall back to the caller's default. The braces matter: with
    // QHash<QString, QString>() this line would declare a function.
    const LocalizationManager bare(QHash<QString, QString>{});
    const LocalizationManager shipped(shippedTable());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(bare.localized(QString::fromUtf8(c.key), QString::fromUtf8(c.builtIn)), QString::fromUtf8(c.builtIn));
        EXPECT_EQ(shipped.localized(QString::fromUtf8(c.key), QString::fromUtf8(c.builtIn)),
                  QString::fromUtf8(c.reworded));
        // L10n is given no manager, so it has to arrive at the shipped wording by itself.
        EXPECT_EQ(L10n(QString::fromUtf8(c.key), QString::fromUtf8(c.builtIn)), QString::fromUtf8(c.reworded));
    }
    // The label is passed without its prefix. The sign in the hint is U+2212 and not the ASCII
    // hyphen, in the default as well as in the table.
    EXPECT_EQ(TextEditorLocalization::text(QStringLiteral("zoom_out"), bare), QString::fromUtf8("Zoom Out (\u2318\u2212)"));
    EXPECT_EQ(TextEditorLocalization::text(QStringLiteral("zoom_out"), shipped),
              QString::fromUtf8("Zoom Out (Ctrl+\u2212)"));
}

// The editors' labels name their keys as the hint function writes them, and none of them names
// the other desktop's keys.
TEST(TextTableTest, EditorLabelsWriteTheirHintsAsMenusShowKeysHere)
{
    // Chooses which of the two localization classes a case asks, since labels such as "undo" occur
    // in both.
    enum Editor { image, text };
    struct Case {
        Editor editor;
        const char *label;
        const char *bare;
        QKeySequence keys;
    };
    const Case cases[] = {
        {image, "undo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {image, "redo", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {text, "undo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {text, "redo", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {text, "zoom_out", "Zoom Out", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {text, "zoom_in", "Zoom In", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {text, "reset_zoom", "Reset Text Zoom", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {text, "find", "Find and Replace", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {text, "previous_match", "Previous Match", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
        {text, "next_match", "Next Match", QKeySequence(Qt::CTRL | Qt::Key_G)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString shown = c.editor == image ? ImageEditorLocalization::text(QString::fromUtf8(c.label))
                                                : TextEditorLocalization::text(QString::fromUtf8(c.label));
        // The expected text is computed from the key sequence, so a new way of writing hints needs
        // no change here, while a label that names the wrong keys fails.
        EXPECT_EQ(shown, ShortcutHint::withHint(QString::fromUtf8(c.bare), c.keys));
    }
    // Goes through whole tables, so labels that have no case above are checked for the other
    // desktop's words too.
    for (const QString &label : ImageEditorLocalization::english().keys())
        EXPECT_TRUE(test::otherDesktopWord(ImageEditorLocalization::text(label)).isEmpty()) << label.toStdString();
    for (const QString &label : TextEditorLocalization::english().keys())
        EXPECT_TRUE(test::otherDesktopWord(TextEditorLocalization::text(label)).isEmpty()) << label.toStdString();
}

TEST(SourceLiteralsTest, ReadsLiteralsAsTheCompilerDoes)
{
    const QByteArray source = R"src(
// "in a comment"
/* "in a block" */ const char c = '"'; int n = 1'000;
auto a = L10n(QStringLiteral("some.key"), QStringLiteral("Undo (\u2318Z)"));
auto b = text("other.key", "first half, "
                          "second half");
auto r = R"x(raw "quoted")x"; auto u = u"\u2325";
)src";
    const QList<test::SourceLiteral> literals = test::sourceLiterals(source);
    QStringList texts;
    for (const test::SourceLiteral &literal : literals)
        texts.append(literal.text);
    EXPECT_EQ(texts, QStringList({QStringLiteral("some.key"), QString::fromUtf8("Undo (\u2318Z)"),
                                  QStringLiteral("other.key"), QStringLiteral("first half, second half"),
                                  QStringLiteral("raw \"quoted\""), QString::fromUtf8("\u2325")}));
    // Stops here on a wrong count, because the at() calls below need these indexes to exist.
    ASSERT_EQ(literals.size(), 6);
    EXPECT_EQ(literals.at(1).line, 4);
    EXPECT_TRUE(test::followsAsNextArgument(literals.at(1)));
    EXPECT_TRUE(test::followsAsNextArgument(literals.at(3)));
    // The gap before "other.key" holds the end of one statement and the start of the next, so the
    // literal before it is not its key.
    EXPECT_FALSE(test::followsAsNextArgument(literals.at(2)));
}
