/*
 * Records each notification under a fresh id, 7 and then 8 by default, and ignores the id to
 * replace, so a replacement shows up as a further entry.
 */
#include "tests/support/FakeNotificationServer.h"

namespace vanto::test {

uint FakeNotificationServer::Notify(const QString &application, uint, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints, int)
{
    shown.append({nextId, application, summary, body, actions, hints});
    return nextId++;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

} // namespace vanto::test
