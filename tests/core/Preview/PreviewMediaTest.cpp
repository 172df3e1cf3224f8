/*
 * Checks two helpers by value: which texts PreviewLink::url accepts as a web address, and which
 * rectangles CheckerboardCells::filled gives for a canvas size. Neither test needs a widget or an
 * event loop.
 */
#include "core/Preview/CheckerboardCells.h"
#include "core/Preview/PreviewLink.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(PreviewLink, OnlyStrictHttpAddressesWithAHost)
{
    struct Case {
        const char *text;
        const char *expected; // nullptr: no address
    };
    // White space around the address is trimmed and an upper-case scheme comes back in lower case;
    // white space inside it, or a missing host, gives no address.
    const Case cases[] = {
        {"  https://example.org/page  ", "https://example.org/page"},
        {"\nhttps://example.org\n", "https://example.org"},
        {" HTTPS://example.org\n", "https://example.org"},
        {"http://example.org:8080/a?b=c#d", "http://example.org:8080/a?b=c#d"},
        {"ftp://host", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"someone@example.org", nullptr},
        {"example.org", nullptr},
        {"https://", nullptr},
        {"https:", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        // A tolerant parse would turn these into addresses the user never copied.
        {"https://example.org/a path", nullptr},
        {"https://exa mple.org", nullptr},
    };
    for (const Case &c : cases) {
        const auto url = PreviewLink::url(QString::fromUtf8(c.text));
        if (!c.expected) {
            // The streamed message is evaluated only on failure, that is when url holds a value,
            // so the dereference never meets an empty optional.
            EXPECT_FALSE(url) << '"' << c.text << "\" gave " << url->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(url) << '"' << c.text << '"';
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.expected);
    }
}

TEST(CheckerboardCells, TwentyByTenAndEmptyCanvases)
{
    // Three columns and two rows; (row, column) (0, 1), (1, 0) and (1, 2) are filled, cut at the edges.
    const QList<QRectF> expected{QRectF(8, 0, 8, 8), QRectF(0, 8, 8, 2), QRectF(16, 8, 4, 2)};
    // Cells measure 8 by 8: a width of 20 leaves 4 for the third column, a height of 10 leaves 2
    // for the second row. The list is compared in order, row by row.
    EXPECT_EQ(CheckerboardCells::filled(QSizeF(20, 10)), expected);
    for (const QSizeF &empty : {QSizeF(0, 0), QSizeF(0, 40), QSizeF(40, 0)})
        EXPECT_TRUE(CheckerboardCells::filled(empty).isEmpty()) << empty.width() << "x" << empty.height();
    EXPECT_TRUE(CheckerboardCells::filled(QSizeF(8, 8)).isEmpty()); // the top-left cell stays empty
}
