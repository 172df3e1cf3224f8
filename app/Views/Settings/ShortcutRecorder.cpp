/*
 * Turns a key press into the global shortcut. Between startRecording and stopRecording an
 * application-wide event filter swallows key presses, translates each into a key code and
 * modifiers, and queues apply() to run after the event. apply() stores the pair in the settings,
 * then asks the registration service whether it took effect, and leaves either an error or a
 * success message. Listeners read the state and messages on changed(), so these are updated before
 * the signal is emitted.
 */
#include "app/Views/Settings/ShortcutRecorder.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "core/Services/KeyHelper.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace vanto {

namespace {

// Set when recording starts and cleared by stopRecording(), which the destructor also runs, so it
// does not outlast the recorder it points to.
ShortcutRecorder *activeRecorder = nullptr;

// Keys that cannot be a shortcut alone. In Ctrl, Shift, V the first two presses are swallowed and
// recording goes on; the press of V then carries both as its modifiers.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorder::Services ShortcutRecorder::systemServices()
{
    Services services;
    services.keyCodeForNativeKey = [](std::uint32_t nativeKey) {
        return HotKeyManager::shared().keyCodeForNativeKey(nativeKey);
    };
    services.registration = [](std::uint32_t keyCode, std::uint32_t modifiers) {
        const HotKeyManager &manager = HotKeyManager::shared();
        // Only compares the manager's present state and registers nothing, so the answer has
        // meaning only after the pair has been stored.
        if (manager.isRegistered() && manager.currentKeyCode() == keyCode && manager.currentModifiers() == modifiers)
            return HotKeyResult::success();
        return HotKeyResult::failure(HotKeyError::registrationFailed(GlobalHotKey::statusUnknownKey));
    };
    return services;
}

ShortcutRecorder::ShortcutRecorder(AppSettings &settings, Services services, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_services(std::move(services))
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
}

ShortcutRecorder *ShortcutRecorder::active()
{
    return activeRecorder;
}

void ShortcutRecorder::startRecording()
{
    setMessages({}, {});
    m_recording = true;
    // The flag keeps a second start from installing the filter again.
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
    activeRecorder = this;
    emit changed();
}

void ShortcutRecorder::stopRecording()
{
    // Filter and active pointer are released before the recording check, so a call while idle
    // still clears them but emits nothing.
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_filterInstalled = false;
    if (activeRecorder == this)
        activeRecorder = nullptr;
    if (!m_recording)
        return;
    m_recording = false;
    emit changed();
}

void ShortcutRecorder::recordCurrentShortcut()
{
    if (m_recording)
        apply(m_settings.hotKeyKeyCode(), m_settings.hotKeyModifiers());
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_recording)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key comes back as a press instead of firing a shortcut.
        event->accept();
        return true;
    }
    // Key releases and all other events go on to their receivers untouched.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);

    const auto *key = static_cast<QKeyEvent *>(event);
    event->accept();
    if (key->key() == Qt::Key_Escape) {
        // The zero timer waits until this event has been handled before recording ends. With the
        // recorder as context, the call is dropped if the recorder is destroyed first.
        QTimer::singleShot(0, this, &ShortcutRecorder::stopRecording);
        return true;
    }
    if (isModifierKey(key->key()))
        return true;
    std::optional<std::uint32_t> keyCode;
    // The native code is tried first; Qt's key value is the fallback when there is no code or no
    // match. A key that neither can translate is swallowed and recording continues.
    if (key->nativeScanCode() != 0 && m_services.keyCodeForNativeKey)
        keyCode = m_services.keyCodeForNativeKey(key->nativeScanCode());
    if (!keyCode)
        keyCode = KeyHelper::qtKeyToKeyCode(key->key());
    if (!keyCode)
        return true;
    // Escape on any layout stops, and can never become the shortcut.
    if (*keyCode == 53) {
        QTimer::singleShot(0, this, &ShortcutRecorder::stopRecording);
        return true;
    }
    const std::uint32_t modifiers = KeyHelper::qtToCarbonModifiers(key->modifiers());
    // Code and modifiers are copied into the lambda because the event no longer exists when it
    // runs.
    QTimer::singleShot(0, this, [this, code = *keyCode, modifiers] { apply(code, modifiers); });
    return true;
}

void ShortcutRecorder::apply(std::uint32_t keyCode, std::uint32_t modifiers)
{
    const HotKeyResult stored = m_settings.updateHotKey(keyCode, modifiers);
    // A refused pair leaves recording on, so another can be pressed at once. Once a pair is
    // stored, recording ends whatever the registration answers.
    if (!stored) {
        setMessages(stored.error().errorDescription(), {});
        emit changed();
        return;
    }
    const HotKeyResult registered =
        m_services.registration ? m_services.registration(keyCode, modifiers) : HotKeyResult::success();
    if (registered) {
        setMessages({}, L10nFormat(QStringLiteral("settings.shortcuts.updated"), QStringLiteral("Shortcut updated to %@"),
                                   m_settings.hotKeyDisplayString()));
    } else {
        setMessages(registered.error().errorDescription(), {});
    }
    emit changed();
    stopRecording();
}

void ShortcutRecorder::resetToDefault()
{
    stopRecording();
    setMessages({}, {});
    const HotKeyResult stored =
        m_settings.updateHotKey(KeyHelper::defaultHotKeyKeyCode, KeyHelper::defaultHotKeyModifiers);
    if (!stored) {
        setMessages(stored.error().errorDescription(), {});
        emit changed();
        return;
    }
    const QString text = L10n(QStringLiteral("settings.shortcuts.reset_to"), QString::fromUtf8("Reset to default ⌃⇧V"));
    setMessages({}, text);
    emit changed();
    QTimer::singleShot(resetMessageMs, Qt::PreciseTimer, this, [this, text] {
        // A message that has replaced this one in the meantime is left alone.
        if (m_successMessage == text) {
            m_successMessage.clear();
            emit changed();
        }
    });
}

// Sets both texts so that an error and a success never show together. It emits nothing; callers
// follow with changed() where needed.
void ShortcutRecorder::setMessages(const QString &error, const QString &success)
{
    m_errorMessage = error;
    m_successMessage = success;
}

} // namespace vanto
