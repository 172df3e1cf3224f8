#include "app/Services/capture/AppFocusTracker.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace vanto {

namespace {

std::function<Workspace &()> &sharedWorkspace()
{
    static std::function<Workspace &()> workspace;
    return workspace;
}

} // namespace

AppFocusTracker::AppFocusTracker(Workspace &workspace, std::optional<QString> ownBundleID,
                                 qint64 ownProcessIdentifier)
    : m_workspace(workspace)
    , m_ownBundleID(std::move(ownBundleID))
    , m_ownProcessIdentifier(ownProcessIdentifier)
{
    if (auto frontmost = m_workspace.frontmostApplication(); frontmost && !isOwn(*frontmost))
        m_lastActiveApp = frontmost;
    m_observer = m_workspace.addActivationObserver([this](const RunningApplication &application) {
        if (!isOwn(application))
            m_lastActiveApp = application;
    });
}

AppFocusTracker::~AppFocusTracker()
{
    m_workspace.removeActivationObserver(m_observer);
}

void AppFocusTracker::configureShared(std::function<Workspace &()> workspace)
{
    sharedWorkspace() = std::move(workspace);
}

AppFocusTracker &AppFocusTracker::shared()
{
    if (!sharedWorkspace())
        qFatal("AppFocusTracker::shared() before configureShared()");
    // Kept for the life of the process, like the workspace it follows.
    static auto *tracker = new AppFocusTracker(sharedWorkspace()(), ownBundleIdentifier(),
                                               QCoreApplication::applicationPid());
    return *tracker;
}

QString AppFocusTracker::ownBundleIdentifier()
{
    // The desktop-entry id the window system reports for our own windows.
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? QStringLiteral("com.nimbra.vanto") : id;
}

bool AppFocusTracker::isOwn(const RunningApplication &application) const
{
    if (m_ownProcessIdentifier != 0 && application.processIdentifier == m_ownProcessIdentifier)
        return true;
    return application.bundleIdentifier == m_ownBundleID;
}

void AppFocusTracker::updateCurrentFrontmost()
{
    // The window system has no menu-bar owner to fall back to: without another frontmost
    // application the value stays, unless that application has ended. Nothing need come to
    // the front when one quits, and an ended one can receive no paste.
    if (auto frontmost = m_workspace.frontmostApplication(); frontmost && !isOwn(*frontmost))
        m_lastActiveApp = frontmost;
    else if (m_lastActiveApp && m_workspace.isTerminated(*m_lastActiveApp))
        m_lastActiveApp.reset();
}

} // namespace vanto
