/*
 * Builds the mirror of a text on a worker and hands it to the caller's callback on the main queue,
 * keeping the keys pressed meanwhile. A hold enters the same loading state with no job and no
 * text. Starting, holding and cancelling each drop the job before them, so a result arrives only
 * if its flag, its generation and its receiver all still stand.
 */
#include "core/TextEditor/CodeTextViewLoader.h"

#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"

#include <QLoggingCategory>

namespace vanto {

Q_LOGGING_CATEGORY(lcCodeTextLoad, "vanto.editor", QtInfoMsg)

void CodeTextViewLoader::start(const QString &text, TextRange selection, QObject *context, Done done)
{
    dropJob();
    m_loading = true;
    m_holding = false;
    m_text = text;
    m_selection = selection;
    const quint64 generation = ++m_generation;
    QPointer<QObject> receiver(context);
    CancellationFlag cancelled = m_cancelled;
    AbandonableWorkers::shared().start(
        [text = text, receiver, cancelled, generation, this, done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(build(text));
            // The mirror holds the text now: a reference kept here would make the view's first
            // edit copy it whole.
            text = QString();
            if (cancelled.isCancelled())
                return;
            // The order of the tests below matters: `this` may be gone with the receiver, so
            // m_generation is read last.
            MainQueue::async([receiver, cancelled, generation, this, done, result] {
                // The loader lives as long as its view: a view that went, or a later load,
                // drops the result.
                if (!receiver || cancelled.isCancelled() || generation != m_generation)
                    return;
                // The loading state ends before the callback runs, so that the callback already
                // sees a loader at rest and may start another load.
                m_loading = false;
                m_text = QString();
                const qsizetype size = result->mirror.text().size();
                done(std::move(*result));
                qCDebug(lcCodeTextLoad) << "took in a text of" << size << "code units";
            });
        },
        cancelled);
}

void CodeTextViewLoader::hold(TextRange selection)
{
    dropJob();
    m_loading = true;
    m_holding = true;
    m_text = QString();
    m_selection = selection;
}

// A cancelled flag stays with the old job, so the next one needs a fresh flag.
void CodeTextViewLoader::dropJob()
{
    m_cancelled.cancel();
    m_cancelled = CancellationFlag();
    ++m_generation;
}

// Only here are the kept keys dropped; those pressed during a hold survive into the load that
// follows.
void CodeTextViewLoader::cancel()
{
    dropJob();
    m_loading = false;
    m_holding = false;
    m_text = QString();
    m_keys.clear();
}

bool CodeTextViewLoader::keep(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;
    default:
        // Typed text; a key with Ctrl or Alt belongs to a shortcut.
        if (event.text().isEmpty() || !event.text().front().isPrint()
            || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        break;
    }
    // Beyond keptKeys a key is lost but still reported as taken. The clone outlives the caller's
    // event.
    if (m_keys.size() < keptKeys)
        m_keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(event.clone())));
    return true;
}

// Runs on the worker, so it touches no member.
CodeTextViewLoader::Result CodeTextViewLoader::build(const QString &text)
{
    Result result;
    result.mirror.reset(text);
    return result;
}

} // namespace vanto
