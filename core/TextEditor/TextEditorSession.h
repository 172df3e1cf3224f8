#pragma once

#include "base/CancellationFlag.h"
#include "core/TextEditor/CodeJSON.h"
#include "core/TextEditor/CodeTextColumns.h"
#include "core/RichText/PreviewTextFormat.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vanto {

class DelayedWorkItem;
class Scheduler;
class SerialQueue;

// A range of UTF-16 code units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The whole text or the selected part of it, stamped with the revision it was taken at.
struct TextEditorSnapshot {
    QString text;
    QUuid revision;
    bool isSelection = false;
};

// The outcome of the last JSON tool run.
struct TextEditorJSONStatus {
    enum class Kind { Invalid, Valid, TooLarge };
    Kind kind = Kind::Valid;
    CodeJSONError error; // for Invalid only

    static TextEditorJSONStatus valid() { return {Kind::Valid, {}}; }
    static TextEditorJSONStatus tooLarge() { return {Kind::TooLarge, {}}; }
    static TextEditorJSONStatus invalid(const CodeJSONError &error) { return {Kind::Invalid, error}; }
    friend bool operator==(const TextEditorJSONStatus &a, const TextEditorJSONStatus &b)
    {
        return a.kind == b.kind && (a.kind != Kind::Invalid || a.error == b.error);
    }
};

// The text view a session is shown in. It reports its changes back through the session's
// nativeChanged(), nativeSelectionChanged() and refreshUndo(), and clears its link with
// attachView(nullptr) before it goes away.
class TextEditorNativeView {
public:
    virtual ~TextEditorNativeView() = default;
    virtual bool isEditable() const = 0;
    // Replaces the range and reports the new text and selection back to the session.
    virtual void replaceRange(TextRange range, const QString &replacement) = 0;
    virtual TextRange selectedRange() const = 0;
    virtual void setSelectedRange(TextRange range) = 0;
    virtual void scrollRangeToVisible(TextRange range) = 0;
    // The view's own, incrementally kept line starts; none while it has not taken in its text.
    virtual QList<qsizetype> lineStarts() const = 0;
    // The session is disposed: empty the text without reporting it and forget the session.
    virtual void detachSession() = 0;
    // True when replaceRange() of an editable view always reports the new text and line starts
    // back: the session then lets go of its own references while the view edits, so that the
    // view's copies are not shared and are edited in place rather than copied whole.
    virtual bool reportsEveryReplacement() const { return false; }
};

// The document model of the text and code editor: the working and the original text, the
// selection, view options, the language (chosen or detected), find and replace, the JSON tools
// and one undo stack. Background work (the text scan, detection, JSON jobs) runs on a serial
// worker; a result is applied on the main thread only while its token and the text revision
// still match. Texts are compared under canonical equivalence, except that a report of new
// text from the view is accepted whenever its code units differ.
//
// Every published value announces objectWillChange() before it changes and changed() after.
// Main thread only.
class TextEditorSession : public QObject {
    Q_OBJECT

public:
    // `scheduler` delays the scan and detection; it must outlive the session.
    TextEditorSession(const QString &text, qint64 highlightByteLimit, qint64 jsonByteLimit, Scheduler &scheduler,
                      QObject *parent = nullptr);
    // Makes the text on a worker: `read` runs there and must touch nothing of the session. Until
    // its text is in, the session isReading(): its text is empty, it takes no edits, and its scan,
    // its language guess and a JSON tool asked for meanwhile wait for the text.
    using TextReader = std::function<QString()>;
    TextEditorSession(TextReader read, qint64 highlightByteLimit, qint64 jsonByteLimit, Scheduler &scheduler,
                      QObject *parent = nullptr);
    ~TextEditorSession() override;

    static constexpr std::chrono::milliseconds scanDelay{60};
    static constexpr std::chrono::milliseconds detectionDelay{100};
    static constexpr qint64 detectionSampleBytes = 131072;

    // Published state.
    const QString &text() const { return m_text; }
    // The text the session was opened with, or the one last written back.
    const QString &original() const { return m_original; }
    bool isReading() const { return m_reading; }
    const QUuid &revision() const { return m_revision; }
    TextRange selection() const { return m_selection; }
    const QString &languageID() const { return m_languageID; }
    bool automaticallyDetectsLanguage() const { return m_automaticallyDetectsLanguage; }
    bool wrapsLongLines() const { return m_wrapsLongLines; }
    void setWrapsLongLines(bool value);
    bool showsInvisibles() const { return m_showsInvisibles; }
    void setShowsInvisibles(bool value);
    double zoom() const { return m_zoom; }
    void setZoom(double value);
    bool showsFind() const { return m_showsFind; }
    void setShowsFind(bool value);
    std::optional<PreviewTextFormat> originalFormat() const { return m_originalFormat; }
    void setOriginalFormat(std::optional<PreviewTextFormat> value);
    const QString &findText() const { return m_findText; }
    void setFindText(const QString &value); // rescans when it changed
    const QString &replacement() const { return m_replacement; }
    void setReplacement(const QString &value);
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool value); // always rescans
    const QList<TextRange> &matches() const { return m_matches; }
    qint64 characterCount() const { return m_characterCount; }
    const QList<qsizetype> &lineOffsets() const { return m_lineOffsets; }
    bool hasUnexportedChanges() const { return m_hasUnexportedChanges; }
    bool isProcessing() const { return m_isProcessing; }
    // A language guess is scheduled or running and has not answered yet.
    bool isDetectingLanguage() const { return m_detecting; }
    const std::optional<TextEditorJSONStatus> &jsonStatus() const { return m_jsonStatus; }
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    qint64 highlightByteLimit() const { return m_highlightByteLimit; }
    qint64 jsonByteLimit() const { return m_jsonByteLimit; }

    // Derived values.
    bool showsJSONTools() const;
    bool canReset() const;
    std::pair<qint64, qint64> lineColumn() const; // both 1-based
    qint64 selectionCount() const;
    TextRange safeRange(TextRange range) const;

    // Reports from the text view.
    void nativeChanged(const QString &newText, const std::optional<QList<qsizetype>> &lineStarts = std::nullopt);
    void nativeSelectionChanged(TextRange range);
    void refreshUndo();

    // Programmatic edits; each is one undoable step.
    void edit(TextRange range, const QString &replacement);
    // What the keyboard or an input method typed into the view: like edit(), but it joins the
    // undo step of the typing before it while the caret stayed where that typing left it.
    void type(TextRange range, const QString &replacement);
    void replaceText(const QString &replacement);
    void reset();
    void select(TextRange range);
    void undo();
    void redo();
    void indent(bool unindent);

    // An empty id (none) turns automatic detection on; an id chooses that language.
    void selectLanguage(const std::optional<QString> &id);

    void processJSON(CodeJSONAction action);
    void cancelProcessing();

    // Export.
    TextEditorSnapshot documentSnapshot() const;
    std::optional<TextEditorSnapshot> snapshot(bool selectionOnly) const;
    void markExported(const TextEditorSnapshot &snapshot);
    void acceptUpdatedOriginal(const TextEditorSnapshot &snapshot);

    // Find and replace.
    void refreshMatches();
    void findNext(bool backwards);
    void replaceCurrent();
    void replaceAll();

    // The attached text view, or none.
    TextEditorNativeView *nativeView() const { return m_nativeView; }
    void attachView(TextEditorNativeView *view) { m_nativeView = view; }

    void dispose();
    bool isDisposed() const { return m_disposed; }

    // The serial worker "com.nimbra.core.text-editor"; tests flush it with sync().
    SerialQueue &worker() { return *m_worker; }

signals:
    void objectWillChange();
    void changed();

private:
    // What undoes (or redoes) one step: the text now at `range` goes back to `text`, and the
    // selection to `selection`. Only the replaced part is kept, never the whole text.
    struct UndoStep {
        TextRange range;
        QString text;
        TextRange selection;
    };
    enum class UndoMode { Normal, Undoing, Redoing };

    // A text and what comparing it needs, made on any thread.
    struct Intake {
        QString text;
        bool plain = true;
        QString decomposed;
    };
    static Intake intake(const QString &text);
    void takeIn(Intake intake);

    template <typename T, typename V>
    void publish(T &member, V &&value)
    {
        emit objectWillChange();
        member = std::forward<V>(value);
        emit changed();
    }
    void apply(TextRange range, const QString &replacement, bool typed);
    void registerUndo(UndoStep step);
    bool joinsTyping(TextRange range) const;
    void stepBack(std::vector<UndoStep> &from, UndoMode mode);
    void noteSelection(TextRange range);
    void detectLanguage();
    void recomputeUnexportedChanges();
    bool isCurrentText(const TextEditorSnapshot &snapshot) const;
    // `otherPlain`: the other text is plain (see m_textPlain).
    bool equalsCanonically(const QString &other, bool otherPlain, const QString &otherDecomposed) const;

    QString m_text;
    QString m_original;
    QString m_originalDecomposed;
    // Plain: no code unit from U+00C0 on, so the text is its own canonical decomposition and
    // two plain texts are canonically equal only when equal. Lets typing skip decomposing.
    bool m_textPlain = true;
    bool m_originalPlain = true;
    bool m_exportedPlain = true;
    bool m_plainAfterEdit = false;
    QUuid m_revision;
    TextRange m_selection;
    QString m_languageID = QStringLiteral("plain-text");
    bool m_automaticallyDetectsLanguage = false;
    bool m_wrapsLongLines = true;
    bool m_showsInvisibles = false;
    double m_zoom = 1.0;
    bool m_showsFind = false;
    std::optional<PreviewTextFormat> m_originalFormat;
    QString m_findText;
    QString m_replacement;
    bool m_caseSensitive = false;
    QList<TextRange> m_matches;
    qint64 m_characterCount = 0;
    QList<qsizetype> m_lineOffsets{0};
    bool m_lineOffsetsCurrent = false; // they are the current text's (else a scan is due)
    CodeTextColumns m_columns;
    bool m_hasUnexportedChanges = false;
    bool m_isProcessing = false;
    std::optional<TextEditorJSONStatus> m_jsonStatus;
    bool m_canUndo = false;
    bool m_canRedo = false;
    qint64 m_highlightByteLimit;
    qint64 m_jsonByteLimit;
    std::optional<QString> m_exportedText;
    QString m_exportedDecomposed;
    bool m_disposed = false;
    bool m_reading = false;
    CancellationFlag m_readCancelled;
    std::optional<CodeJSONAction> m_jsonAfterReading;
    QUuid m_jsonToken;
    QUuid m_searchToken;
    QUuid m_detectionToken;
    bool m_detecting = false;
    std::shared_ptr<DelayedWorkItem> m_searchWork;
    std::shared_ptr<DelayedWorkItem> m_detectionWork;
    std::vector<UndoStep> m_undoSteps;
    std::vector<UndoStep> m_redoSteps;
    UndoMode m_undoMode = UndoMode::Normal;
    bool m_applying = false;
    bool m_textReleased = false; // the view is editing; its report brings the text back
    // Typing joins the last undo step while the caret stays at m_typingCaret.
    bool m_coalescing = false;
    qsizetype m_typingCaret = 0;
    TextEditorNativeView *m_nativeView = nullptr;
    Scheduler &m_scheduler;
    std::unique_ptr<SerialQueue> m_worker;
};

} // namespace vanto
