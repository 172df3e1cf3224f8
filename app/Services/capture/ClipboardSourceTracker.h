#pragma once

#include "app/Services/capture/ClipboardSourceApplication.h"
#include "app/Services/capture/ClipboardSourceContext.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vanto {

// Attributes pasteboard changes to applications. The poll sees a change up to one interval
// late, and the user may have switched applications in between: a change seen first by an
// activation belongs to the application that was active before it, and every application
// active between the change and the poll becomes a candidate for the exclusion test.
// Main thread only.
class ClipboardSourceTracker {
public:
    ClipboardSourceTracker(std::optional<ClipboardSourceApplication> application,
                           std::optional<ClipboardSourceApplication> previousExternal,
                           qint64 changeCount, std::optional<QString> ownBundleID);

    // Every activation, with the pasteboard's change count at that moment.
    void applicationActivated(const ClipboardSourceApplication &application, qint64 changeCount);
    // Monitoring starts: forget whatever is pending.
    void discardChanges(qint64 changeCount, const std::optional<ClipboardSourceApplication> &current);
    // The context of the change a read is looking at; repeated reads of one count agree.
    ClipboardSourceContext context(qint64 changeCount,
                                   const std::optional<ClipboardSourceApplication> &current);

    const std::optional<ClipboardSourceApplication> &activeApplication() const { return m_activeApplication; }
    const std::optional<ClipboardSourceApplication> &lastExternalApplication() const
    {
        return m_lastExternalApplication;
    }
    qint64 observedCount() const { return m_observedCount; }
    // The change count of the pending context, if any.
    std::optional<qint64> pendingCount() const;

private:
    struct Pending {
        qint64 count;
        ClipboardSourceContext context;
    };

    bool isOwn(const std::optional<ClipboardSourceApplication> &application) const;
    ClipboardSourceContext makeContext(const std::optional<ClipboardSourceApplication> &source,
                                       const std::optional<ClipboardSourceApplication> &current) const;
    void takeNotice(const std::optional<ClipboardSourceApplication> &application);

    std::optional<QString> m_ownBundleID;
    std::optional<ClipboardSourceApplication> m_activeApplication;
    std::optional<ClipboardSourceApplication> m_lastExternalApplication;
    qint64 m_observedCount;
    std::optional<Pending> m_pending;
};

} // namespace vanto
