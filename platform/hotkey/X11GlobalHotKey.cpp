#include "platform/hotkey/X11GlobalHotKey.h"

#include "platform/hotkey/ReadableWait.h"
#include "platform/hotkey/X11HeldKeyDelivery.h"
#include "platform/hotkey/X11KeysymTable.h"
#include "platform/x11/X11Connection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vanto {

Q_LOGGING_CATEGORY(lcHotKey, "vanto.hotkey", QtInfoMsg)

namespace {

std::atomic<std::uint32_t> lastPressTimestamp{0};
// Whether a press's keys are held (read from any thread), and how to let them go (main thread).
std::atomic<bool> keyboardHeld{false};
std::function<void()> releaseHeldKeyboard;
std::mutex releaseHeldKeyboardMutex;
// Nanoseconds on the steady clock; 0 before the first press.
std::atomic<std::int64_t> lastPressReadAt{0};

constexpr std::uint32_t controlKey = 0x1000;
constexpr std::uint32_t optionKey = 0x800;
constexpr std::uint32_t shiftKey = 0x200;
constexpr std::uint32_t cmdKey = 0x100;

constexpr std::uint8_t badAccess = 10;

// Keysyms used below.
constexpr xcb_keysym_t keysymNumLock = 0xff7f;
constexpr xcb_keysym_t keysymScrollLock = 0xff14;
constexpr xcb_keysym_t keysymAltL = 0xffe9;
constexpr xcb_keysym_t keysymAltR = 0xffea;
constexpr xcb_keysym_t keysymMetaL = 0xffe7;
constexpr xcb_keysym_t keysymMetaR = 0xffe8;
constexpr xcb_keysym_t keysymSuperL = 0xffeb;
constexpr xcb_keysym_t keysymSuperR = 0xffec;

struct Grab {
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    GlobalHotKey::Identifier identifier;
    xcb_keycode_t keycode = 0;
    std::uint16_t mask = 0;
};

} // namespace

struct X11GlobalHotKey::Private {
    QByteArray displayName;
    std::function<void(Identifier)> handler;

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_key_symbols_t *symbols = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    // Modifier masks as this server maps them.
    std::uint16_t altMask = XCB_MOD_MASK_1;
    std::uint16_t superMask = XCB_MOD_MASK_4;
    std::uint16_t numLockMask = 0;
    std::uint16_t scrollLockMask = 0;

    std::map<Ref, Grab> grabs;
    Ref nextRef = 1;
    // Time of the last release per key: auto-repeat sends a release and a press with one timestamp.
    std::unordered_map<xcb_keycode_t, xcb_timestamp_t> lastRelease;
    // Queued reads check it, so that none reaches a destroyed object.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // The keycodes of each modifier (Shift, Lock, Control, Mod1..Mod5), as this server maps them.
    X11HeldKeyDelivery::ModifierKeycodes modifierKeycodes;
    bool hasXTest = false;

    // From a shortcut's press until the window it opens has the focus, the keyboard stays ours:
    // keys typed meanwhile would otherwise reach the application in front (X11HeldKeyDelivery).
    using HeldKey = X11HeldKeyDelivery::Key;
    bool holding = false;
    std::vector<HeldKey> heldKeys;
    // Held keys not yet released: typed again while still down, a key would be down twice, and
    // the keyboard device that types it again would never see it come up.
    std::vector<xcb_keycode_t> heldDown;
    std::atomic<bool> releaseWanted = false;
    // Queued calls from either thread run on the main thread in this object's name.
    QObject mainContext;

    // A shortcut's grab freezes the keyboard at its press until the press is answered, and the
    // limit of a hold is kept, by a thread of its own that reads the connection too: a busy main
    // thread never keeps the desktop's keyboard. The lock covers the connection's events, the
    // hold and the grabs.
    std::recursive_mutex mutex;
    ReadableWait limitWait;
    std::optional<std::chrono::steady_clock::time_point> holdDeadline;
    bool stopping = false;
    // Read under the lock for the main thread: events other than keys, and presses of a shortcut.
    std::vector<xcb_generic_event_t *> readAhead;
    std::vector<Identifier> pendingPresses;
    std::atomic<bool> drainQueued = false;
    std::thread limitThread{[this] { keepHoldLimit(); }};

    ~Private()
    {
        release(true);
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        limitWait.wake();
        limitThread.join();
        disconnect();
    }

    bool ensureConnected();
    void watchConnection();
    void disconnect(bool fromNotifier = false);
    void readModifierMapping();
    std::vector<xcb_keycode_t> keycodesFor(xcb_keysym_t keysym) const;
    std::uint16_t xMask(std::uint32_t modifiers) const;
    std::vector<std::uint16_t> lockVariants() const;
    // Grabs every lock variant; returns a status.
    int grab(xcb_keycode_t keycode, std::uint16_t mask);
    void ungrab(xcb_keycode_t keycode, std::uint16_t mask);
    // Main thread: reads the connection, then acts on what was read, outside the lock.
    void drainEvents();
    // Either thread, under the lock: keys go to the hold, the rest waits for drainEvents.
    void readEventsLocked();
    void scheduleDrain();
    void handleKeyPress(const xcb_key_press_event_t *event);
    // Thaws the keyboard that a shortcut's grab froze at the press; with `letGo`, ends the grab.
    void answerPressLocked(xcb_timestamp_t time, bool letGo);
    void handleMappingChange(xcb_mapping_notify_event_t *event);
    // Control, Shift, Alt and Super as this server maps them: the modifiers a shortcut names.
    std::uint16_t shortcutModifiers() const
    {
        return XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | altMask | superMask;
    }
    bool hold(xcb_timestamp_t time);
    // Lets the keyboard go once no held key is down, or at once.
    void release(bool whateverIsDown = false);
    // Under the lock: lets go now and hands the held keys on.
    void letGoLocked();
    void keepHoldLimit();
    // Forgets the hold; returns the keys it held.
    std::vector<HeldKey> endHold();
    bool isModifierKey(xcb_keycode_t keycode) const;
    void ungrabAllLocked();
    void grabAllAgainLocked();
};

bool X11GlobalHotKey::Private::ensureConnected()
{
    std::lock_guard lock(mutex);
    if (connection && !xcb_connection_has_error(connection)) {
        // Connected before the application object existed: start reading now.
        if (!notifier)
            watchConnection();
        return true;
    }
    disconnect();
    int screenNumber = 0;
    connection = X11Connection::connect(displayName, &screenNumber);
    if (!connection)
        return false;
    root = X11Connection::rootWindow(connection, screenNumber);
    if (root == XCB_NONE) {
        disconnect();
        return false;
    }
    symbols = xcb_key_symbols_alloc(connection);
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
    hasXTest = xtest && xtest->present;
    readModifierMapping();
    watchConnection();
    // A new connection to read.
    limitWait.wake();
    return true;
}

void X11GlobalHotKey::Private::watchConnection()
{
    if (!QCoreApplication::instance())
        return;
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    std::weak_ptr<bool> guard = alive;
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, guard] {
        if (guard.lock())
            drainEvents();
    });
}

void X11GlobalHotKey::Private::disconnect(bool fromNotifier)
{
    std::lock_guard lock(mutex);
    if (holding)
        endHold();
    for (xcb_generic_event_t *event : readAhead)
        std::free(event);
    readAhead.clear();
    pendingPresses.clear();
    if (notifier && fromNotifier) {
        // Not deleted inside its own signal.
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }
    notifier.reset();
    if (symbols)
        xcb_key_symbols_free(symbols);
    symbols = nullptr;
    if (connection)
        xcb_disconnect(connection);
    connection = nullptr;
    root = XCB_NONE;
    lastRelease.clear();
    limitWait.wake();
}

std::vector<xcb_keycode_t> X11GlobalHotKey::Private::keycodesFor(xcb_keysym_t keysym) const
{
    std::vector<xcb_keycode_t> result;
    if (!symbols)
        return result;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes)
        return result;
    for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
    std::free(codes);
    return result;
}

void X11GlobalHotKey::Private::readModifierMapping()
{
    altMask = XCB_MOD_MASK_1;
    superMask = XCB_MOD_MASK_4;
    numLockMask = 0;
    scrollLockMask = 0;
    for (auto &keycodes : modifierKeycodes)
        keycodes.clear();
    X11Reply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply)
        return;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (const xcb_keycode_t code = codes[modifier * perModifier + i])
                modifierKeycodes[std::size_t(modifier)].push_back(code);
        }
    }
    auto maskOf = [&](std::initializer_list<xcb_keysym_t> keysyms) -> std::uint16_t {
        for (xcb_keysym_t keysym : keysyms) {
            for (xcb_keycode_t keycode : keycodesFor(keysym)) {
                // Shift, Lock and Control are fixed; look among Mod1..Mod5.
                for (int modifier = 3; modifier < 8; ++modifier) {
                    for (int i = 0; i < perModifier; ++i) {
                        if (codes[modifier * perModifier + i] == keycode)
                            return std::uint16_t(1u << modifier);
                    }
                }
            }
        }
        return 0;
    };
    if (std::uint16_t mask = maskOf({keysymAltL, keysymAltR, keysymMetaL, keysymMetaR}))
        altMask = mask;
    if (std::uint16_t mask = maskOf({keysymSuperL, keysymSuperR}))
        superMask = mask;
    numLockMask = maskOf({keysymNumLock});
    scrollLockMask = maskOf({keysymScrollLock});
}

std::uint16_t X11GlobalHotKey::Private::xMask(std::uint32_t modifiers) const
{
    std::uint16_t mask = 0;
    if (modifiers & controlKey)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & optionKey)
        mask |= altMask;
    if (modifiers & shiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & cmdKey)
        mask |= superMask;
    return mask;
}

std::vector<std::uint16_t> X11GlobalHotKey::Private::lockVariants() const
{
    std::vector<std::uint16_t> variants{0};
    for (std::uint16_t lock : {std::uint16_t(XCB_MOD_MASK_LOCK), numLockMask, scrollLockMask}) {
        if (!lock)
            continue;
        const std::size_t count = variants.size();
        for (std::size_t i = 0; i < count; ++i)
            variants.push_back(variants[i] | lock);
    }
    return variants;
}

int X11GlobalHotKey::Private::grab(xcb_keycode_t keycode, std::uint16_t mask)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : lockVariants()) {
        // The keyboard waits at the press for our answer: no key typed after the shortcut can
        // reach the window in front before we hold them, however late we read the press.
        cookies.push_back(xcb_grab_key_checked(connection, 1, root, mask | lock, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    int status = GlobalHotKey::statusNoError;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            const int code = error->error_code == badAccess ? GlobalHotKey::statusInUse : int(error->error_code);
            if (status == GlobalHotKey::statusNoError || code == GlobalHotKey::statusInUse)
                status = code;
            std::free(error);
        }
    }
    if (status == GlobalHotKey::statusNoError && xcb_connection_has_error(connection))
        status = GlobalHotKey::statusNoDisplay;
    // Ungrabbing a variant that another client holds does not touch its grab.
    if (status != GlobalHotKey::statusNoError)
        ungrab(keycode, mask);
    return status;
}

void X11GlobalHotKey::Private::ungrab(xcb_keycode_t keycode, std::uint16_t mask)
{
    if (!connection)
        return;
    for (std::uint16_t lock : lockVariants())
        xcb_ungrab_key(connection, keycode, root, mask | lock);
    // A round trip: released on the server once this returns, so that another client (or the
    // next check) finds the keys free.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void X11GlobalHotKey::Private::scheduleDrain()
{
    // Replies read while checking requests may have queued events that the socket no longer
    // announces; a frozen keyboard's press may be among them.
    limitWait.wake();
    if (notifier) {
        std::weak_ptr<bool> guard = alive;
        QMetaObject::invokeMethod(
            notifier.get(),
            [this, guard] {
                if (guard.lock())
                    drainEvents();
            },
            Qt::QueuedConnection);
    }
}

void X11GlobalHotKey::Private::drainEvents()
{
    std::vector<xcb_generic_event_t *> events;
    std::vector<Identifier> presses;
    bool broken = false;
    drainQueued = false;
    {
        std::lock_guard lock(mutex);
        if (!connection)
            return;
        readEventsLocked();
        events.swap(readAhead);
        presses.swap(pendingPresses);
        broken = xcb_connection_has_error(connection);
    }
    std::weak_ptr<bool> guard = alive;
    for (xcb_generic_event_t *event : events) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY && guard.lock() && connection)
            handleMappingChange(reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        std::free(event);
    }
    for (const Identifier identifier : presses) {
        // The handler may register again, replacing itself, or end this object.
        const std::function<void(Identifier)> call = guard.lock() ? handler : nullptr;
        if (call)
            call(identifier);
    }
    if (broken && guard.lock() && connection && xcb_connection_has_error(connection)) {
        // The server went away and our grabs with it; a later registration reconnects.
        disconnect(true);
    }
}

void X11GlobalHotKey::Private::readEventsLocked()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
            handleKeyPress(reinterpret_cast<xcb_key_press_event_t *>(event));
            break;
        case XCB_KEY_RELEASE: {
            auto *up = reinterpret_cast<xcb_key_release_event_t *>(event);
            lastRelease[up->detail] = up->time;
            if (holding) {
                heldDown.erase(std::remove(heldDown.begin(), heldDown.end(), up->detail), heldDown.end());
                if (releaseWanted && heldDown.empty()) {
                    // Let go on a later turn, outside this read.
                    QMetaObject::invokeMethod(&mainContext, [this, guard = std::weak_ptr<bool>(alive)] {
                        if (guard.lock() && releaseWanted)
                            release();
                    }, Qt::QueuedConnection);
                }
            }
            break;
        }
        default:
            readAhead.push_back(event);
            continue;
        }
        std::free(event);
    }
}

void X11GlobalHotKey::Private::handleKeyPress(const xcb_key_press_event_t *event)
{
    auto released = lastRelease.find(event->detail);
    // The server repeats a held key with a release and a press of one time.
    const bool repeat = released != lastRelease.end() && released->second == event->time;
    const std::uint16_t state = event->state & shortcutModifiers();
    const auto match = std::find_if(grabs.begin(), grabs.end(), [&](const auto &entry) {
        return entry.second.keycode == event->detail && entry.second.mask == state;
    });
    if (holding) {
        // Under our own grab every key comes here: a shortcut still counts, the rest waits.
        if (match == grabs.end()) {
            if (!isModifierKey(event->detail)) {
                heldKeys.push_back({event->detail, event->state, event->time});
                if (std::find(heldDown.begin(), heldDown.end(), event->detail) == heldDown.end())
                    heldDown.push_back(event->detail);
            }
            return;
        }
    } else if (repeat || match == grabs.end()) {
        // A press through a passive grab that is not ours to act on (an auto-repeat of the held
        // shortcut, every few hundredths of a second): the grab it made holds the keyboard until
        // every key is up, and meanwhile the focused window counts as unfocused (toolkits drop
        // the focused state of their inputs, and a panel that just opened loses the keyboard).
        answerPressLocked(event->time, true);
        return;
    }
    if (repeat)
        return;
    const Identifier identifier = match->second.identifier;
    lastPressTimestamp = event->time;
    lastPressReadAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    if (!holding)
        answerPressLocked(event->time, !hold(event->time));
    pendingPresses.push_back(identifier);
}

void X11GlobalHotKey::Private::answerPressLocked(xcb_timestamp_t time, bool letGo)
{
    // Keys queued behind the press go on to the hold, or where they were going.
    xcb_allow_events(connection, XCB_ALLOW_ASYNC_KEYBOARD, time);
    if (letGo)
        xcb_ungrab_keyboard(connection, time);
    xcb_flush(connection);
}

bool X11GlobalHotKey::Private::hold(xcb_timestamp_t time)
{
    // Without XTest the keys could not be typed again: the keyboard goes back at once.
    if (!hasXTest)
        return false;
    // Made active, the press's own grab outlasts the key's release.
    X11Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, root, time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    holding = true;
    keyboardHeld = true;
    std::weak_ptr<bool> guard = alive;
    {
        std::lock_guard functionLock(releaseHeldKeyboardMutex);
        releaseHeldKeyboard = [this, guard] {
            if (guard.lock())
                release();
        };
    }
    holdDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(heldKeyboardLimitMs);
    // Keys read with the grab's reply are announced by no socket activity.
    scheduleDrain();
    return true;
}

void X11GlobalHotKey::Private::keepHoldLimit()
{
    for (;;) {
        int fd = -1;
        std::optional<std::chrono::steady_clock::time_point> deadline;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            // A broken connection stays readable: the main thread ends it.
            if (connection && !xcb_connection_has_error(connection))
                fd = xcb_get_file_descriptor(connection);
            deadline = holdDeadline;
        }
        limitWait.wait(fd, deadline);
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        if (!connection)
            continue;
        const std::size_t presses = pendingPresses.size();
        const std::size_t others = readAhead.size();
        bool forMain = false;
        if (holdDeadline && std::chrono::steady_clock::now() >= *holdDeadline) {
            holdDeadline.reset();
            if (holding) {
                qCInfo(lcHotKey, "nothing took the keyboard %d ms after the shortcut: typed keys go back to the window in front",
                       heldKeyboardLimitMs);
                letGoLocked();
                forMain = true;
            }
        }
        // After letting go: its round trips may have brought in a press.
        readEventsLocked();
        forMain = forMain || pendingPresses.size() != presses || readAhead.size() != others
            || xcb_connection_has_error(connection);
        // What was read here is the main thread's, whenever it gets to it.
        if (forMain && !drainQueued.exchange(true)) {
            QMetaObject::invokeMethod(&mainContext, [this, guard = std::weak_ptr<bool>(alive)] {
                if (guard.lock())
                    drainEvents();
            }, Qt::QueuedConnection);
        }
    }
}

void X11GlobalHotKey::Private::release(bool whateverIsDown)
{
    {
        std::lock_guard lock(mutex);
        if (!holding)
            return;
        // A key still down is let go first, unless the hold is over.
        readEventsLocked();
        if (!holding)
            return;
        if (!heldDown.empty() && !whateverIsDown) {
            releaseWanted = true;
            return;
        }
        letGoLocked();
    }
    // Events read on the way wait for the main loop's next turn.
    scheduleDrain();
}

void X11GlobalHotKey::Private::letGoLocked()
{
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    // Keys the server gave us before it let go are held ones still: the round trip brings them
    // all in before they are handed on.
    X11Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    readEventsLocked();
    if (!holding)
        return;
    const std::vector<HeldKey> keys = endHold();
    const xcb_window_t window = focus ? focus->focus : XCB_NONE;
    const bool own = X11HeldKeyDelivery(connection, root)
                         .deliver(keys, window, modifierKeycodes, std::uint16_t(numLockMask | scrollLockMask));
    qCDebug(lcHotKey, "keyboard let go; %zu keys %s window 0x%x", keys.size(), own ? "sent to our" : "typed again into",
            unsigned(window));
    xcb_flush(connection);
}

std::vector<X11GlobalHotKey::Private::HeldKey> X11GlobalHotKey::Private::endHold()
{
    holding = false;
    releaseWanted = false;
    heldDown.clear();
    holdDeadline.reset();
    keyboardHeld = false;
    std::lock_guard functionLock(releaseHeldKeyboardMutex);
    releaseHeldKeyboard = {};
    std::vector<HeldKey> keys;
    keys.swap(heldKeys);
    return keys;
}

bool X11GlobalHotKey::Private::isModifierKey(xcb_keycode_t keycode) const
{
    return std::any_of(modifierKeycodes.begin(), modifierKeycodes.end(), [keycode](const auto &keycodes) {
        return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
    });
}

void X11GlobalHotKey::Private::ungrabAllLocked()
{
    for (const auto &[ref, grab] : grabs) {
        for (std::uint16_t lock : lockVariants())
            xcb_ungrab_key(connection, grab.keycode, root, grab.mask | lock);
    }
    // Done on the server before anything is typed.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // The round trip may have brought in a press that waits for an answer.
    limitWait.wake();
}

void X11GlobalHotKey::Private::grabAllAgainLocked()
{
    for (const auto &[ref, grab] : grabs) {
        if (const int status = this->grab(grab.keycode, grab.mask); status != GlobalHotKey::statusNoError)
            qCWarning(lcHotKey, "the shortcut could not be grabbed again after our own keys (status %d)", status);
    }
}

void X11GlobalHotKey::Private::handleMappingChange(xcb_mapping_notify_event_t *event)
{
    if (event->request != XCB_MAPPING_KEYBOARD && event->request != XCB_MAPPING_MODIFIER)
        return;
    std::lock_guard lock(mutex);
    if (symbols)
        xcb_refresh_keyboard_mapping(symbols, event);
    const std::vector<std::uint16_t> oldLocks = lockVariants();
    readModifierMapping();
    const bool locksMoved = lockVariants() != oldLocks;
    // Keys may have moved: a grab is taken again only where its key or modifiers did. Servers
    // announce a mapping whenever another keyboard device types (xdotool, XTest), and releasing
    // an unchanged grab would drop a press that comes meanwhile.
    for (auto &[ref, grab] : grabs) {
        const std::vector<xcb_keycode_t> keycodes = keycodesFor(keysymForKeyCode(grab.keyCode));
        const xcb_keycode_t keycode = keycodes.empty() ? grab.keycode : keycodes.front();
        const std::uint16_t mask = xMask(grab.modifiers);
        if (!locksMoved && keycode == grab.keycode && mask == grab.mask)
            continue;
        for (std::uint16_t lock : oldLocks)
            xcb_ungrab_key(connection, grab.keycode, root, grab.mask | lock);
        grab.keycode = keycode;
        grab.mask = mask;
        this->grab(grab.keycode, grab.mask);
    }
    scheduleDrain();
}

X11GlobalHotKey::X11GlobalHotKey(const char *displayName)
    : d(std::make_unique<Private>())
{
    d->displayName = displayName;
}

X11GlobalHotKey::~X11GlobalHotKey() = default;

GlobalHotKey::Registration X11GlobalHotKey::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                           Identifier identifier)
{
    if (!d->ensureConnected())
        return {statusNoDisplay, std::nullopt};
    const std::uint32_t keysym = keysymForKeyCode(keyCode);
    const std::vector<xcb_keycode_t> keycodes = keysym ? d->keycodesFor(keysym) : std::vector<xcb_keycode_t>{};
    if (keycodes.empty())
        return {statusUnknownKey, std::nullopt};

    Grab grab{keyCode, modifiers, identifier, keycodes.front(), d->xMask(modifiers)};
    std::lock_guard lock(d->mutex);
    for (const auto &[ref, existing] : d->grabs) {
        if (existing.keycode == grab.keycode && existing.mask == grab.mask)
            return {statusInUse, std::nullopt};
    }
    const int status = d->grab(grab.keycode, grab.mask);
    d->scheduleDrain();
    if (status != statusNoError)
        return {status, std::nullopt};
    const Ref ref = d->nextRef++;
    d->grabs.emplace(ref, grab);
    return {statusNoError, ref};
}

void X11GlobalHotKey::unregisterHotKey(Ref ref)
{
    std::lock_guard lock(d->mutex);
    auto it = d->grabs.find(ref);
    if (it == d->grabs.end())
        return;
    d->ungrab(it->second.keycode, it->second.mask);
    d->grabs.erase(it);
    d->scheduleDrain();
}

void X11GlobalHotKey::typeOwnKeys(const std::function<void()> &type)
{
    if (!d->connection || d->grabs.empty()) {
        type();
        return;
    }
    // A hold would take them as well.
    d->release(true);
    // A passive grab takes keys typed through XTest like any other: ours are let go first, on
    // the server before the keys are typed, and taken again once the typing client has made its
    // round trip, by when the server has delivered them.
    {
        std::lock_guard lock(d->mutex);
        d->ungrabAllLocked();
    }
    type();
    {
        std::lock_guard lock(d->mutex);
        if (d->connection)
            d->grabAllAgainLocked();
    }
    d->scheduleDrain();
}

void X11GlobalHotKey::setPressHandler(std::function<void(Identifier)> handler)
{
    d->handler = std::move(handler);
}

std::uint32_t X11GlobalHotKey::lastPressTime()
{
    return lastPressTimestamp;
}

void X11GlobalHotKey::releaseKeyboard()
{
    // The call may end the holder's state, function included.
    std::function<void()> release;
    {
        std::lock_guard lock(releaseHeldKeyboardMutex);
        release = releaseHeldKeyboard;
    }
    if (release)
        release();
}

bool X11GlobalHotKey::holdsKeyboard()
{
    return keyboardHeld;
}

std::optional<std::chrono::steady_clock::time_point> X11GlobalHotKey::lastPressRead()
{
    const std::int64_t at = lastPressReadAt;
    if (at == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(at)));
}

std::optional<std::uint32_t> X11GlobalHotKey::keyCodeForNativeKey(std::uint32_t nativeKey)
{
    if (nativeKey > 255 || !d->ensureConnected() || !d->symbols)
        return std::nullopt;
    return keyCodeForKeysym(xcb_key_symbols_get_keysym(d->symbols, xcb_keycode_t(nativeKey), 0));
}

std::optional<std::uint32_t> X11GlobalHotKey::keyCodeForKeysym(std::uint32_t keysym)
{
    return X11KeysymTable::keyCodeForKeysym(keysym);
}

std::uint32_t X11GlobalHotKey::keysymForKeyCode(std::uint32_t keyCode)
{
    return X11KeysymTable::keysymForKeyCode(keyCode);
}

} // namespace vanto
