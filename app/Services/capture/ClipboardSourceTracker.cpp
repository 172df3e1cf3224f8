/*
 * Remembers, for one pasteboard change at a time, which application it is attributed to and which
 * others may have written it. An application switch that arrives with a new change count records
 * the attribution early; context() later returns that record, or builds one from the current
 * application if none matches. Both context() and discardChanges() mark the count as observed,
 * after which switches at that count only update the active and last external application.
 */
#include "app/Services/capture/ClipboardSourceTracker.h"

namespace vanto {

namespace {

std::optional<QString> bundleIDOf(const std::optional<ClipboardSourceApplication> &application)
{
    return application ? application->bundleID : std::nullopt;
}

void addBundleID(QSet<QString> &set, const std::optional<ClipboardSourceApplication> &application)
{
    if (auto id = bundleIDOf(application))
        set.insert(*id);
}

} // namespace

ClipboardSourceTracker::ClipboardSourceTracker(std::optional<ClipboardSourceApplication> application,
                                               std::optional<ClipboardSourceApplication> previousExternal,
                                               qint64 changeCount, std::optional<QString> ownBundleID)
    : m_ownBundleID(std::move(ownBundleID))
    , m_observedCount(changeCount)
{
    // Copied first, because the next line may move from the parameter. isOwn relies on
    // m_ownBundleID, already set in the initialiser list.
    m_activeApplication = application;
    m_lastExternalApplication = isOwn(application) ? std::move(previousExternal) : std::move(application);
}

// Two absent identifiers count as the same, so without an own identifier an application
// without one counts as this program.
bool ClipboardSourceTracker::isOwn(const std::optional<ClipboardSourceApplication> &application) const
{
    return bundleIDOf(application) == m_ownBundleID;
}

// Reads m_activeApplication as the application in front before this event, so it must run before
// takeNotice.
ClipboardSourceContext ClipboardSourceTracker::makeContext(
    const std::optional<ClipboardSourceApplication> &source,
    const std::optional<ClipboardSourceApplication> &current) const
{
    ClipboardSourceContext context;
    context.source = source;
    addBundleID(context.candidates, source);
    addBundleID(context.candidates, current);
    addBundleID(context.candidates, m_activeApplication);
    // This program in front (its panel, usually) says nothing about who copied: the application
    // the user came from may have.
    if (isOwn(source) || isOwn(current))
        addBundleID(context.candidates, m_lastExternalApplication);
    return context;
}

void ClipboardSourceTracker::takeNotice(const std::optional<ClipboardSourceApplication> &application)
{
    // No application clears the active one, but the last external one is kept.
    m_activeApplication = application;
    if (application && !isOwn(application))
        m_lastExternalApplication = application;
}

void ClipboardSourceTracker::applicationActivated(const ClipboardSourceApplication &application,
                                                  qint64 changeCount)
{
    // A switch at the observed count comes after that change was dealt with and adds nothing to
    // it.
    if (changeCount != m_observedCount) {
        if (m_pending && m_pending->count == changeCount) {
            // A further switch before the poll.
            if (application.bundleID)
                m_pending->context.candidates.insert(*application.bundleID);
            // Still the application being left, since takeNotice runs last.
            addBundleID(m_pending->context.candidates, m_activeApplication);
        } else {
            // The change was there before the switch, so it is attributed to the application being
            // left. With count 7 observed and A active, activating B at count 8 records source A
            // with candidates A and B.
            const auto source = m_activeApplication ? m_activeApplication
                                                    : std::optional<ClipboardSourceApplication>(application);
            m_pending = Pending{changeCount, makeContext(source, application)};
        }
    }
    takeNotice(application);
}

void ClipboardSourceTracker::discardChanges(qint64 changeCount,
                                            const std::optional<ClipboardSourceApplication> &current)
{
    m_observedCount = changeCount;
    m_pending.reset();
    takeNotice(current);
}

ClipboardSourceContext ClipboardSourceTracker::context(qint64 changeCount,
                                                       const std::optional<ClipboardSourceApplication> &current)
{
    // Asking again for the same count returns the stored record, whatever is in front by then, so
    // later checks see the same attribution.
    if (!m_pending || m_pending->count != changeCount)
        m_pending = Pending{changeCount, makeContext(current, current)};
    m_observedCount = changeCount;
    takeNotice(current);
    return m_pending->context;
}

std::optional<qint64> ClipboardSourceTracker::pendingCount() const
{
    return m_pending ? std::optional<qint64>(m_pending->count) : std::nullopt;
}

} // namespace vanto
