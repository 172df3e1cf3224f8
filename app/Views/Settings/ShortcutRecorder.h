#pragma once

#include "core/Services/HotKeyManager.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vanto {

class AppSettings;

// Records the global shortcut: while recording, an application-wide filter takes every key press
// (and shortcut override, else the panel's shortcuts would fire first), tests the key and stores
// an accepted one. Main thread only.
class ShortcutRecorder : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The key code a grab would take for the pressed key's native code.
        std::function<std::optional<std::uint32_t>(std::uint32_t nativeKey)> keyCodeForNativeKey;
        // Whether the pair is the shortcut registered now, once stored.
        std::function<HotKeyResult(std::uint32_t keyCode, std::uint32_t modifiers)> registration;
    };
    // The services of the running program: the shared hot-key manager.
    static Services systemServices();

    explicit ShortcutRecorder(AppSettings &settings, Services services = systemServices(), QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    void startRecording();
    // The one way out of recording: removes the filter.
    void stopRecording();
    void resetToDefault();

    bool isRecording() const { return m_recording; }
    QString errorMessage() const { return m_errorMessage; }
    QString successMessage() const { return m_successMessage; }

    // The recorder recording now, if any: a press of the current shortcut is grabbed on the root
    // window and never reaches the filter, so it is handed over here.
    static ShortcutRecorder *active();
    void recordCurrentShortcut();

    // Milliseconds the reset message stays.
    static constexpr int resetMessageMs = 3000;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(std::uint32_t keyCode, std::uint32_t modifiers);
    void setMessages(const QString &error, const QString &success);

    AppSettings &m_settings;
    Services m_services;
    bool m_recording = false;
    bool m_filterInstalled = false;
    QString m_errorMessage;
    QString m_successMessage;
};

} // namespace vanto
