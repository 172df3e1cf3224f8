#include "platform/sounds/CanberraSystemSound.h"

#include "base/MainQueue.h"
#include "base/SerialQueue.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <canberra.h>

namespace vanto {

namespace {
Q_LOGGING_CATEGORY(lcSound, "vanto.sound")
}

// Owned by the worker: created, used and destroyed there only.
struct CanberraSystemSound::Context {
    ca_context *context = nullptr;
    bool failed = false;

    ~Context()
    {
        if (context)
            ca_context_destroy(context);
    }

    // Opens the connection once; a desktop without a sound server stays silent for good.
    ca_context *open()
    {
        if (context || failed)
            return context;
        int result = ca_context_create(&context);
        if (result == CA_SUCCESS)
            result = ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Nimbra Vanto", CA_PROP_APPLICATION_ID,
                                             "com.nimbra.vanto", nullptr);
        if (result == CA_SUCCESS)
            result = ca_context_open(context);
        if (result != CA_SUCCESS) {
            qCInfo(lcSound, "no sound server: %s", ca_strerror(result));
            if (context)
                ca_context_destroy(context);
            context = nullptr;
            failed = true;
        }
        return context;
    }
};

CanberraSystemSound::CanberraSystemSound(QObject *parent)
    : SystemSound(parent)
    , m_context(std::make_shared<Context>())
    , m_queue(std::make_unique<SerialQueue>("com.nimbra.vanto.sound"))
{
}

CanberraSystemSound::~CanberraSystemSound()
{
    // The context goes with the last work item that holds it, on the worker.
    m_queue->async([context = std::move(m_context)]() mutable { context.reset(); });
    m_queue.reset();
}

CanberraSystemSound &CanberraSystemSound::shared()
{
    static auto *sound = new CanberraSystemSound();
    return *sound;
}

std::optional<QString> CanberraSystemSound::themeEvent(const QString &name)
{
    if (name == QLatin1String("Pop"))
        return QStringLiteral("message");
    return std::nullopt;
}

void CanberraSystemSound::play(const QString &name)
{
    const std::optional<QString> event = themeEvent(name);
    if (!event)
        return;
    QPointer<CanberraSystemSound> self(this);
    m_queue->async([self, context = m_context, event = *event] {
        bool played = false;
        if (ca_context *open = context->open()) {
            const QByteArray id = event.toUtf8();
            // Returns once the server has the request; the sound plays on the server's side.
            played = ca_context_play(open, 0, CA_PROP_EVENT_ID, id.constData(), nullptr) == CA_SUCCESS;
        }
        MainQueue::async([self, event, played] {
            if (self)
                emit self->playFinished(event, played);
        });
    });
}

void CanberraSystemSound::beep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace vanto
