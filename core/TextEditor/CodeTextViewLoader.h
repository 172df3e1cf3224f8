#pragma once

#include "base/CancellationFlag.h"
#include "core/TextEditor/CodeTextMirror.h"
#include "core/TextEditor/TextEditorSession.h"

#include <QKeyEvent>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace vanto {

// Builds what a code text view shows for a long text away from the GUI thread: the mirror (line
// breaks, display breaks, line starts). Meanwhile it keeps the selection asked for and the keys
// that came, for the view to apply once the result is in. A later start or a cancel drops the
// result of the one before.
class CodeTextViewLoader {
public:
    // Texts up to this many code units are shown at once.
    static constexpr qsizetype backgroundUnits = 1 << 17;
    // Keys kept while loading, beyond which they are dropped.
    static constexpr std::size_t keptKeys = 256;

    struct Result {
        CodeTextMirror mirror;
    };
    using Done = std::function<void(Result)>;

    CodeTextViewLoader() = default;
    ~CodeTextViewLoader() { cancel(); }
    CodeTextViewLoader(const CodeTextViewLoader &) = delete;
    CodeTextViewLoader &operator=(const CodeTextViewLoader &) = delete;

    // `done` runs on the GUI thread through `context`'s event loop, unless `context` went or a
    // later start() or cancel() came first. Keys kept so far stay for the new text.
    void start(const QString &text, TextRange selection, QObject *context, Done done);
    // Loading, with no text yet to load: the text is still being read.
    void hold(TextRange selection);
    void cancel();
    bool isLoading() const { return m_loading; }
    bool isHolding() const { return m_holding; }
    const QString &text() const { return m_text; }
    TextRange selection() const { return m_selection; }
    void setSelection(TextRange range) { m_selection = range; }

    // Keeps a key the view would act on (moving, typing, deleting) for later; false for others,
    // which go on to the window (Escape, the window's own keys).
    bool keep(const QKeyEvent &event);
    std::vector<std::unique_ptr<QKeyEvent>> takeKeys() { return std::exchange(m_keys, {}); }

    // The work itself. Runs on any thread.
    static Result build(const QString &text);

private:
    // Drops the running job's result.
    void dropJob();

    bool m_loading = false;
    bool m_holding = false;
    QString m_text;
    TextRange m_selection;
    quint64 m_generation = 0;
    CancellationFlag m_cancelled;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
};

} // namespace vanto
