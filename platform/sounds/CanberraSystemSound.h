#pragma once

#include "platform/sounds/SystemSound.h"

#include <memory>
#include <optional>

namespace vanto {

class SerialQueue;

// Named sounds as events of the freedesktop sound theme, played through libcanberra on a
// worker thread of their own (connecting to the sound server may take its time); the beep is
// the X bell.
class CanberraSystemSound final : public SystemSound {
    Q_OBJECT
public:
    explicit CanberraSystemSound(QObject *parent = nullptr);
    ~CanberraSystemSound() override;

    static CanberraSystemSound &shared();

    // The sound-theme event of a named system sound: "Pop" is "message".
    static std::optional<QString> themeEvent(const QString &name);

    void play(const QString &name) override;
    void beep() override;

signals:
    // On the main thread, after each attempt: whether a sound server took the event.
    void playFinished(const QString &event, bool played);

private:
    struct Context;
    std::shared_ptr<Context> m_context;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace vanto
