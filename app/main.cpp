#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/AppRestartController.h"
#include "app/Views/Preview/PreviewWindowContent.h"
#include "base/AbandonableWorkers.h"
#include "base/ExitDeadline.h"
#include "base/MallocArenas.h"
#include "base/SharedPoolThreads.h"
#include "core/Preview/ImageDecodeLimits.h"
#include "core/Views/Row/AppIconHelper.h"
#include "core/Views/TooltipCoordinator.h"
#include "platform/preferences/PortalDesktopPreferences.h"
#include "platform/session/DBusSingleInstance.h"
#include "platform/session/TerminationSignalNotifier.h"
#include "platform/session/X11SelectionSingleInstance.h"
#include "platform/x11/X11Connection.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <xcb/xcb.h>

using vanto::AppDelegate;

namespace {

// Qt aborts when it cannot open the display; we say so in one line instead.
bool canReachDisplay()
{
    xcb_connection_t *connection = vanto::X11Connection::connect({});
    if (!connection)
        return false;
    xcb_disconnect(connection);
    return true;
}

// The threads the program starts at launch: Qt's X event reader and D-Bus connection, the shared
// pool's and the long jobs' threads, and our own readers and queues (17 on four cores).
int launchThreadCount()
{
    return 2 + 2 * vanto::SharedPoolThreads::sharedCount() + 7;
}

// Starts `count` threads that wait for one another, then ends them. Without threads Qt's D-Bus
// would wait for good for its own thread to answer, and the history's work would never run: better
// to say so at once. Small stacks, so that only the number of threads is tried. Answers how many
// started, and the error of the first that did not.
int tryThreads(int count, int &error)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable open;
        bool released = false;
    } gate;
    const auto wait = [](void *argument) -> void * {
        auto *held = static_cast<Gate *>(argument);
        std::unique_lock lock(held->mutex);
        held->open.wait(lock, [held] { return held->released; });
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    std::vector<pthread_t> started;
    error = 0;
    for (int i = 0; i < count; ++i) {
        pthread_t thread;
        error = pthread_create(&thread, &attributes, wait, &gate);
        if (error != 0)
            break;
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    {
        std::lock_guard lock(gate.mutex);
        gate.released = true;
    }
    gate.open.notify_all();
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    return int(started.size());
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread starts: glibc gives each new thread an arena that reserves 64 MB of address
    // space, some 900 MB for our threads; under an address-space limit that space is then missing
    // for the history's copies, thread stacks and the libraries' own allocations.
    vanto::MallocArenas::capUnderAddressSpaceLimit();
    // Before anything waits on another thread: with the process limit reached (ulimit -u) the
    // start would otherwise wait for ever, without a word.
    const int needed = launchThreadCount();
    int threadError = 0;
    if (const int started = tryThreads(needed, threadError); started < needed) {
        std::fprintf(stderr,
                     "vanto: cannot start its threads (%s): the system gave %d of the %d that Nimbra Vanto "
                     "needs; the limit on processes (ulimit -u) may be reached\n",
                     std::strerror(threadError), started, needed);
        return 1;
    }
    // The clipboard, the global shortcut and the tray work over X11; under Wayland the program
    // runs through XWayland at best.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "vanto: no X11 display (DISPLAY is not set); Nimbra Vanto needs an X11 session\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !canReachDisplay()) {
        std::fprintf(stderr, "vanto: cannot reach the X11 display %s; Nimbra Vanto needs an X11 session\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }

    QApplication app(argc, argv);
    // Before anything splits work over Qt's shared pool: its threads cannot fail to start later.
    vanto::SharedPoolThreads::startAtLaunch();
    // A worker still reading a file when something calls exit() (Qt does when the X server goes
    // away) must not meet Qt's static objects being torn down.
    vanto::AbandonableWorkers::shared().guardExit();
    // Before any decoder runs: Qt's default limit refuses ordinary photos.
    vanto::ImageDecodeLimits::install();
    QApplication::setApplicationName(QStringLiteral("Nimbra Vanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nimbra Vanto"));
    QApplication::setDesktopFileName(QStringLiteral("com.nimbra.vanto"));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(vanto::AppIconHelper::currentAppIcon())));
    // Tooltips fade unless the desktop asks for less motion, and strengthen their border for contrast.
    vanto::TooltipCoordinator::shared().setPreferences(&vanto::PortalDesktopPreferences::shared());
    // The image editor's loupe and spinner keep still under reduce motion.
    vanto::PreviewWindowContent::services().preferences = &vanto::PortalDesktopPreferences::shared();
    // No main window: closing the last window (a dialog, the panel) never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Once, before anything could replace the file: the restart reopens this executable.
    vanto::AppRestartController::recordLaunchExecutablePath();

    // Installed before the bus name is claimed, so that a signal during start-up is not lost.
    vanto::TerminationSignalNotifier terminationSignals;
    // A signal ends the program within the exit deadline whatever the main thread is doing
    // (blocked writing its log to a pipe nobody reads, say); the clean ending has until then.
    terminationSignals.armExitDeadline(0);

    const QStringList arguments = QApplication::arguments();
    // The bus name first, as before; the display's selection keeps one copy per display also
    // where there is no bus, or another one.
    vanto::DBusSingleInstance bus;
    vanto::X11SelectionSingleInstance instance(&bus);
    if (!instance.claimOrForward(AppDelegate::argumentsRequestShow(arguments))) {
        if (!AppDelegate::argumentsRequestShow(arguments))
            std::fprintf(stderr, "vanto: Nimbra Vanto is already running\n");
        return 0;
    }

    // Lives as long as the application object; nothing is torn down before the process ends.
    auto *delegate = new AppDelegate(AppDelegate::systemServices(&instance), &app);
    QObject::connect(&terminationSignals, &vanto::TerminationSignalNotifier::terminationRequested, delegate,
                     &AppDelegate::terminateFromSignal);
    // Whatever ends the event loop, the history is cleared and the shortcut released.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, delegate, &AppDelegate::applicationDidFinishLaunching);
    const int status = QApplication::exec();

    // However the event loop ended, the ending is not held: by a worker the application's
    // destructor would wait for, or by a conversion that cannot stop half-way. The deadline
    // first: nothing after it can hold the ending for longer.
    vanto::ExitDeadline::arm(status);
    vanto::AbandonableWorkers::shared().stop();
    AppDelegate::releaseApplicationChildren();
    // Its thread still uses Qt: tearing Qt down under it could crash instead of ending. No
    // flush: nothing is buffered, and a thread blocked on a full pipe may hold stdio's lock.
    if (vanto::AbandonableWorkers::shared().isBusy())
        ::_exit(status);
    return status;
}
