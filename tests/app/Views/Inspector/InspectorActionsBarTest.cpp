#include "app/Views/Inspector/InspectorActionsBar.h"

#include "app/Models/FileExportResult.h"
#include "app/Views/DesignTokens.h"
#include "tests/app/Views/Inspector/InspectorTestSupport.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vanto;
using namespace vanto::test;

namespace {

struct BarWorld {
    BarWorld()
    {
        text = world.capture(Payload::Text{QStringLiteral("text")});
        other = world.capture(Payload::Text{QStringLiteral("other")});
    }
    InspectorActionsBar *makeBar(const ClipboardItem &item, bool unlocked = false)
    {
        InspectorActionsBar::Actions actions;
        actions.onCopy = [this](std::function<void(bool)> completion) {
            if (synchronous)
                completion(*synchronous);
            else
                pending.push_back(std::move(completion));
        };
        bar = new InspectorActionsBar(item, unlocked, actions, *world.h.manager, *world.h.settings);
        world.show(bar);
        return bar;
    }
    bool hasFeedback() const { return bar->copyFeedback().has_value(); }
    // Lets whatever the completions queued on the main queue run.
    void settle() { world.h.settle(); }

    InspectorWorld world;
    ClipboardItem text = world.capture(Payload::Text{QStringLiteral("placeholder")});
    ClipboardItem other = text;
    std::deque<std::function<void(bool)>> pending;
    std::optional<bool> synchronous;
    InspectorActionsBar *bar = nullptr;
};

} // namespace

// Only the latest copy of the item shown can confirm itself, and only once it succeeded; even a
// copy that completes at once confirms on a later turn of the main loop.
TEST(InspectorActionsBarTest, OnlyTheLatestSuccessfulCopyOfTheShownItemConfirms)
{
    BarWorld w;
    w.makeBar(w.text);

    // Two quick clicks: the first completion finds another token.
    w.bar->copyButton()->click();
    w.bar->copyButton()->click();
    w.pending.front()(true);
    w.pending.pop_front();
    w.settle();
    EXPECT_FALSE(w.hasFeedback());
    EXPECT_TRUE(w.bar->copyRequestID());
    w.pending.front()(true);
    w.pending.pop_front();
    w.settle();
    ASSERT_TRUE(w.hasFeedback());
    EXPECT_EQ(w.bar->copyFeedback()->content.message, QStringLiteral("Copied"));
    EXPECT_EQ(w.bar->copyFeedback()->content.systemImage, SymbolName("checkmark"));
    EXPECT_EQ(w.bar->copyFeedback()->duration, 1.2);
    EXPECT_FALSE(w.bar->copyRequestID());

    // Another item while a copy is pending: no confirmation, and the old one is gone.
    w.bar->copyButton()->click();
    w.bar->setItem(w.other, false);
    EXPECT_FALSE(w.hasFeedback());
    w.pending.front()(true);
    w.pending.pop_front();
    w.settle();
    EXPECT_FALSE(w.hasFeedback());

    // A failed copy shows nothing and ends the request.
    w.bar->copyButton()->click();
    w.pending.front()(false);
    w.pending.pop_front();
    w.settle();
    EXPECT_FALSE(w.hasFeedback());
    EXPECT_FALSE(w.bar->copyRequestID());

    // A synchronous completion is shown only after the main loop turned.
    w.synchronous = true;
    w.bar->copyButton()->click();
    EXPECT_FALSE(w.hasFeedback());
    ASSERT_TRUE(waitUntil([&] { return w.hasFeedback(); }));
}

// A file item's confirmation is the message of its own file-copy notice.
TEST(InspectorActionsBarTest, AFileItemConfirmsWithItsFileCopyNotice)
{
    BarWorld w;
    const ClipboardItem file =
        w.world.capture(Payload::File{QStringLiteral("/tmp/a\n/tmp/b"), QStringLiteral("a"), 2});
    w.synchronous = true;
    w.makeBar(file);
    w.world.h.coordinator().reportFileExport(w.other, FileExportResult::partial(1, 3));
    w.bar->copyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return w.hasFeedback(); }));
    EXPECT_EQ(w.bar->copyFeedback()->content.message, QStringLiteral("Copied"));

    w.world.h.coordinator().reportFileExport(file, FileExportResult::partial(1, 2));
    w.bar->copyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return w.bar->copyFeedback()->content.message != QStringLiteral("Copied"); }));
    EXPECT_EQ(w.bar->copyFeedback()->content.message, FileExportResult::partial(1, 2).message());
}

// Show in File Manager: an item that is not a file item, not hidden and knows its files.
TEST(InspectorActionsBarTest, RevealInFinderIsOfferedForAVisibleImageFromAFile)
{
    BarWorld w;
    const ClipboardItem fromFile =
        w.world.capture(Payload::Image{encodedImage("PNG"), QStringLiteral("/tmp/picture.png")});
    const ClipboardItem cases[] = {
        w.text,
        w.world.capture(Payload::Link{QStringLiteral("https://example.org"), QStringLiteral("example.org")}),
        w.world.capture(Payload::Color{QStringLiteral("#123456")}),
        w.world.capture(Payload::File{QStringLiteral("/tmp/a.txt"), QStringLiteral("a.txt"), 1}),
        w.world.capture(Payload::Image{encodedImage("PNG", QSize(3, 3)), std::nullopt}),
        fromFile,
        w.world.hide(fromFile),
    };
    const bool offered[] = {false, false, false, false, false, true, false};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(InspectorActionsBar::offersReveal(cases[i]), offered[i]);
        w.makeBar(cases[i]);
        EXPECT_EQ(w.bar->revealButton()->isVisibleTo(w.bar), offered[i]);
    }
}

// The padlock: closed for a visible item, closed in the security colour for a locked hidden
// one, open and green only when the inspector and the session both hold it unlocked.
TEST(InspectorActionsBarTest, ThePadlockShowsThreeStates)
{
    BarWorld w;
    const ClipboardItem hidden = w.world.hide(w.text);
    w.world.h.manager->hiddenItemSecurityManager().markItemUnlockedInSession(hidden.id(), QStringLiteral("text"));
    const bool dark = w.world.h.settings->isEffectiveDark();
    struct Case {
        ClipboardItem item;
        bool unlocked;
        bool closed;
        QColor colour;
        QString tooltip;
    };
    const Case cases[] = {
        {w.other, false, true, DesignTokens::hudPrimaryText().resolved(dark), QStringLiteral("Hide Item (Alt+H)")},
        {hidden, false, true, DesignTokens::hudSecurity().resolved(dark), QStringLiteral("Unhide Item (Alt+U)")},
        {hidden, true, false, QColor(52, 199, 89), QStringLiteral("Unhide Item (Alt+U)")},
    };
    for (const Case &c : cases) {
        w.makeBar(c.item, c.unlocked);
        EXPECT_EQ(w.bar->hideButton()->padlockClosed(), c.closed);
        EXPECT_EQ(w.bar->hideButton()->symbolColor(), c.colour);
        EXPECT_EQ(InspectorActionsBar::tooltipText(w.bar->hideButton()), c.tooltip);
    }
    // The pin follows the item's pin, with its shortcut; Delete and Reveal carry none.
    ClipboardItem pinned = w.other;
    pinned.setIsPinned(true);
    w.makeBar(pinned);
    EXPECT_EQ(InspectorActionsBar::tooltipText(w.bar->pinButton()), QStringLiteral("Unpin Item (Alt+P)"));
    EXPECT_EQ(w.bar->pinButton()->symbolName(), SymbolName("pin.fill"));
    EXPECT_EQ(InspectorActionsBar::tooltipText(w.bar->deleteButton()), QStringLiteral("Delete Item"));
    EXPECT_EQ(InspectorActionsBar::tooltipText(w.bar->revealButton()), QStringLiteral("Show in File Manager"));
    EXPECT_EQ(InspectorActionsBar::tooltipText(w.bar->pasteButton()),
              QStringLiteral("Paste selected item into active application (↩)"));
}

// Sizes follow the text size: title and icon, padlock, height and icon-button width.
TEST(InspectorActionsBarTest, SizesFollowTheTextSize)
{
    struct Case {
        QString scale;
        double offset;
        double s;
        double l;
        int h;
        int w;
    };
    const Case cases[] = {
        {QStringLiteral("Small"), -1, 12, 14, 36, 30},
        {QStringLiteral("Normal"), 0, 13, 15, 36, 30},
        {QStringLiteral("Large"), 2, 15, 17, 40, 32},
        {QStringLiteral("Huge"), 4, 15, 17, 44, 32},
    };
    BarWorld w;
    w.makeBar(w.text);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale.toStdString());
        w.world.h.settings->setFontSizeScale(c.scale);
        ASSERT_EQ(w.world.h.settings->fontScaleOffset(), c.offset);
        EXPECT_EQ(w.bar->copyButton()->symbolSize(), c.s);
        EXPECT_EQ(w.bar->hideButton()->symbolSize(), c.l);
        for (InspectorActionButton *button :
             {w.bar->pasteButton(), w.bar->copyButton(), w.bar->pinButton(), w.bar->deleteButton()})
            EXPECT_EQ(button->height(), c.h);
        EXPECT_EQ(w.bar->pinButton()->width(), c.w);
        EXPECT_EQ(w.bar->deleteButton()->width(), c.w);
    }
}
