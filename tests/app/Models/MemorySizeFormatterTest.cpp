/*
 * Checks the exact text for byte counts, from negatives through unit boundaries to the qint64
 * limits.
 */
#include "app/Models/MemorySizeFormatter.h"

#include <limits>

#include <gtest/gtest.h>

using namespace vanto;

TEST(MemorySizeFormatter, FormatsWithBinaryUnits)
{
    // The unit is chosen before rounding: 1048575 / 1024 is just under 1024, so it stays in KB.
    // 10198 / 1024 is about 9.96 and keeps its decimal as 10.0.
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {-5, "0 B"},
        {std::numeric_limits<qint64>::min(), "0 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {10198, "10.0 KB"},
        {10240, "10 KB"},
        {10752, "10 KB"},
        {11264, "11 KB"},
        {1048575, "1024 KB"},
        {1048576, "1 MB"},
        {1258291, "1.2 MB"},
        {134217728, "128 MB"},
        {1073741824, "1 GB"},
        {1099511627776LL, "1 TB"},
        {std::numeric_limits<qint64>::max(), "8 EB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(MemorySizeFormatter::string(c.bytes), QString::fromLatin1(c.text));
    }
}
