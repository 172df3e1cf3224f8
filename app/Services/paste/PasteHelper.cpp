/*
 * Drives a paste from the caller's request to one PasteResult. paste() moves itself to the main
 * thread, asks the gate and the permission, and settles on a target. It then types at once,
 * activates the target and stops, or hands over to a PasteActivationWaiter loop whose callbacks
 * share one result on the heap. Beside this, the class mirrors the permission and the recovery
 * state of its PermissionRecoveryController and emits signals only when they change.
 * configureShared() has to come before the first shared().
 */
#include "app/Services/paste/PasteHelper.h"

#include "app/Services/paste/PasteActivationWaiter.h"
#include "base/MainQueue.h"
#include "core/Services/PermissionRecoveryController.h"
#include "base/Scheduler.h"
#include "platform/windows/ApplicationWindows.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

namespace vanto {

namespace {

// Its debug messages (off unless asked for) say why a paste did not go ahead.
Q_LOGGING_CATEGORY(lcPaste, "vanto.paste", QtInfoMsg)

double steadySeconds()
{
    using namespace std::chrono;
    // The clock's zero point is arbitrary, so only differences between two readings mean anything;
    // changes to the wall clock do not stretch or cut the wait.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::function<ApplicationWindows &()> &sharedWindows()
{
    static std::function<ApplicationWindows &()> windows;
    return windows;
}

std::function<void(const std::function<void()> &)> &sharedTypeOwnKeys()
{
    static std::function<void(const std::function<void()> &)> typeOwnKeys;
    return typeOwnKeys;
}

} // namespace

PasteHelper::PasteHelper(Environment environment, std::unique_ptr<PermissionRecoveryController> permissionRecovery,
                         bool observeApplicationActivation, QObject *parent)
    : QObject(parent)
    , m_windows(*environment.windows)
    , m_scheduler(environment.scheduler ? *environment.scheduler : Scheduler::mainQueue())
    , m_now(environment.now ? std::move(environment.now) : std::function<double()>(steadySeconds))
    , m_permissionRecovery(std::move(permissionRecovery))
{
    // Set directly rather than through the setter: this is the starting value, not a change to
    // announce.
    m_hasPermission = m_permissionRecovery->hasPermission();
    connect(m_permissionRecovery.get(), &PermissionRecoveryController::hasPermissionChanged, this,
            &PasteHelper::setHasPermission);
    connect(m_permissionRecovery.get(), &PermissionRecoveryController::stateChanged, this,
            &PasteHelper::setPermissionRecoveryState);
    setPermissionRecoveryState(m_permissionRecovery->state());
    // Without a QGuiApplication, as under a plain QCoreApplication, there is no activation signal
    // to connect to, and the permission is read only on request.
    if (observeApplicationActivation && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_permissionRecovery->checkAfterSettingsReturn();
        });
    }
}

// Defined here because the header only forward-declares PermissionRecoveryController, and
// unique_ptr needs the complete type to delete it.
PasteHelper::~PasteHelper() = default;

void PasteHelper::configureShared(std::function<ApplicationWindows &()> windows,
                                  std::function<void(const std::function<void()> &)> typeOwnKeys)
{
    sharedWindows() = std::move(windows);
    sharedTypeOwnKeys() = std::move(typeOwnKeys);
}

PasteHelper &PasteHelper::shared()
{
    // Built once, on the first call, and never deleted. The typing hook is copied at that moment,
    // so a later configureShared() does not reach the existing instance. The windows object is
    // held by reference and must outlive it.
    static PasteHelper *instance = [] {
        if (!sharedWindows())
            qFatal("PasteHelper::shared() before configureShared()");
        ApplicationWindows &windows = sharedWindows()();
        auto recovery = std::make_unique<PermissionRecoveryController>([&windows] { return windows.canPostKeyEvents(); });
        auto *helper = new PasteHelper(Environment{&windows, nullptr, {}}, std::move(recovery), true);
        helper->setOwnKeyTyping(sharedTypeOwnKeys());
        return helper;
    }();
    return *instance;
}

bool PasteHelper::refresh()
{
    return m_permissionRecovery->refresh();
}

void PasteHelper::openSystemSettings()
{
    m_permissionRecovery->requestPermission([this] { m_windows.openPermissionSettings(); });
}

bool PasteHelper::hasAccessibilityPermission()
{
    return m_windows.canPostKeyEvents();
}

void PasteHelper::setHasPermission(bool granted)
{
    if (m_hasPermission == granted)
        return;
    m_hasPermission = granted;
    emit hasPermissionChanged(granted);
}

void PasteHelper::setPermissionRecoveryState(PermissionRecoveryState state)
{
    if (m_permissionRecoveryState == state)
        return;
    m_permissionRecoveryState = state;
    emit permissionRecoveryStateChanged(state);
}

bool PasteHelper::qualifies(const std::optional<RunningApplication> &candidate)
{
    // This application never receives its own paste; two absent identities count as equal.
    return candidate && !m_windows.isTerminated(*candidate)
        && candidate->bundleIdentifier != m_windows.ownBundleIdentifier()
        && candidate->processIdentifier != m_windows.ownProcessIdentifier();
}

bool PasteHelper::isInFront(const RunningApplication &target)
{
    // The target's own window: a process id alone is shared by the applications of a sandbox.
    const std::optional<RunningApplication> front = m_windows.activeApplication();
    // A target without a window id matches on process and bundle alone. With one, another window
    // of the same application in front does not count.
    return front && front->processIdentifier == target.processIdentifier
        && front->bundleIdentifier == target.bundleIdentifier
        && (target.windowId == 0 || front->windowId == target.windowId);
}

PasteResult PasteHelper::postPasteKeystroke(const RunningApplication &target, bool focusedIsTerminal)
{
    // Many windows name no process (Tk, some Java and Wine windows): the window is enough.
    if (target.windowId == 0 && target.processIdentifier <= 0) {
        qCDebug(lcPaste) << "not pasted: the target names neither a window nor a process";
        return PasteResult::eventCreationFailed;
    }
    // The key is chosen before anything is typed, so an application without one ends here with the
    // clipboard as the pick left it.
    const ApplicationWindows::PasteKey key = m_windows.pasteKey(target, focusedIsTerminal);
    if (key == ApplicationWindows::PasteKey::none) {
        qCInfo(lcPaste) << "not pasted: the application has no key that pastes the clipboard; the item stays on it";
        return PasteResult::noPasteKey;
    }
    // The lambda writes to this local by reference, so m_typeOwnKeys has to run it before
    // returning. If it is not run at all, the starting value reports the key press as not made.
    ApplicationWindows::KeyPress keyPress = ApplicationWindows::KeyPress::eventCreationFailed;
    const auto type = [&] { keyPress = m_windows.postPasteKeystroke(target, key); };
    if (m_typeOwnKeys)
        m_typeOwnKeys(type);
    else
        type();
    switch (keyPress) {
    case ApplicationWindows::KeyPress::posted:
        return PasteResult::completed;
    case ApplicationWindows::KeyPress::focusMoved:
        qCInfo(lcPaste) << "the focus moved away before the key press; nothing was typed";
        return PasteResult::cancelled;
    case ApplicationWindows::KeyPress::eventCreationFailed:
        break;
    }
    qCDebug(lcPaste) << "not pasted: the key press could not be made";
    return PasteResult::eventCreationFailed;
}

void PasteHelper::paste(std::optional<RunningApplication> targetApp, bool directPaste, bool hideApp,
                        std::function<bool()> maySendPaste, Completion completion, bool focusedIsTerminal)
{
    // Off the main thread the call is queued there with copies of its arguments. The weak pointer
    // keeps the queued work from touching a helper destroyed in the meantime.
    if (!MainQueue::isCurrent()) {
        QPointer<PasteHelper> self(this);
        MainQueue::async([self, targetApp, directPaste, hideApp, maySendPaste, completion, focusedIsTerminal] {
            if (self)
                self->paste(targetApp, directPaste, hideApp, maySendPaste, completion, focusedIsTerminal);
        });
        return;
    }
    if (!maySendPaste()) {
        qCDebug(lcPaste) << "not pasted: the pick is no longer current";
        completion(PasteResult::cancelled);
        return;
    }
    // Checked before any window is hidden, so a paste that cannot be typed leaves the screen as it
    // is. The refresh lets the published permission catch up with what was just found.
    if (directPaste && !hasAccessibilityPermission()) {
        qCDebug(lcPaste) << "not pasted: key presses cannot be posted (no XTest)";
        m_permissionRecovery->refresh();
        completion(PasteResult::permissionDenied);
        return;
    }
    // With nothing to type and no window to hide, no focus has to be given back either.
    if (!directPaste && !hideApp) {
        completion(PasteResult::completed);
        return;
    }
    // The second candidate is the application in front as the paste begins, before our own
    // windows go.
    const std::optional<RunningApplication> frontAtStart = m_windows.activeApplication();
    if (hideApp)
        m_windows.hideApplication();

    // The caller's target wins if it still qualifies. If it has quit, say, the application seen in
    // front at the start takes its place, provided that one is not this application. Neither being
    // usable is a failure only for a direct paste.
    std::optional<RunningApplication> target;
    if (qualifies(targetApp))
        target = targetApp;
    else if (qualifies(frontAtStart))
        target = frontAtStart;
    if (!target) {
        if (directPaste)
            qCDebug(lcPaste) << "not pasted: no application to paste into";
        completion(directPaste ? PasteResult::targetUnavailable : PasteResult::completed);
        return;
    }
    // What the lookup found holds for the application it looked into only.
    const bool terminal = focusedIsTerminal && target == targetApp;

    // No activation is needed here. The gate and the permission are asked a second time because
    // hiding the windows came after the first answers, and a key press cannot be taken back.
    if (isInFront(*target)) {
        if (!directPaste)
            completion(PasteResult::completed);
        else if (m_windows.isModifierKeyDown())
            waitForActivationAndPaste(*target, terminal, maySendPaste, completion); // for the key's release
        else if (!maySendPaste())
            completion(PasteResult::cancelled);
        else if (!hasAccessibilityPermission())
            completion(PasteResult::permissionDenied);
        else
            completion(postPasteKeystroke(*target, terminal));
        return;
    }

    // Activation matters without direct paste too: it returns the keyboard to the target so that
    // the user can paste by hand.
    if (!m_windows.activate(*target)) {
        qCDebug(lcPaste) << "not pasted: the target has no window left to activate";
        completion(PasteResult::targetUnavailable);
        return;
    }
    if (!directPaste) {
        completion(PasteResult::completed);
        return;
    }
    waitForActivationAndPaste(*target, terminal, maySendPaste, completion);
}

void PasteHelper::waitForActivationAndPaste(const RunningApplication &target, bool focusedIsTerminal,
                                            const std::function<bool()> &maySendPaste,
                                            const Completion &completion)
{
    const double start = m_now();
    // Shared by the callbacks below. It starts as targetUnavailable, so a timeout or a target that
    // quits needs no write of its own; the other outcomes overwrite it.
    auto result = std::make_shared<PasteResult>(PasteResult::targetUnavailable);
    // The target was in front at the last check, held back only by a modifier key the user
    // still held.
    auto heldBack = std::make_shared<bool>(false);
    QPointer<PasteHelper> self(this);
    // The loop runs on main-queue work items; a helper that is gone ends it as unavailable.
    auto alive = [self] { return !self.isNull(); };
    // Records why it refuses, since the waiter itself only learns true or false. It uses the
    // helper without a null check, relying on the waiter to ask `terminated` first in each check.
    auto mayPaste = [self, result, maySendPaste] {
        if (!maySendPaste()) {
            *result = PasteResult::cancelled;
            return false;
        }
        if (!self->hasAccessibilityPermission()) {
            *result = PasteResult::permissionDenied;
            return false;
        }
        return true;
    };
    // The order matters: a helper that is gone counts as a terminated target, and the short
    // circuit keeps m_windows from being reached through a null pointer.
    auto terminated = [self, alive, target] { return !alive() || self->m_windows.isTerminated(target); };
    // Asks the gate once more right before typing. A refusal here leaves its reason in the result
    // even though the waiter then passes `pasted` as true, which is why the completion reports the
    // result and not the flag.
    auto post = [self, result, mayPaste, target, focusedIsTerminal] {
        if (mayPaste())
            *result = self->postPasteKeystroke(target, focusedIsTerminal);
    };
    // With a timeout of 2.0 s and a check every 0.025 s, the target gets about 80 checks at most
    // before the wait gives up.
    PasteActivationWaiter::run(
        start + activationTimeout, activationCheckInterval, [self] { return self ? self->m_now() : 0.0; }, terminated,
        [self, target, heldBack] {
            // The Shift of a Shift+Return pick, say, would turn Ctrl+V into Ctrl+Shift+V.
            const bool inFront = self->isInFront(target);
            // Stored afresh at each readiness check, so only the last one counts: a key released
            // while the target loses the front leaves heldBack false.
            const bool held = inFront && self->m_windows.isModifierKeyDown();
            if (held && !*heldBack)
                qCDebug(lcPaste) << "a modifier key is held; the paste waits for its release";
            *heldBack = held;
            return inFront && !held;
        },
        mayPaste,
        [self](double delay, PasteActivationWaiter::Work work) {
            // The interval of 0.025 s becomes 25 ms; rounding keeps a product just under a whole
            // number from losing a millisecond.
            const auto ms = std::chrono::milliseconds(qRound64(delay * 1000));
            self->m_scheduler.schedule(ms, std::move(work));
        },
        post,
        [self, result, heldBack, terminated, post, target, completion](bool pasted) {
            // A key held past the wait no longer holds the paste back; it travels with it.
            if (!pasted && *heldBack && *result == PasteResult::targetUnavailable && !terminated()
                && self->isInFront(target)) {
                // Reached only when time ran out: a refused gate would have changed the result,
                // and a target that quit is excluded. The front is checked again because the last
                // readiness check is one interval old.
                qCInfo(lcPaste) << "a modifier key is still held; it goes with the paste";
                post();
            }
            if (*result == PasteResult::targetUnavailable)
                qCDebug(lcPaste) << "not pasted: the target ended or did not come to the front in time";
            else if (*result == PasteResult::cancelled || *result == PasteResult::permissionDenied)
                qCDebug(lcPaste) << "not pasted: the pick is no longer current, or key presses cannot be posted";
            completion(*result);
        });
}

} // namespace vanto
