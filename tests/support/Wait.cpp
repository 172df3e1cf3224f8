#include "tests/support/Wait.h"

#include <QTest>

namespace vanto::test {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace vanto::test
