/*
 * Checks the title and subtitle a list row shows for a clipboard item, against a table of items
 * and lock states. A case is a ListItem recipe plus the expected strings; the fixture makes a
 * ClipboardItem from it, marks its id unlocked in a session when the case says so, and asks
 * RowSubtitleHelper for both texts. The unlock lives in the session and not in the item, so a
 * separate test can take one hidden image through unlocking, locking and a session reset and see
 * its texts change.
 */
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Views/Row/RowSubtitleHelper.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/app/Views/ListTestItems.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

using test::ListItem;
using Type = ClipboardItemType;

// One row of the table. `name` becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores; `unlocked` has the fixture unlock the item's id first.
struct TextsCase {
    const char *name;
    ListItem item;
    bool unlocked;
    QString title;
    QString subtitle;
};

class RowSubtitleHelperTest : public testing::TestWithParam<TextsCase> {
protected:
    // GoogleTest builds a new fixture for each case, so an unlock in one case cannot carry over to
    // the next.
    HiddenItemSecurityManager session{std::make_shared<FakeUserPresenceAuthenticator>()};
};

TEST_P(RowSubtitleHelperTest, TitleAndSubtitle)
{
    const TextsCase &c = GetParam();
    const ClipboardItem item = c.item.make();
    if (c.unlocked)
        session.markItemUnlockedInSession(item.id(), std::nullopt);
    EXPECT_EQ(RowSubtitleHelper::title(item, session), c.title);
    EXPECT_EQ(RowSubtitleHelper::subtitle(item, session), c.subtitle);
}

// Takes the item by value, so the shared constants below stay as they are. The notes are
// overwritten even by nullopt, which clears a note the item already had.
ListItem hidden(ListItem item, std::optional<QString> notes = std::nullopt)
{
    item.hidden = true;
    item.notes = std::move(notes);
    return item;
}

const ListItem text{};
// 1536 bytes is 1.5 × 1024, which gives the "1.5 KB" in the expected subtitle.
const ListItem image = ListItem::of(Type::image).with(&ListItem::imageID, "img").with(&ListItem::byteSize, 1536);
// The spaces around the address show that the title is trimmed.
const ListItem link = ListItem::of(Type::link, " https://example.org/a ").with(&ListItem::urlDomain, "example.org");
const ListItem file = ListItem::of(Type::file).with(&ListItem::filePath, "/tmp/report.pdf");
// Several paths share one string, separated by a newline; these two give the title "2 files
// (a.txt, b.png)".
const ListItem files = ListItem::of(Type::file).with(&ListItem::filePath, "/tmp/a.txt\n/tmp/b.png");
// Text and hex differ in case, so the expected title shows its source: "#FF0000" from colorHex, or
// "#ff0000" from the text when the hex is missing.
const ListItem color = ListItem::of(Type::color, "#ff0000").with(&ListItem::colorHex, "#FF0000");

// A missing link domain differs from an empty one: nullopt gives the subtitle "Web Link", while an
// empty string stays empty.
INSTANTIATE_TEST_SUITE_P(
    Items, RowSubtitleHelperTest,
    testing::Values(
        TextsCase{"text", text, false, "hello", "Text · 5 chars"},
        TextsCase{"one_character", text.with(&ListItem::text, std::optional<QString>("x")), false, "x",
                  "Text · 1 chars"},
        TextsCase{"image", image, false, "Image", "Image · 1.5 KB"},
        TextsCase{"link", link, false, "https://example.org/a", "example.org"},
        TextsCase{"link_empty_domain", link.with(&ListItem::urlDomain, std::optional<QString>("")), false,
                  "https://example.org/a", ""},
        TextsCase{"link_without_domain", link.with(&ListItem::urlDomain, std::optional<QString>()), false,
                  "https://example.org/a", "Web Link"},
        TextsCase{"file", file, false, "report.pdf", "PDF · 2 KB"},
        TextsCase{"files", files, false, "2 files (a.txt, b.png)", "2 files · 2 KB"},
        TextsCase{"color", color, false, "#FF0000", "Color · #FF0000"},
        TextsCase{"color_without_hex", color.with(&ListItem::colorHex, std::optional<QString>()), false, "#ff0000",
                  "Color · "},
        // Locked hidden items: the note or "Hidden Item", never content or size.
        TextsCase{"locked_text", hidden(text), false, "Hidden Item", "Hidden · Authentication required"},
        TextsCase{"locked_text_with_note", hidden(text, QStringLiteral("  bank pin \n")), false, "bank pin",
                  "Hidden · Authentication required"},
        TextsCase{"locked_note_of_spaces", hidden(text, QStringLiteral(" \n\t ")), false, "Hidden Item",
                  "Hidden · Authentication required"},
        TextsCase{"locked_image", hidden(image), false, "Hidden Item", "Hidden · Authentication required"},
        TextsCase{"locked_link", hidden(link), false, "Hidden Item", "Hidden · Authentication required"},
        TextsCase{"locked_file", hidden(file), false, "Hidden Item", "Hidden · Authentication required"},
        TextsCase{"locked_color", hidden(color), false, "Hidden Item", "Hidden · Authentication required"},
        // Unlocked: the ordinary title; images, links and files their subtitle, text and colour not.
        TextsCase{"unlocked_text", hidden(text, QStringLiteral("note")), true, "hello", "Unlocked · Session"},
        TextsCase{"unlocked_image", hidden(image), true, "Image", "Image · 1.5 KB"},
        TextsCase{"unlocked_link", hidden(link), true, "https://example.org/a", "example.org"},
        TextsCase{"unlocked_file", hidden(file), true, "report.pdf", "PDF · 2 KB"},
        TextsCase{"unlocked_color", hidden(color), true, "#FF0000", "Unlocked · Session"}),
    [](const testing::TestParamInfo<TextsCase> &info) { return info.param.name; });

TEST(RowSubtitleHelperSession, RelockingReturnsTheLockedForms)
{
    HiddenItemSecurityManager session{std::make_shared<FakeUserPresenceAuthenticator>()};
    ListItem hiddenImage = image;
    hiddenImage.hidden = true;
    const ClipboardItem item = hiddenImage.make();
    session.markItemUnlockedInSession(item.id(), std::nullopt);
    EXPECT_EQ(RowSubtitleHelper::subtitle(item, session), "Image · 1.5 KB");
    session.lockItemInSession(item.id());
    EXPECT_EQ(RowSubtitleHelper::subtitle(item, session), "Hidden · Authentication required");
    // Unlocked again so that the reset has an unlock to clear; otherwise the locked texts below
    // would still be due to lockItemInSession.
    session.markItemUnlockedInSession(item.id(), std::nullopt);
    session.resetSession();
    EXPECT_EQ(RowSubtitleHelper::title(item, session), "Hidden Item");
    EXPECT_EQ(RowSubtitleHelper::subtitle(item, session), "Hidden · Authentication required");
}

} // namespace
} // namespace vanto
