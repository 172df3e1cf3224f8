#pragma once

#include "core/TextEditor/CodeColourMap.h"
#include "core/TextEditor/CodeLineNumberLabel.h"
#include "core/TextEditor/CodeSyntaxHighlighter.h"
#include "core/TextEditor/CodeTextMirror.h"
#include "core/TextEditor/CodeTextViewLoader.h"
#include "core/Preview/PreviewStyle.h"
#include "core/TextEditor/TextEditorSession.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class DelayedWorkItem;
class Scheduler;
class CodeLineRuler;
class CodeTextSurface;

// The editing surface of the text and code editor. The session's text stays the document:
// QTextDocument folds CR and CR LF into one block separator, and a very long line shows as
// display segments of bounded length (DisplaySegments), so the view keeps the exact text beside
// it (CodeTextMirror) and maps its positions to the session's offsets. Every edit (typing, drop, paste, undo) becomes one session edit, typing one that may
// join the typing before it in the session's undo; the document's own undo is off. Colours are layout formats only; they never enter the text.
//
// A text longer than CodeTextViewLoader::backgroundUnits would cost the document several times
// its size: it is shown by a CodeTextSurface over the whole view, which paints the mirror's text
// (shared with the session), while the document stays empty. The choice is made again whenever
// the view takes in a whole text; edits keep it.
class CodeTextView : public QPlainTextEdit, public TextEditorNativeView {
    Q_OBJECT

public:
    using CopyOutput = std::function<void(const TextEditorSnapshot &, std::function<void(bool)>)>;
    using PasteInput = std::function<std::optional<QString>()>;

    static constexpr std::chrono::milliseconds colouringDelay{80};

    // `scheduler` delays the colouring; it must outlive the view.
    CodeTextView(TextEditorSession *session, Scheduler &scheduler, QWidget *parent = nullptr);
    ~CodeTextView() override;

    void setCopyOutput(CopyOutput output) { m_copyOutput = std::move(output); }
    void setPasteInput(PasteInput input) { m_pasteInput = std::move(input); }
    void setEditable(bool editable);
    void setPreviewStyle(const PreviewStyle &style);
    void setShowsLineNumbers(bool shows);

    // Brings the view in line with the session's text, options and find matches, and starts a
    // colouring when the colouring key changed.
    void syncWithSession();

    TextEditorSession *session() const { return m_session; }
    // The exact text shown (the session's form, not the document's), or being loaded.
    const QString &text() const { return m_loader.isLoading() ? m_loader.text() : m_mirror.text(); }
    // A long text is taken in on a worker, and a text the session still reads is
    // waited for: meanwhile the view shows nothing, takes no edits, and keeps the selection and
    // the keys that come for when the text is in.
    bool isLoading() const { return m_loader.isLoading(); }
    const CodeTextLineIndex &logicalLines() const { return m_mirror.lines(); }
    int documentPosition(qsizetype offset) const { return m_mirror.documentPosition(offset); }
    // The surface showing a long text; null while the document shows the text.
    CodeTextSurface *surface() const { return m_surface; }
    qsizetype sessionOffset(int position) const { return m_mirror.offsetOf(position); }

    // Copy (or cut) the selection through the owner; paste the owner's text over the selection.
    void output(bool cut);
    void pasteFromOwner();
    // What a drag (and a move inside the view) carries: the text of the selected offsets, as a
    // copy gives it. The document's plain text has a line feed for every display break, CR LF
    // and line separator.
    QMimeData *createMimeDataFromSelection() const override;

    // Paints the find matches in the visible range (after scrolling, and on every sync).
    void paintFind();

    // The ruler's width in points and the numbers it shows for the visible lines.
    qreal rulerThickness() const;
    QList<CodeLineNumberLabel> rulerLabels() const;
    QFont rulerFont() const;
    bool showsLineNumbers() const { return m_showsLineNumbers; }

    // Tokens applied to the document by the last finished colouring (empty when uncoloured, and
    // for a long text, whose colours go to the surface as a map).
    const QList<CodeSyntaxToken> &appliedTokens() const { return m_appliedTokens; }
    // The colours of a long text applied by the last finished colouring (empty otherwise).
    const CodeColourMap &appliedColours() const { return m_appliedColours; }
    int findHighlightCount() const { return int(m_findRanges.size()); }
    // The document ranges of the find matches painted in the visible part.
    const QList<std::pair<int, int>> &findHighlights() const { return m_findRanges; }

    // TextEditorNativeView
    bool isEditable() const override;
    void replaceRange(TextRange range, const QString &replacement) override;
    TextRange selectedRange() const override;
    void setSelectedRange(TextRange range) override;
    void scrollRangeToVisible(TextRange range) override;
    // None while loading: the session counts them itself.
    QList<qsizetype> lineStarts() const override { return isLoading() ? QList<qsizetype>() : m_mirror.lines().starts; }
    void detachSession() override;
    bool reportsEveryReplacement() const override { return true; }

signals:
    void coloured();
    void loadingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool handleKey(QKeyEvent *event, bool overrideOnly);
    void showContextMenu(QPoint globalPosition);
    void pasteAt(qsizetype offset);
    // A drag out of this view dropped back into it: the selected text moves to the offset.
    void moveSelectionTo(qsizetype offset);
    // Puts the surface over the view for the mirror's text, or takes it away.
    void showLongText(bool shows);
    // Gives the surface the view's font, colours, options and editability, where they changed.
    void syncSurface();
    void documentChanged(int position, int removed, int added);
    void applyToDocument(qsizetype location, qsizetype length, const QString &replacement);
    void resetText(const QString &text, TextRange selection);
    // Shows the session's text: at once, on a worker (loadText), or once the session has read it.
    void takeSessionText();
    // Takes in a long text on a worker, for the surface to show.
    void loadText(const QString &text, TextRange selection);
    void finishLoading(CodeTextViewLoader::Result loaded);
    void resyncDocument();
    // Writes what differs between the document and the text within `window` back into the
    // document; false when they still differ after it.
    bool writeDifference(std::pair<int, int> window);
    std::pair<int, int> breaksWindow(const CodeTextMirror::Edit &edit) const;
    bool handleSegmentKey(QKeyEvent *event);
    bool handleLongLineKey(QKeyEvent *event);
    void reportSelection();
    void scheduleColouring();
    // Whether a colouring's result is still for the session's text and language, and the latest asked for.
    bool colouringIsCurrent(const QUuid &revision, const QString &language, const QUuid &token) const;
    void applyTokens(const QList<CodeSyntaxToken> &tokens);
    void applyColours(const CodeColourMap &colours);
    void refreshRuler();
    QFont editorFont() const;

    QPointer<TextEditorSession> m_session;
    Scheduler &m_scheduler;
    CodeTextMirror m_mirror;
    CodeTextMirror::Edit m_lastEdit; // of the mirror's latest replace
    CopyOutput m_copyOutput;
    PasteInput m_pasteInput;
    PreviewStyle m_style;
    bool m_editable = true;
    bool m_forceEditable = false;
    bool m_takingDrop = false; // a drop goes to the session, not through Qt's insertion
    bool m_applying = false;
    bool m_reporting = false;
    bool m_syncPending = false;
    bool m_resyncPending = false;
    std::optional<TextRange> m_resyncSelection; // where the caret goes when the document is put back
    std::pair<int, int> m_resyncWindow;          // document positions the difference lies within
    bool m_showsLineNumbers = true;
    double m_appliedZoom = 0;
    double m_appliedScale = -1000;
    std::shared_ptr<DelayedWorkItem> m_work;
    QUuid m_token;
    QString m_key;
    QList<CodeSyntaxToken> m_appliedTokens;
    CodeColourMap m_appliedColours;
    bool m_hasColours = false;
    bool m_colouredDark = false; // the appearance of the latest colouring
    QList<std::pair<int, int>> m_findRanges; // painted find matches, document positions
    CodeLineRuler *m_ruler = nullptr;
    CodeTextViewLoader m_loader;
    CodeTextSurface *m_surface = nullptr;
    bool m_forwardingKey = false;
    QList<TextRange> m_surfaceMatches; // the find matches the surface was given
    // What the surface was given, so that a sync passes on only what changed.
    struct SurfaceLook {
        QFont font;
        QColor foreground, background, secondary;
        bool wraps = false, invisibles = false, numbers = false, readOnly = false;
        bool operator==(const SurfaceLook &) const = default;
    };
    std::optional<SurfaceLook> m_surfaceLook;
};

} // namespace vanto
