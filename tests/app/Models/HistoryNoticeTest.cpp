/*
 * Pins the full wording of the four history notices, so a change to a default text or its table
 * entry has to be repeated here.
 */
#include "app/Models/HistoryNotice.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vanto;

TEST(HistoryNotice, MessagesByCase)
{
    EXPECT_EQ(message(HistoryNotice::capacity),
              "History memory limit reached. No items can be removed automatically because they are pinned or "
              "hidden. Delete items or increase the memory limit to resume capture.");
    EXPECT_EQ(message(HistoryNotice::itemTooLarge),
              "This item is too large for the history memory limit. It was not saved. Your existing history is "
              "unchanged.");
    EXPECT_EQ(message(HistoryNotice::notesTooLarge),
              "The note exceeds the history memory limit. The previous note has been kept.");
    EXPECT_EQ(message(HistoryNotice::copiedResultNotSaved),
              "Copied to clipboard, but the result could not be added to history. Your existing items have been "
              "kept. Check the history memory limit and try again.");
    // A set drops duplicates, so a size of 4 holds only while the four notices have distinct
    // values. It also needs HistoryNotice to be hashable.
    const QSet<HistoryNotice> all{HistoryNotice::capacity, HistoryNotice::itemTooLarge, HistoryNotice::notesTooLarge,
                                  HistoryNotice::copiedResultNotSaved};
    EXPECT_EQ(all.size(), 4);
}
