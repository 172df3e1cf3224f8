#include "core/TextEditor/CodeTextViewLoader.h"

#include "base/FreedMemory.h"
#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"

#include <QLoggingCategory>
#include <QTextCursor>
#include <QThread>


namespace vanto {

Q_LOGGING_CATEGORY(lcCodeTextLoad, "vanto.editor", QtInfoMsg)

void CodeTextViewLoader::start(const QString &text, TextRange selection, const std::optional<QFont> &documentFont,
                               QObject *context, Done done)
{
    dropJob();
    m_loading = true;
    m_holding = false;
    m_text = text;
    m_selection = selection;
    const quint64 generation = ++m_generation;
    QPointer<QObject> receiver(context);
    QThread *guiThread = context->thread();
    CancellationFlag cancelled = m_cancelled;
    AbandonableWorkers::shared().start(
        [text = text, documentFont, receiver, guiThread, cancelled, generation, this, done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(build(text, documentFont, cancelled));
            // The mirror holds the text now: a reference kept here would make the view's first
            // edit copy it whole.
            text = QString();
            if (cancelled.isCancelled())
                return;
            if (result->document)
                result->document->moveToThread(guiThread);
            MainQueue::async([receiver, cancelled, generation, this, done, result] {
                // The loader lives as long as its view: a view that went, or a later load,
                // drops the result.
                if (!receiver || cancelled.isCancelled() || generation != m_generation)
                    return;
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

void CodeTextViewLoader::dropJob()
{
    m_cancelled.cancel();
    m_cancelled = CancellationFlag();
    ++m_generation;
}

void CodeTextViewLoader::cancel()
{
    dropJob();
    m_loading = false;
    m_holding = false;
    m_text = QString();
    m_keys.clear();
}

QTextDocument *CodeTextViewLoader::swapOut(QPlainTextEdit &view)
{
    QTextDocument *shown = view.document();
    auto *empty = new QTextDocument(&view);
    empty->setUndoRedoEnabled(false);
    empty->setDefaultFont(shown->defaultFont());
    empty->setDocumentLayout(new QPlainTextDocumentLayout(empty));
    view.setDocument(empty);
    shown->setParent(nullptr);
    // No thread of its own, so that the worker may delete it.
    shown->moveToThread(nullptr);
    std::shared_ptr<QTextDocument> handed(shown);
    // Queued behind running jobs, or dropped when the workers stop: either way it is freed.
    AbandonableWorkers::shared().start([handed = std::move(handed)]() mutable {
        handed.reset();
        FreedMemory::release();
    });
    return empty;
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
    if (m_keys.size() < keptKeys)
        m_keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(event.clone())));
    return true;
}

CodeTextViewLoader::Result CodeTextViewLoader::build(const QString &text, const std::optional<QFont> &documentFont,
                                                     const CancellationFlag &cancelled)
{
    Result result;
    result.mirror.reset(text);
    if (!documentFont || cancelled.isCancelled())
        return result;
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(*documentFont);
    // Filled a display segment at a time rather than from one copy of the whole shown text.
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    qsizetype from = 0;
    int count = 0;
    // The document's text grows by copies into buffers twice as large: what the allocator keeps
    // of the one left behind goes back to the system before the next, or a long text would cost
    // half as much again until the view goes.
    qsizetype trimAt = qsizetype(1) << 20;
    auto insert = [&](qsizetype to) {
        cursor.insertText(QStringView(text).sliced(from, to - from).toString());
        if (to >= trimAt) {
            FreedMemory::release();
            trimAt *= 2;
        }
    };
    for (const qsizetype at : result.mirror.displayBreaks()) {
        insert(at);
        cursor.insertBlock();
        from = at;
        if (++count % 256 == 0 && cancelled.isCancelled())
            return result;
    }
    insert(text.size());
    cursor.endEditBlock();
    if (text.size() >= qsizetype(1) << 20)
        FreedMemory::release();
    result.document = std::move(document);
    return result;
}

} // namespace vanto
