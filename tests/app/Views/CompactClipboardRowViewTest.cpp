/*
 * Checks what a clipboard history row shows and where, from plain calculations up to painted
 * pixels. The first tests call static functions for age text, paste digits and geometry, which
 * need no view. The fixture tests share one row view, whose context they change between calls to
 * present, comparing the returned values; hidden items also depend on the unlock session that the
 * view and the thumbnail cache share. One test paints through a list model into an image to find
 * drawing outside the row, and another tests the text cutting on its own.
 */
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/CompactClipboardRowView.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/Row/RowTextLine.h"
#include "app/Views/Row/RowThumbnailCache.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/app/Views/ListTestItems.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace vanto {
namespace {

using test::ListItem;

TEST(CompactClipboardRowViewTest, AgesCountWholeUnitsThenShowTheDate)
{
    // At 09:30 UTC this moment is still March 4 in zones ten or more hours behind UTC, so the
    // expected date can't be a fixed string.
    const QDateTime created(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC);
    struct Case {
        double seconds;
        QString age;
    };
    const double day = 86400;
    // The values sit on both sides of each change of unit. Fractions are dropped, not rounded:
    // 59.9 s stays "59s ago" and 6 days 23 hours stays "6d ago". A negative age, from a clock set
    // back, reads "now".
    for (const Case &c : {Case{-3, "now"}, Case{0, "now"}, Case{4.9, "now"}, Case{5, "5s ago"}, Case{12.7, "12s ago"},
                         Case{59.9, "59s ago"}, Case{60, "1m ago"}, Case{3599, "59m ago"}, Case{3600, "1h ago"},
                         Case{6 * day + 23 * 3600, "6d ago"}, Case{7 * day, "Mar 5"}, Case{400 * day, "Mar 5"}}) {
        SCOPED_TRACE(c.seconds);
        // Milliseconds keep the fraction of cases such as 4.9 s, which whole seconds would lose.
        const QDateTime now = created.addMSecs(qint64(c.seconds * 1000));
        const QDateTime local = created.toLocalTime();
        // "Mar 5" in the table only marks the date cases; the text compared is the local date, in
        // US English whatever the machine's locale.
        const QString expected = c.age == "Mar 5" ? QLocale(QLocale::English, QLocale::UnitedStates).toString(local, "MMM d")
                                                  : c.age;
        EXPECT_EQ(CompactClipboardRowView::ageText(created, now), expected);
    }
    EXPECT_EQ(CompactClipboardRowView::relativeTime(created, created.addSecs(90)), "1m");
}

TEST(CompactClipboardRowViewTest, BadgesAreThePasteDigitsOfTheFirstTenRows)
{
    // The tenth row, index 9, has the digit 0, as on the keyboard's number row.
    const QStringList digits{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ(CompactClipboardRowView::badgeText(index), digits[index]);
    EXPECT_EQ(CompactClipboardRowView::badgeText(10), std::nullopt);
    EXPECT_EQ(CompactClipboardRowView::badgeText(250), std::nullopt);
}

TEST(CompactClipboardRowViewTest, TheTrailingStripBelongsToTheActionsButton)
{
    // The row is inset by 10 on both sides and ends 10 above the bottom of its cell. Its right
    // edge is 350, so the actions strip starts at 350 - 32 = 318 and the mouse target takes the
    // 308 before it, without overlap.
    const QRectF row = CompactClipboardRowView::rowRect(QRect(0, 100, 360, 62), false, 0);
    EXPECT_EQ(row, QRectF(10, 100, 340, 52));
    EXPECT_EQ(CompactClipboardRowView::actionsArea(row), QRectF(318, 100, 32, 52));
    EXPECT_EQ(CompactClipboardRowView::mouseTargetRect(row), QRectF(10, 100, 308, 52));
    const QRectF button = CompactClipboardRowView::actionsButtonRect(row);
    EXPECT_EQ(button.size(), QSizeF(22, 22));
    EXPECT_TRUE(CompactClipboardRowView::actionsArea(row).contains(button));
    EXPECT_EQ(CompactClipboardRowView::rowRect(QRect(0, 0, 360, 60), true, 0), QRectF(8, 0, 344, 56));
    // With 2 as the last argument the height grows from 56 to 64, beyond the 60 of the rectangle
    // passed in.
    EXPECT_EQ(CompactClipboardRowView::rowRect(QRect(0, 0, 360, 60), true, 2).height(), 64);
}

class RowPresentationTest : public testing::Test {
protected:
    RowPresentationTest()
    {
        // A fixed clock makes ages repeatable; "30s ago" below holds as long as test items are by
        // default created 30 s before it.
        row.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0, 30), Qt::UTC); };
    }

    // Members are constructed in this order, and each of the later ones takes earlier ones as
    // arguments, so the order must stay.
    HiddenItemSecurityManager session{std::make_shared<FakeUserPresenceAuthenticator>()};
    InMemoryClipboardStore store{1 << 20};
    RowThumbnailCache thumbnails{store, session};
    CompactClipboardRowView row{session, thumbnails};
};

TEST_F(RowPresentationTest, AdvancedRowsShowBadgeSourceAndAge)
{
    row.context().isSimple = false;
    ListItem source;
    source.sourceName = QStringLiteral("Editor");
    source.pinned = true;
    const ClipboardItem item = source.make();
    const auto first = row.present(item, 9, false);
    EXPECT_EQ(first.badge, "0");
    EXPECT_EQ(first.sourceName, "Editor");
    EXPECT_EQ(first.age, "30s ago");
    EXPECT_TRUE(first.showsPin);
    EXPECT_EQ(row.present(item, 10, false).badge, std::nullopt);

    // The same view and item now give other values, so present must read the context on each call.
    // The pin is the one mark here that stays in simple rows.
    row.context().isSimple = true;
    const auto simple = row.present(item, 0, false);
    EXPECT_EQ(simple.badge, std::nullopt);
    EXPECT_EQ(simple.sourceName, std::nullopt);
    EXPECT_EQ(simple.age, std::nullopt);
    EXPECT_TRUE(simple.showsPin);
}

TEST_F(RowPresentationTest, ALockedHiddenRowShowsNoContentSizeSourceOrThumbnail)
{
    row.context().isSimple = false;
    ListItem secret = ListItem::of(ClipboardItemType::image).with(&ListItem::hidden, true).with(&ListItem::imageID, "img");
    secret.sourceName = QStringLiteral("Vault");
    const ClipboardItem item = secret.make();

    const auto locked = row.present(item, 0, false);
    EXPECT_EQ(locked.lockClosed, true);
    EXPECT_EQ(locked.title, "Hidden Item");
    EXPECT_EQ(locked.subtitle, "Hidden · Authentication required");
    EXPECT_EQ(locked.sourceName, std::nullopt);
    EXPECT_EQ(locked.thumbnail.kind, RowThumbnailView::Kind::lockedTile);
    EXPECT_FALSE(locked.thumbnail.showsUnlockedBadge);

    session.markItemUnlockedInSession(item.id(), std::nullopt);
    const auto unlocked = row.present(item, 0, true);
    EXPECT_EQ(unlocked.lockClosed, false);
    EXPECT_EQ(unlocked.subtitle, "Image · 2 KB");
    EXPECT_EQ(unlocked.sourceName, "Vault");
    EXPECT_EQ(unlocked.thumbnail.kind, RowThumbnailView::Kind::image);
    EXPECT_TRUE(unlocked.thumbnail.showsUnlockedBadge);

    session.resetSession();
    // Comparing the whole presentation shows that nothing from the unlocked state, such as the
    // loaded thumbnail, stays after the reset.
    EXPECT_EQ(row.present(item, 0, false), locked);
}

TEST_F(RowPresentationTest, ANoteTakesTheTitlesPlaceUnlessItIsBlank)
{
    ListItem noted;
    noted.notes = QStringLiteral("  for the report \n");
    EXPECT_TRUE(row.present(noted.make(), 0, false).titleIsNote);
    EXPECT_EQ(row.present(noted.make(), 0, false).title, "for the report");
    noted.notes = QStringLiteral(" \n ");
    EXPECT_FALSE(row.present(noted.make(), 0, false).titleIsNote);
    EXPECT_EQ(row.present(noted.make(), 0, false).title, "hello");
    // Hiding the item doesn't hide its note: the locked row shows "pin" where it would otherwise
    // say "Hidden Item".
    noted.hidden = true;
    noted.notes = QStringLiteral("pin");
    const auto hiddenWithNote = row.present(noted.make(), 0, false);
    EXPECT_EQ(hiddenWithNote.lockClosed, true);
    EXPECT_TRUE(hiddenWithNote.titleIsNote);
    EXPECT_EQ(hiddenWithNote.title, "pin");
}

TEST_F(RowPresentationTest, WhateverATextHoldsItsRowKeepsAShortLineInsideItsBounds)
{
    row.context().isSimple = false;
    row.context().rowCount = 1;
    // 400,000 marks on one letter, and a line of two megabytes, as the text and as the source's name.
    for (const QString &text : {QString("a") + QString(400000, QChar(0x0301)), QString(2000000, u'w')}) {
        ListItem entry = ListItem::of(ClipboardItemType::text, text);
        entry.sourceName = text;
        const ClipboardItem item = entry.make();
        // The one unit above the limit is for the ellipsis.
        EXPECT_LE(row.present(item, 0, false).title.size(), RowTextLine::maximumUnits + 1);

        HistoryListModel model(session);
        model.setItems({item});
        // The image is three rows high and the row gets the middle 60 pixels, so the bands above
        // and below catch drawing that spills over.
        QImage image(360, 180, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter must be gone before the pixels are read, hence the inner scope.
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 60, 360, 60);
            row.paint(&painter, option, model.index(0));
        }
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The image started fully transparent, so any alpha above zero was painted by the
                // row.
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                (y >= 60 && y < 120 ? inside : outside) += 1;
            }
        }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0) << text.left(2).toStdString();
    }
}

TEST(RowTextLineTest, KeepsTheFirstLineCutToWhatARowShows)
{
    const QString ellipsis(QChar(0x2026));
    const QString accent(QChar(0x0301));
    const QString pair = QString::fromUtf8("\U0001F600");
    struct Case {
        QString text;
        QString shown;
    };
    // Newlines after 300 letters add no ellipsis, since only a cut within the first line gets one.
    // In the last case "b" puts each two-unit pair at an odd offset, where a cut at an even limit
    // would split it; whole pairs must remain.
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"first\nsecond", "first"},
        {"e" + accent + accent, "e" + accent + accent},
        {"a" + QString(400000, QChar(0x0301)), "a" + QString(RowTextLine::maximumMarksPerCharacter, QChar(0x0301)) + ellipsis},
        {QString(1000000, u'x'), QString(RowTextLine::maximumUnits, u'x') + ellipsis},
        {QString(300, u'x') + QString(1000, u'\n'), QString(300, u'x')},
        {"b" + pair.repeated(1000), "b" + pair.repeated(RowTextLine::maximumUnits / 2) + ellipsis},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowTextLine::bounded(c.text), c.shown) << c.text.left(10).toStdString();
}

TEST_F(RowPresentationTest, TheActionsButtonShowsOnHoveredAndSelectedRows)
{
    const ClipboardItem item = ListItem{}.make();
    EXPECT_FALSE(row.present(item, 3, false).showsActionsButton);
    row.context().hoveredRow = 3;
    EXPECT_TRUE(row.present(item, 3, false).showsActionsButton);
    // -1 matches no row, so the next check depends on the selection alone.
    row.context().hoveredRow = -1;
    row.context().selectedRow = 3;
    EXPECT_TRUE(row.present(item, 3, false).showsActionsButton);
    EXPECT_FALSE(row.present(item, 4, false).showsActionsButton);
}

} // namespace
} // namespace vanto
