/*
 * Checks the user message of each export outcome and what makes two outcomes, or two notices
 * carrying them, equal. Counts go into the message as plain digits, so 12345 gets no thousands
 * separator.
 */
#include "app/Models/FileExportNotice.h"
#include "app/Models/FileExportResult.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(FileExportResult, MessagesByCase)
{
    const struct {
        FileExportResult result;
        QString message;
    } cases[] = {
        {FileExportResult::complete(1), "Copied 1 files"},
        {FileExportResult::complete(12345), "Copied 12345 files"},
        {FileExportResult::partial(2, 5), "Copied 2 of 5 files"},
        {FileExportResult::unavailable(),
         "These files are missing or cannot be accessed. The clipboard was kept unchanged."},
        {FileExportResult::invalidReferences(),
         "The saved file references cannot be read. The clipboard was kept unchanged."},
        {FileExportResult::writeFailed(), "The files could not be copied to the clipboard. Try again."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result.message(), c.message);
}

TEST(FileExportResult, EqualityNeedsTheSameCaseAndPayload)
{
    // Both stand for three copied files, but the case itself takes part in the comparison, so
    // equal numbers are not enough.
    EXPECT_NE(FileExportResult::complete(3), FileExportResult::partial(3, 3));
    // The total counts as well as the number copied: 2 of 5 is not 2 of 4.
    EXPECT_NE(FileExportResult::partial(2, 5), FileExportResult::partial(2, 4));
    EXPECT_EQ(FileExportResult::partial(2, 5), FileExportResult::partial(2, 5));
    EXPECT_NE(FileExportResult::unavailable(), FileExportResult::invalidReferences());

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    EXPECT_EQ((FileExportNotice{first, FileExportResult::writeFailed()}),
              (FileExportNotice{first, FileExportResult::writeFailed()}));
    // The id is part of a notice's identity: the same failure under another id is a different
    // notice.
    EXPECT_NE((FileExportNotice{first, FileExportResult::writeFailed()}),
              (FileExportNotice{second, FileExportResult::writeFailed()}));
}
