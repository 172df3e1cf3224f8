/*
 * Checks the question asked before a deletion: its wording for pinned and hidden items, what its
 * buttons and the Escape key report, and its width. AlertWorld stands in for the caller. It holds
 * the pending item, hands the alert a function to look it up, and records the deletions and
 * dismissals that come back, so a test presents a box, answers it and reads the records.
 */
#include "app/Views/Modals/DeleteConfirmationAlert.h"

#include "tests/app/Views/ViewTestSupport.h"
#include "tests/support/Wait.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

TEST(DeleteConfirmationAlertTest, TitleAndMessageFollowPinAndHiddenState)
{
    struct Case {
        ItemTraits traits;
        const char *title;
        const char *message;
    };
    // A hidden item must not reveal its content: "secret" becomes “Hidden Item”, or the note if
    // there is one. The last case also shows that the note is trimmed, from "  bank pin \n" to
    // “bank pin”.
    const Case cases[] = {
        {ItemTraits().withText(QStringLiteral("hello")), "Delete Item?",
         "Are you sure you want to permanently delete “hello”? This action cannot be undone."},
        {ItemTraits().withText(QStringLiteral("hello")).isPinned(), "Delete Pinned Item?",
         "“hello” is pinned. Are you sure you want to permanently delete it?"},
        {ItemTraits().withText(QStringLiteral("secret")).isHidden(), "Delete Locked Item?",
         "“Hidden Item” is hidden. Are you sure you want to permanently delete it?"},
        {ItemTraits().withText(QStringLiteral("secret")).isPinned().isHidden().withNotes(QStringLiteral("  bank pin \n")),
         "Delete Pinned & Locked Item?",
         "“bank pin” is pinned and hidden. Are you sure you want to permanently delete it?"},
    };
    for (const Case &c : cases) {
        const ClipboardItem item = makeItem(c.traits);
        EXPECT_EQ(DeleteConfirmationAlert::dialogTitle(item), QString::fromUtf8(c.title));
        EXPECT_EQ(DeleteConfirmationAlert::dialogMessage(item), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(DeleteConfirmationAlert::dialogTitle(std::nullopt), QStringLiteral("Delete Item?"));
}

namespace {

struct AlertWorld {
    AlertWorld()
    {
        window.resize(300, 200);
        window.show();
    }
    // The alert gets a function rather than the item, so a test can change pending while the box
    // is up and the answer acts on the new state.
    QMessageBox *present(std::optional<ClipboardItem> item)
    {
        pending = std::move(item);
        return DeleteConfirmationAlert::present(
            &window, [this] { return pending; }, [this](const ClipboardItem &i) { deleted.append(i.id()); },
            [this] { ++dismissed; });
    }
    QWidget window;
    std::optional<ClipboardItem> pending;
    QList<QUuid> deleted;
    int dismissed = 0;
};

} // namespace

TEST(DeleteConfirmationAlertTest, DeleteDeletesThePendingItemAndCancelNeverDoes)
{
    AlertWorld world;
    const ClipboardItem item = makeItem(ItemTraits().isPinned());

    QMessageBox *box = world.present(item);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Delete Pinned Item?"));
    buttonTitled(box, QStringLiteral("Delete"))->click();
    EXPECT_EQ(world.deleted, QList<QUuid>{item.id()});
    // Deleting counts as a dismissal too: each answer to a box adds exactly one, whichever way it
    // was given.
    EXPECT_EQ(world.dismissed, 1);

    box = world.present(item);
    buttonTitled(box, QStringLiteral("Cancel"))->click();
    // The list still holds the entry from the first box, so a size of 1 means that Cancel added
    // nothing.
    EXPECT_EQ(world.deleted.size(), 1);
    EXPECT_EQ(world.dismissed, 2);

    box = world.present(item);
    // Escape takes the same road as Cancel: no deletion, one more dismissal.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(world.deleted.size(), 1);
    EXPECT_EQ(world.dismissed, 3);
}

TEST(DeleteConfirmationAlertTest, WithoutAPendingItemDeleteOnlyDismisses)
{
    AlertWorld world;
    QMessageBox *box = world.present(std::nullopt);
    EXPECT_EQ(box->text(), QStringLiteral("Delete Item?"));
    EXPECT_TRUE(box->informativeText().isEmpty());
    buttonTitled(box, QStringLiteral("Delete"))->click();
    EXPECT_TRUE(world.deleted.isEmpty());
    EXPECT_EQ(world.dismissed, 1);

    // The item went away while the question was up.
    box = world.present(makeItem());
    // Emptied after the box was built for a real item, so the Delete button has to look the item
    // up again when clicked and finds none.
    world.pending.reset();
    buttonTitled(box, QStringLiteral("Delete"))->click();
    EXPECT_TRUE(world.deleted.isEmpty());
    EXPECT_EQ(world.dismissed, 2);
}

// The window manager writes the title with the application's name beside its buttons: the
// question is wide enough for all of it, bold, with room for three buttons besides.
TEST(DeleteConfirmationAlertTest, TheQuestionIsWideEnoughForItsWholeTitle)
{
    // The display name belongs to the whole application, so the old one is kept and put back after
    // the loop.
    const QString previousName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nimbra Vanto"));
    AlertWorld world;
    for (const ItemTraits &traits : {ItemTraits().isPinned(), ItemTraits().isPinned().isHidden(), ItemTraits()}) {
        QMessageBox *box = world.present(makeItem(traits));
        SCOPED_TRACE(box->windowTitle().toStdString());
        // The width is measured once the box is on screen and has been given a size.
        ASSERT_TRUE(test::waitUntil([box] { return box->isVisible() && box->width() > 0; }));
        QFont bold = box->font();
        bold.setBold(true);
        const QString shown = box->windowTitle() + QString::fromUtf8(" \u2014 Nimbra Vanto");
        // The bold title with the application's name must fit, plus 3 * 32 = 96 pixels for the
        // buttons.
        EXPECT_GE(box->width(), QFontMetricsF(bold).horizontalAdvance(shown) + 3 * 32);
        box->reject();
    }
    QGuiApplication::setApplicationDisplayName(previousName);
}
