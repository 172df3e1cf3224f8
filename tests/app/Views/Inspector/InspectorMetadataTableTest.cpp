/*
 * Checks the inspector's metadata rows at two levels. The first two tests call the class-level
 * functions rows() and formattedDate() directly and compare plain data, so no table is built. The
 * last test shows a real table, changes the text size in the settings it was given, and reads the
 * fonts and the cut text back from its label and value views. An InspectorWorld supplies the
 * captured items and settings.
 */
#include "app/Views/Inspector/InspectorMetadataTable.h"

#include "app/Models/MemorySizeFormatter.h"
#include "tests/app/Views/Inspector/InspectorTestSupport.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

// Keeps only the labels, in row order, so a comparison catches a missing, extra or misplaced row
// without depending on its value.
QStringList labels(const QList<InspectorMetadataTable::Row> &rows)
{
    QStringList names;
    for (const InspectorMetadataTable::Row &row : rows)
        names << row.label;
    return names;
}

} // namespace

// A locked hidden item shows its status, date and protection only; otherwise the optional rows
// follow what the item knows.
TEST(InspectorMetadataTableTest, TheRowsFollowTheLockAndWhatTheItemKnows)
{
    InspectorWorld world;
    // The link is read back by its id, and the dereference relies on the store finding it.
    const ClipboardItem link = *world.h.store->item(
        world.capture(Payload::Link{QStringLiteral("https://example.org/a"), QStringLiteral("example.org")}).id());
    ClipboardItem withSource = link;
    withSource.setSourceAppName(QStringLiteral("Browser"));
    // A source name that is set but empty must give no Source App row; only Domain is added to the
    // base rows.
    ClipboardItem emptySource = link;
    emptySource.setSourceAppName(QString());
    const ClipboardItem text = world.capture(Payload::Text{QStringLiteral("plain")});
    const ClipboardItem one = world.capture(Payload::File{QStringLiteral("/tmp/report.pdf"), QStringLiteral("report.pdf"), 1});
    const ClipboardItem three =
        world.capture(Payload::File{QStringLiteral("/tmp/a\n/tmp/b\n/tmp/c"), QStringLiteral("a"), 3});
    const ClipboardItem image = world.capture(Payload::Image{encodedImage("PNG"), QStringLiteral("/tmp/shot.png")});
    // The flag is set on a copy, so text stays visible for the base-row check further down.
    ClipboardItem hidden = text;
    hidden.setIsHidden(true);

    // The expected date comes from the same formatter, so this test does not depend on the time of
    // capture; the next test fixes the wording.
    const QString date = InspectorMetadataTable::formattedDate(text.createdAt());
    const QList<InspectorMetadataTable::Row> locked{
        {QStringLiteral("Status"), QStringLiteral("Hidden Item")},
        {QStringLiteral("Copied"), date},
        {QStringLiteral("Protection"), QStringLiteral("Login Password")},
    };
    EXPECT_EQ(InspectorMetadataTable::rows(hidden, std::nullopt), locked);
    // An empty revealed text is still a revealed text.
    const QList<InspectorMetadataTable::Row> revealed = InspectorMetadataTable::rows(hidden, QString());
    // The locked form also has three rows, so the count alone proves nothing; the Type and Size
    // checks tell the two apart. The assertion also keeps at() within range.
    ASSERT_EQ(revealed.size(), 3);
    EXPECT_EQ(revealed.at(0), (InspectorMetadataTable::Row{QStringLiteral("Type"), text.typeDisplayName()}));
    EXPECT_EQ(revealed.at(1),
              (InspectorMetadataTable::Row{QStringLiteral("Size"), MemorySizeFormatter::string(text.byteSize())}));

    const QStringList base{QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Copied")};
    EXPECT_EQ(labels(InspectorMetadataTable::rows(text, std::nullopt)), base);
    EXPECT_EQ(labels(InspectorMetadataTable::rows(withSource, std::nullopt)),
              (base + QStringList{QStringLiteral("Source App"), QStringLiteral("Domain")}));
    EXPECT_EQ(labels(InspectorMetadataTable::rows(emptySource, std::nullopt)), (base + QStringList{QStringLiteral("Domain")}));
    EXPECT_EQ(InspectorMetadataTable::rows(one, std::nullopt).last(),
              (InspectorMetadataTable::Row{QStringLiteral("File Name"), QStringLiteral("report.pdf")}));
    // One file is listed by name, several by their count: three paths give "3".
    EXPECT_EQ(InspectorMetadataTable::rows(three, std::nullopt).last(),
              (InspectorMetadataTable::Row{QStringLiteral("Files"), QStringLiteral("3")}));
    // Only the last part of the path is shown, so /tmp/shot.png becomes shot.png.
    EXPECT_EQ(InspectorMetadataTable::rows(image, std::nullopt).last(),
              (InspectorMetadataTable::Row{QStringLiteral("File Name"), QStringLiteral("shot.png")}));
}

// The date is written the United States way, whatever the locale: medium date, short time.
TEST(InspectorMetadataTableTest, TheDateIsPinnedToUnitedStatesEnglish)
{
    // The default locale is shared by the whole process, so it is saved here and restored at the
    // end. The checks between are EXPECTs, which do not return early and skip the restore.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(15, 4), Qt::LocalTime);
    const QDateTime morning(QDate(2025, 12, 16), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(InspectorMetadataTable::formattedDate(afternoon), QStringLiteral("Mar 7, 2026 at 3:04 PM"));
    EXPECT_EQ(InspectorMetadataTable::formattedDate(morning), QStringLiteral("Dec 16, 2025 at 9:30 AM"));
    QLocale::setDefault(before);
}

// Every row's font follows the text size; a long value stays on one line, cut at its end.
TEST(InspectorMetadataTableTest, RowsFollowTheTextSizeAndLongNamesAreCut)
{
    InspectorWorld world;
    const QString longName = QStringLiteral("a-very-long-file-name-that-goes-on-and-on-and-on-for-ever.txt");
    const ClipboardItem file = world.capture(Payload::File{QStringLiteral("/tmp/") + longName, longName, 1});
    auto *table = new InspectorMetadataTable(file, std::nullopt, *world.h.settings);
    world.show(table);
    // At 280 pixels the 61-character name cannot fit at the largest text size, which forces the
    // cut checked below.
    table->resize(280, table->sizeHint().height());
    const std::pair<QString, double> sizes[] = {{QStringLiteral("Small"), 11},
                                                {QStringLiteral("Normal"), 12},
                                                {QStringLiteral("Large"), 14},
                                                {QStringLiteral("Huge"), 16}};
    // One table serves all four sizes, so the fonts must change in place.
    for (const auto &[scale, size] : sizes) {
        world.h.settings->setFontSizeScale(scale);
        // With no value views the loop over them would pass without checking anything.
        ASSERT_FALSE(table->valueViews().isEmpty());
        for (QLabel *label : table->labelViews())
            EXPECT_EQ(label->font().pixelSize(), size);
        for (ElidedLabel *value : table->valueViews())
            EXPECT_EQ(value->font().pixelSize(), size);
    }
    // The file name is the last row. fullText() must still hold the whole name while text() holds
    // the cut one.
    ElidedLabel *name = table->valueViews().last();
    ASSERT_EQ(name->fullText(), longName);
    ASSERT_TRUE(waitUntil([&] { return name->text().endsWith(QStringLiteral("…")); }));
    EXPECT_FALSE(name->text().contains(QLatin1Char('\n')));
    EXPECT_LT(name->text().size(), longName.size());
}
