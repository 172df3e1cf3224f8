/*
 * Starts the application's delegate inside a test process and gives the test access to its parts.
 * The constructor claims the single instance and prepares the services, and launch() hands them to
 * the delegate, so adjustments belong between the two. Most accessors lead to process-wide
 * objects.
 */
#include "tests/support/RunningProgram.h"

#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "tests/support/PopupMenuDriver.h"

#include <QAction>
#include <QMenu>

namespace vanto::test {

RunningProgram::RunningProgram()
    : m_notifier(m_notifications)
{
    m_claimed = m_instance.claimOrForward(false);
    m_services = AppDelegate::systemServices(&m_instance);
    // This callback and the next use members of this object, so they must not be called after it
    // is gone.
    m_services.capturePauseNotifier = [this]() -> CapturePauseNotifier & { return m_notifier; };
    // Counts the request instead of ending anything, so the test goes on after a quit.
    m_services.exitApplication = [this] { ++m_exits; };
    m_services.arguments = {QStringLiteral("vanto")};
}

RunningProgram::~RunningProgram()
{
    // As main() does once its event loop ended: the tray item goes before the widgets do.
    AppDelegate::releaseApplicationChildren();
}

AppDelegate &RunningProgram::launch()
{
    // A second call returns the same delegate without launching again.
    if (!m_delegate) {
        m_delegate = std::make_unique<AppDelegate>(m_services);
        m_delegate->applicationDidFinishLaunching();
    }
    return *m_delegate;
}

ClipboardManager &RunningProgram::manager()
{
    return m_services.getClipboardManager();
}

HistoryPanel &RunningProgram::panel()
{
    return HistoryPanel::shared();
}

MenuBarController &RunningProgram::tray()
{
    return MenuBarController::shared();
}

AppSettings &RunningProgram::settings()
{
    return AppSettings::shared();
}

QWidget *RunningProgram::inspector()
{
    QWidget *content = panel().content();
    auto *clipboard = content ? content->findChild<QuickClipboardView *>() : nullptr;
    return clipboard ? clipboard->inspector() : nullptr;
}

// Returns a copy, which stays usable when the list changes. The first match in list order wins.
std::optional<ClipboardItem> RunningProgram::listedItem(const std::function<bool(const ClipboardItem &)> &matches)
{
    for (const ClipboardItem &item : manager().items()) {
        if (matches(item))
            return item;
    }
    return std::nullopt;
}

std::optional<ClipboardItem> RunningProgram::listedText(const QString &text)
{
    return listedItem([&](const ClipboardItem &item) { return item.textContent() == text; });
}

std::unique_ptr<QMenu> RunningProgram::trayMenu()
{
    return std::unique_ptr<QMenu>(tray().buildMenu());
}

bool RunningProgram::quitFromTray()
{
    // Before launch() there is no delegate to hold the prepared answer.
    if (!m_delegate)
        return false;
    // Set before the entry is triggered, so the question is answered by this callback. It stays in
    // place afterwards.
    m_delegate->quitConfirmation().presentConfirmation = [] { return QuitConfirmationController::Decision{true, false}; };
    std::unique_ptr<QMenu> menu = trayMenu();
    QAction *quit = menuAction(menu.get(), QStringLiteral("Quit Nimbra Vanto"));
    if (!quit)
        return false;
    quit->trigger();
    return true;
}

} // namespace vanto::test
