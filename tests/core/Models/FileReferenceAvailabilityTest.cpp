/*
 * Checks how a list of file URLs is split into available and unavailable ones, first with a
 * predicate given by the test and then with the built-in check on real files. The split happens in
 * the constructor, and both halves keep the order of the input.
 */
#include "core/Models/FileReferenceAvailability.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vanto;

// GoogleTest finds this overload through the argument's namespace and prints readable URLs when a
// comparison fails.
static void PrintTo(const QUrl &url, std::ostream *os)
{
    *os << url.toString().toStdString();
}

TEST(FileReferenceAvailability, PartitionsInInputOrderCallingThePredicateOncePerUrl)
{
    const QList<QUrl> input{QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b"), QUrl::fromLocalFile("/c"),
                            QUrl::fromLocalFile("/d")};
    QList<QUrl> asked;
    const FileReferenceAvailability split(input, [&](const QUrl &url) {
        asked.append(url);
        return url.path() == "/a" || url.path() == "/c";
    });
    // One comparison covers both promises: a repeated call would lengthen the list and another
    // order would change it.
    EXPECT_EQ(asked, input);
    EXPECT_EQ(split.available(), (QList<QUrl>{input[0], input[2]}));
    EXPECT_EQ(split.unavailable(), (QList<QUrl>{input[1], input[3]}));

    int calls = 0;
    // The predicate would accept anything, so empty results show that it had nothing to judge.
    const FileReferenceAvailability empty({}, [&](const QUrl &) { return ++calls > 0; });
    EXPECT_TRUE(empty.available().isEmpty());
    EXPECT_TRUE(empty.unavailable().isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(FileReferenceAvailability, DefaultTestNeedsAnExistingReadableFileOrFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString readable = dir.filePath("readable.txt");
    const QString unreadable = dir.filePath("unreadable.txt");
    for (const QString &path : {readable, unreadable}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Leaves only the owner's write bit, so the file exists but cannot be opened for reading.
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFile::WriteOwner));
    // The first path was never created; the last is the folder itself, which counts as available
    // too.
    const QList<QUrl> input{QUrl::fromLocalFile(dir.filePath("deleted.txt")), QUrl::fromLocalFile(readable),
                            QUrl::fromLocalFile(unreadable), QUrl::fromLocalFile(dir.path())};
    const FileReferenceAvailability split(input);
    if (::geteuid() == 0) {
        // Root may read every file, so only the deleted one is unavailable.
        EXPECT_EQ(split.available(), (QList<QUrl>{input[1], input[2], input[3]}));
        EXPECT_EQ(split.unavailable(), (QList<QUrl>{input[0]}));
        return;
    }
    EXPECT_EQ(split.available(), (QList<QUrl>{input[1], input[3]}));
    EXPECT_EQ(split.unavailable(), (QList<QUrl>{input[0], input[2]}));
}
