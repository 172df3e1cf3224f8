#include "tests/app/AppKit/HostileContentReplay.h"

#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "base/AbandonableWorkers.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Preview/PreviewTextView.h"
#include "core/TextEditor/CodeEditorView.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/TextEditor/TextEditorSession.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/Wait.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <future>
#include <memory>

namespace vanto::test {

namespace {

CapturedClipboardPayload::Content replayPayload(const HostileContent &content)
{
    switch (content.kind) {
    case HostileContent::Kind::text:
        return CapturedClipboardPayload::Text{content.text};
    case HostileContent::Kind::html:
        return CapturedClipboardPayload::RichText{content.text, ClipboardTextFormats(std::nullopt, content.rich, std::nullopt)};
    case HostileContent::Kind::rtf:
        return CapturedClipboardPayload::RichText{content.text, ClipboardTextFormats(content.rich, std::nullopt, std::nullopt)};
    case HostileContent::Kind::files: {
        QList<QUrl> urls;
        for (const QString &path : content.paths)
            urls << FileReferenceCodec::fileURL(path);
        // As the capture worker hands it over: the parsed files travel with the list.
        return CapturedClipboardPayload::File{FileReferenceCodec::encode(urls), QStringLiteral("files"), 0, urls};
    }
    }
    return CapturedClipboardPayload::Text{content.text};
}

// No preview inside `root` still converting on its workers.
bool replayConverted(const QWidget *root)
{
    if (!root)
        return true;
    const auto views = root->findChildren<PreviewTextView *>();
    return std::none_of(views.begin(), views.end(), [](const PreviewTextView *view) { return view->isConverting(); });
}

void replayScrollToEnd(QWidget *root)
{
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisible())
            continue;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    }
}

} // namespace

HostileContentReplay::HostileContentReplay(CoordinatorHarness &harness)
    : m_harness(harness)
{
}

QString HostileContentReplay::run(const HostileContent &content, int boundMs)
{
    CoordinatorHarness &h = m_harness;
    QString failed;
    // A job abandoned by an earlier run that did not finish may still be running: then the end
    // of this run cannot wait for the workers to be idle.
    const bool workersBusyBefore = AbandonableWorkers::shared().isBusy();
    const auto step = [&](const QString &name, const std::function<void()> &action,
                          const std::function<bool()> &done = [] { return true; }) {
        if (!failed.isEmpty())
            return;
        if (onStep)
            onStep(name);
        if (action)
            action();
        // What the action posted (a repaint, a deferred refresh) belongs to this step too.
        const auto posted = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(qApp, [posted] { *posted = true; }, Qt::QueuedConnection);
        if (!waitUntil([&] { return *posted && done(); }, boundMs))
            failed = name + QStringLiteral(": not finished");
    };

    // Made on a thread of its own, as the capture worker makes it: the GUI thread only takes it.
    auto made = std::async(std::launch::async, [&content] { return replayPayload(content); });
    if (!waitUntil([&made] { return made.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, boundMs))
        return QStringLiteral("keep the copy: the payload was not made");
    CapturedClipboardPayload::Content payload = made.get();
    step(QStringLiteral("keep the copy"), [&] {
        const int captured = h.capturedCount;
        const int blocked = h.blockedCount;
        // A rich copy may take longer to keep than the harness waits: then waited for here.
        const bool kept = h.capture(std::move(payload))
            || (waitUntil([&] { return h.capturedCount > captured || h.blockedCount > blocked; }, boundMs)
                && h.capturedCount > captured && h.reload());
        if (!kept)
            failed = QStringLiteral("keep the copy: refused (kept %1, blocked %2, %3 bytes)")
                         .arg(h.capturedCount - captured)
                         .arg(h.blockedCount - blocked)
                         .arg(content.byteSize());
    });
    if (!failed.isEmpty())
        return failed;
    const ClipboardItem item = h.manager->items().front();

    // The inspector.
    std::unique_ptr<ClipboardItemPreviewView> inspector;
    step(
        QStringLiteral("inspector"),
        [&] {
            inspector = std::make_unique<ClipboardItemPreviewView>(item, *h.store, true, *h.manager, *h.settings);
            inspector->resize(420, 560);
            inspector->show();
        },
        [&] { return replayConverted(inspector.get()); });
    step(QStringLiteral("inspector: scroll to the end"), [&] { replayScrollToEnd(inspector.get()); },
         [&] { return replayConverted(inspector.get()); });
    step(QStringLiteral("inspector: close"), [&] { inspector.reset(); });

    // The preview window.
    PreviewWindowController window(*h.manager);
    window.discardDecision = [](PreviewWindowController::DecisionHandler decide) { decide(1); };
    h.manager->previewAccess = [] { return true; };
    const auto settled = [&] {
        TextEditorSession *session = window.textEditor();
        return (!session || !session->isProcessing()) && replayConverted(window.window());
    };
    // The language guess and the colouring come after delays of their own: the text is coloured
    // for the language guessed for the text now shown once the view's last colouring was of them.
    QUuid colouredRevision;
    QString colouredLanguage;
    QObject colourWatch; // ends the connection below with this run
    const auto coloured = [&] {
        TextEditorSession *session = window.textEditor();
        if (!session)
            return true;
        if (session->isDetectingLanguage())
            return false;
        return !window.window()->findChild<CodeTextView *>()
            || (colouredRevision == session->revision() && colouredLanguage == session->languageID());
    };
    step(
        QStringLiteral("preview window"),
        [&] {
            window.present(item.id());
            if (auto *view = window.window()->findChild<CodeTextView *>()) {
                QObject::connect(view, &CodeTextView::coloured, &colourWatch, [&] {
                    if (TextEditorSession *session = window.textEditor()) {
                        colouredRevision = session->revision();
                        colouredLanguage = session->languageID();
                    }
                });
            }
        },
        settled);
    step(QStringLiteral("preview window: language and colours"), {}, [&] { return settled() && coloured(); });
    step(
        QStringLiteral("preview window: Ctrl+End"),
        [&] {
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
            replayScrollToEnd(window.window());
        },
        settled);
    if (TextEditorSession *session = window.textEditor()) {
        step(
            QStringLiteral("preview window: find"),
            [&] {
                session->setShowsFind(true);
                session->setFindText(content.needle);
                session->findNext(false);
                session->findNext(true);
            },
            settled);
        step(QStringLiteral("preview window: zoom"), [&] { session->setZoom(2.0); }, settled);
        step(QStringLiteral("preview window: format"), [&] { session->processJSON(CodeJSONAction::Format); },
             [&] { return settled() && coloured(); });
        // Valid, invalid or over the limit: a Format that does not run says why, and the editor
        // shows it wherever it offers the JSON tools.
        if (failed.isEmpty() && !session->jsonStatus())
            failed = QStringLiteral("preview window: format: no JSON status");
        const auto *editor = window.window()->findChild<CodeEditorView *>();
        if (failed.isEmpty() && session->showsJSONTools() && editor && !editor->jsonStatusText())
            failed = QStringLiteral("preview window: format: the editor shows no JSON status");
        if (content.kind == HostileContent::Kind::html || content.kind == HostileContent::Kind::rtf) {
            step(
                QStringLiteral("preview window: original form"),
                [&] {
                    session->setOriginalFormat(content.kind == HostileContent::Kind::html ? PreviewTextFormat::html
                                                                                          : PreviewTextFormat::rtf);
                },
                settled);
        }
    }
    step(
        QStringLiteral("preview window: Ctrl+W"),
        [&] { QTest::keyClick(window.window()->windowHandle(), Qt::Key_W, Qt::ControlModifier); },
        [&] { return !window.window()->isVisible(); });
    if (!failed.isEmpty()) {
        // A step that did not finish leaves nothing open behind it; its jobs are abandoned.
        window.forceClose(std::nullopt);
        h.manager->clearAll();
        h.settle();
        return failed;
    }
    // The views' jobs on the shared workers end too: one still reading when the process ends
    // would meet Qt's statics (the MIME database) being torn down.
    step(
        QStringLiteral("forget the copy"),
        [&] {
            window.forceClose(std::nullopt);
            h.manager->clearAll();
            h.settle();
        },
        [&] { return workersBusyBefore || !AbandonableWorkers::shared().isBusy(); });
    return failed;
}

} // namespace vanto::test
