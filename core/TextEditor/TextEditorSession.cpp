/*
 * Keeps the edited text with what is derived from it: undo steps, find matches, line starts,
 * language and export state. Changes run through apply(), which hands them to the attached view
 * or, without one, straight to nativeChanged(); that takes in the new text, renews the revision
 * and restarts the scan and the language guess. Slow work runs on a worker with a copy of the
 * text, and its result comes back through the main queue, where it counts only if its token is
 * still the current one. While the text is being read, edits are refused and requests wait for
 * takeIn().
 */
#include "core/TextEditor/TextEditorSession.h"

#include "base/AbandonableWorkers.h"
#include "base/DelayedWorkItem.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "base/SerialQueue.h"
#include "core/TextEditor/CodeLanguage.h"
#include "core/TextEditor/CodeLanguageDetector.h"
#include "core/TextEditor/CodeTextGeometry.h"
#include "core/Preview/GraphemeClusters.h"
#include "core/TextEditor/TextMeasure.h"

#include <QPointer>

#include <algorithm>

namespace vanto {

namespace {

// Spares the costly normalization: two plain texts are canonically equal only if they are
// identical. A single "é" (U+00E9) already makes a text not plain.
bool isPlain(QStringView text)
{
    // Nothing below U+00C0 decomposes or combines.
    for (const QChar c : text)
        if (c.unicode() >= 0xC0)
            return false;
    return true;
}

// Makes a precomposed "é" and an "e" followed by U+0301 compare equal.
QString decomposed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_D);
}

// Line terminators of a line-range query: LF, CR, CR LF, U+0085, U+2028, U+2029.
bool isLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// In "ab\r\ncd", position 3 lies between CR and LF and gives 0, while position 4 gives 4. Without
// the step back over CR, position 3 would count as a line start of its own.
qsizetype lineStartBefore(const QString &text, qsizetype position)
{
    qsizetype p = position;
    // A caret between CR and LF stands in the line that the pair ends.
    if (p > 0 && p < text.size() && text[p - 1] == u'\r' && text[p] == u'\n')
        --p;
    while (p > 0 && !isLineTerminator(text[p - 1].unicode()))
        --p;
    return p;
}

// The end of the line that holds the character at `position`, after its terminator.
qsizetype lineEndAfter(const QString &text, qsizetype position)
{
    // In "ab\r\ncd", position 0 gives 4, as CR LF counts as one terminator. A last line without a
    // terminator ends at the text's size.
    qsizetype p = position;
    const qsizetype n = text.size();
    while (p < n && !isLineTerminator(text[p].unicode()))
        ++p;
    if (p < n) {
        if (text[p] == u'\r' && p + 1 < n && text[p + 1] == u'\n')
            return p + 2;
        return p + 1;
    }
    return p;
}

// Matches don't overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. An empty needle has to
// return early, since the search position would never advance.
QList<TextRange> findAll(const QString &text, const QString &needle, bool caseSensitive)
{
    QList<TextRange> found;
    if (needle.isEmpty() || text.isEmpty())
        return found;
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype at = text.indexOf(needle, position, sensitivity);
        if (at < 0)
            break;
        found.append({at, needle.size()});
        position = at + needle.size();
    }
    return found;
}

} // namespace

TextEditorSession::TextEditorSession(const QString &text, qint64 highlightByteLimit, qint64 jsonByteLimit,
                                     Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_revision(QUuid::createUuid())
    , m_highlightByteLimit(highlightByteLimit)
    , m_jsonByteLimit(jsonByteLimit)
    , m_jsonToken(QUuid::createUuid())
    , m_searchToken(QUuid::createUuid())
    , m_detectionToken(QUuid::createUuid())
    , m_scheduler(scheduler)
    , m_worker(std::make_unique<SerialQueue>("com.nimbra.core.text-editor"))
{
    // The worker must exist by now, because takeIn() schedules a scan that captures its pointer.
    takeIn(intake(text));
}

TextEditorSession::TextEditorSession(TextReader read, qint64 highlightByteLimit, qint64 jsonByteLimit,
                                     Scheduler &scheduler, QObject *parent)
    : TextEditorSession(QString(), highlightByteLimit, jsonByteLimit, scheduler, parent)
{
    m_reading = true;
    // The delegated constructor has scheduled a scan of the empty text. With m_reading set, this
    // call cancels it and schedules no other.
    refreshMatches();
    QPointer<TextEditorSession> self(this);
    const CancellationFlag cancelled = m_readCancelled;
    AbandonableWorkers::shared().start(
        [self, read = std::move(read), cancelled] {
            // Reading, the plainness check and the decomposition all happen on the worker. The
            // guarded pointer is looked at on the main queue alone.
            auto made = std::make_shared<Intake>(intake(read()));
            MainQueue::async([self, made, cancelled] {
                if (self && !cancelled.isCancelled())
                    self->takeIn(std::move(*made));
            });
        },
        cancelled);
}

TextEditorSession::Intake TextEditorSession::intake(const QString &text)
{
    const bool plain = isPlain(text);
    // A plain text is its own decomposition, so both strings share one buffer.
    return {text, plain, plain ? text : decomposed(text)};
}

// Serves both a text given at once and one that has been read. The second case also catches up on
// what was asked for during the reading.
void TextEditorSession::takeIn(Intake intake)
{
    const bool wasReading = m_reading;
    m_reading = false;
    m_original = intake.text;
    m_originalDecomposed = std::move(intake.decomposed);
    m_textPlain = m_originalPlain = intake.plain;
    publish(m_text, std::move(intake.text));
    publish(m_lineOffsets, QList<qsizetype>{0});
    // Until the scan delivers real line starts, {0} is a placeholder and lineColumn() has to walk
    // back through the text itself.
    m_lineOffsetsCurrent = false;
    m_columns = CodeTextColumns();
    if (!wasReading) {
        refreshMatches();
        return;
    }
    // Snapshots taken during the reading hold the empty text, and a new revision makes them
    // outdated.
    publish(m_revision, QUuid::createUuid());
    refreshMatches();
    if (m_detecting)
        detectLanguage();
    if (const auto action = std::exchange(m_jsonAfterReading, std::nullopt)) {
        // Cleared first because processJSON() leaves the flag alone when it turns a text down as
        // too large; it would then stay true for good.
        publish(m_isProcessing, false);
        processJSON(*action);
    }
}

TextEditorSession::~TextEditorSession()
{
    m_readCancelled.cancel();
    if (m_searchWork)
        m_searchWork->cancel();
    if (m_detectionWork)
        m_detectionWork->cancel();
    // The worker's jobs hold copies and a guarded pointer, never the session: the one running
    // (a find over megabytes) ends and the thread is joined on a worker, not here.
    std::shared_ptr<SerialQueue> worker(std::move(m_worker));
    AbandonableWorkers::shared().start([worker = std::move(worker)]() mutable { worker.reset(); });
}

void TextEditorSession::setWrapsLongLines(bool value) { publish(m_wrapsLongLines, value); }
void TextEditorSession::setShowsInvisibles(bool value) { publish(m_showsInvisibles, value); }
void TextEditorSession::setZoom(double value) { publish(m_zoom, value); }
void TextEditorSession::setShowsFind(bool value) { publish(m_showsFind, value); }
void TextEditorSession::setOriginalFormat(std::optional<PreviewTextFormat> value) { publish(m_originalFormat, value); }
void TextEditorSession::setReplacement(const QString &value) { publish(m_replacement, value); }

void TextEditorSession::setFindText(const QString &value)
{
    // Compared before publishing, which overwrites the old value.
    const bool differs = value != m_findText;
    publish(m_findText, value);
    if (differs)
        refreshMatches();
}

void TextEditorSession::setCaseSensitive(bool value)
{
    publish(m_caseSensitive, value);
    refreshMatches();
}

bool TextEditorSession::equalsCanonically(const QString &other, bool otherPlain, const QString &otherDecomposed) const
{
    // The cheapest tests come first. Only when the strings differ and at least one isn't plain is
    // the session's text decomposed; the caller brings the other side's decomposition ready made.
    if (m_text == other)
        return true;
    if (m_textPlain && otherPlain)
        return false;
    return decomposed(m_text) == otherDecomposed;
}

bool TextEditorSession::showsJSONTools() const
{
    return CodeLanguage::canonicalID(m_languageID) == QLatin1String("json");
}

bool TextEditorSession::canReset() const
{
    return !equalsCanonically(m_original, m_originalPlain, m_originalDecomposed);
}

TextRange TextEditorSession::safeRange(TextRange range) const
{
    // Any range is accepted: in a text of 10 units, {8, 5} is first cut to {8, 2}. Widening then
    // keeps an edit from splitting a character made of several units.
    const qsizetype size = m_text.size();
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, size);
    const qsizetype length = std::clamp<qsizetype>(range.length, 0, size - location);
    const auto widened = GraphemeClusters::composedRange(m_text, {location, length});
    return {widened.location, widened.length};
}

std::pair<qint64, qint64> TextEditorSession::lineColumn() const
{
    const qsizetype caret = std::clamp<qsizetype>(m_selection.location, 0, m_text.size());
    const auto above = std::upper_bound(m_lineOffsets.cbegin(), m_lineOffsets.cend(), caret);
    const qint64 line = std::max<qint64>(above - m_lineOffsets.cbegin(), 1);
    // The line index and the marks answer without walking a long line; without a current index
    // the line is walked back to its start.
    const qsizetype start = m_lineOffsetsCurrent ? m_columns.lineStart(m_text, m_lineOffsets[line - 1], caret)
                                                 : lineStartBefore(m_text, caret);
    // Columns count characters, not code units, and begin at 1.
    return {line, m_columns.charactersBetween(m_text, start, caret) + 1};
}

qint64 TextEditorSession::selectionCount() const
{
    const TextRange r = safeRange(m_selection);
    // Counted in characters over the widened range, so a character selected in part counts whole.
    return m_columns.charactersBetween(m_text, r.location, r.end());
}

void TextEditorSession::recomputeUnexportedChanges()
{
    bool unexported = false;
    // A text that is back at the original has nothing to export, whatever was exported in between.
    // Otherwise it is compared with the last export.
    if (!equalsCanonically(m_original, m_originalPlain, m_originalDecomposed))
        unexported = !m_exportedText || !equalsCanonically(*m_exportedText, m_exportedPlain, m_exportedDecomposed);
    publish(m_hasUnexportedChanges, unexported);
}

// Takes in a text that has already changed, whether through apply() or in the view itself. Line
// starts are optional; without them the old ones stay but are marked as not current.
void TextEditorSession::nativeChanged(const QString &newText, const std::optional<QList<qsizetype>> &lineStarts)
{
    // A text that differs only in code units is still taken, so the session mirrors the view.
    if (m_disposed || m_reading || (!m_textReleased && newText == m_text)) {
        refreshUndo();
        return;
    }
    // While the text is released, m_text is empty and can't tell whether anything changed. That is
    // why the test above skips the comparison then: deleting the whole text would otherwise look
    // like no change.
    m_textReleased = false;
    // An edit of a plain text with a plain replacement stays plain; anything else is looked at.
    const bool plain = (m_applying && m_plainAfterEdit) || isPlain(newText);
    // The undo steps hold ranges of the text the session edited; a change it did not make
    // itself would leave them pointing at the wrong places.
    if (!m_applying) {
        m_undoSteps.clear();
        m_redoSteps.clear();
        m_coalescing = false;
        // apply() has already dropped the marks from its edit onwards; a change from elsewhere can
        // begin anywhere, so all of them go.
        m_columns.forgetFrom(0);
    }
    if (lineStarts && *lineStarts != m_lineOffsets)
        publish(m_lineOffsets, *lineStarts);
    m_lineOffsetsCurrent = lineStarts.has_value();
    publish(m_text, newText);
    m_textPlain = plain;
    // Outdates every earlier snapshot and every job that compares revisions.
    publish(m_revision, QUuid::createUuid());
    m_jsonToken = QUuid::createUuid();
    // A JSON job still running will find its token replaced and drop its result, so nothing else
    // would clear this flag.
    publish(m_isProcessing, false);
    publish(m_jsonStatus, std::nullopt);
    recomputeUnexportedChanges();
    // The old selection may reach beyond the new text, so it is clamped after the text has been
    // published.
    publish(m_selection, safeRange(m_selection));
    refreshMatches();
    refreshUndo();
    detectLanguage();
}

// The view reports its selection here. Unlike select(), this doesn't send the range back to the
// view.
void TextEditorSession::nativeSelectionChanged(TextRange range)
{
    const TextRange r = safeRange(range);
    noteSelection(r);
    publish(m_selection, r);
}

void TextEditorSession::noteSelection(TextRange range)
{
    // Moving the caret away from where typing left it ends that typing's undo step.
    if (m_coalescing && range != TextRange{m_typingCaret, 0})
        m_coalescing = false;
}

void TextEditorSession::refreshUndo()
{
    const bool undoable = !m_undoSteps.empty();
    const bool redoable = !m_redoSteps.empty();
    if (undoable != m_canUndo)
        publish(m_canUndo, undoable);
    if (redoable != m_canRedo)
        publish(m_canRedo, redoable);
}

void TextEditorSession::registerUndo(UndoStep step)
{
    // Each applied change registers its inverse. During an undo that goes to the redo steps,
    // during a redo back to the undo steps.
    if (m_undoMode == UndoMode::Undoing) {
        m_redoSteps.push_back(std::move(step));
        return;
    }
    m_undoSteps.push_back(std::move(step));
    // A fresh edit makes the redo steps meaningless, as their ranges belong to another text. A
    // redo keeps those still waiting.
    if (m_undoMode == UndoMode::Normal)
        m_redoSteps.clear();
}

bool TextEditorSession::joinsTyping(TextRange range) const
{
    if (!m_coalescing || m_undoMode != UndoMode::Normal || m_undoSteps.empty())
        return false;
    // The new range must touch or overlap the typed stretch: after {5, 3}, typing at 8 joins, and
    // so does deleting {4, 1}, but typing at 9 starts a new step.
    const TextRange &typed = m_undoSteps.back().range;
    return range.location <= typed.end() && range.end() >= typed.location;
}

// The range must already lie within the text, as it is used unchecked; edit() and type() pass it
// through safeRange(), stepBack() clamps it. Nothing happens while reading or when the view is
// read-only.
void TextEditorSession::apply(TextRange range, const QString &replacement, bool typed)
{
    if (m_reading || (m_nativeView && !m_nativeView->isEditable()))
        return;
    m_columns.forgetFrom(range.location);
    if (typed && joinsTyping(range)) {
        // One step for the whole run: the parts of the new range outside the step's own text
        // are still as they were before the run began.
        UndoStep &step = m_undoSteps.back();
        // Say "abc" was typed at 5, giving range {5, 3} and no old text. Typing "d" at 8 makes the
        // range {5, 4}. Deleting {3, 5} instead makes it {3, 0} and adds the two units before 5 to
        // the old text, so one undo brings them back.
        const qsizetype start = std::min(range.location, step.range.location);
        const qsizetype end = std::max(range.end(), step.range.end());
        step.text = m_text.mid(start, step.range.location - start) + step.text
            + m_text.mid(step.range.end(), end - step.range.end());
        step.range = {start, end - start - range.length + replacement.size()};
    } else {
        // The step holds where the replacement will stand, what stood there and the selection
        // before it. It has to be built now, while m_text still has the old text.
        registerUndo({{range.location, replacement.size()}, m_text.mid(range.location, range.length), m_selection});
    }
    // Only typing opens a run that later typing may join; an ordinary edit, an undo or a redo
    // closes it.
    m_coalescing = typed && m_undoMode == UndoMode::Normal;
    m_typingCaret = range.location + replacement.size();
    // Worked out while m_textPlain still describes the old text, and read by nativeChanged() to
    // avoid scanning the new one.
    m_plainAfterEdit = m_textPlain && isPlain(replacement);
    // Tells nativeChanged() that the change is the session's own, so the undo steps stay. The
    // former value is put back afterwards, which keeps nested calls right.
    const bool applying = m_applying;
    m_applying = true;
    if (m_nativeView) {
        if (m_nativeView->reportsEveryReplacement() && QStringView(m_text).sliced(range.location, range.length) != replacement) {
            // A QString whose buffer is shared is copied in full when changed, so the session lets
            // go of its share first. m_text then stays empty until nativeChanged() fills it, hence
            // the condition that the view reports every replacement and that the text really
            // differs.
            m_text = QString();
            m_lineOffsets = QList<qsizetype>();
            m_textReleased = true;
        }
        m_nativeView->replaceRange(range, replacement);
        m_textReleased = false;
    } else {
        QString newText = m_text;
        newText.replace(range.location, range.length, replacement);
        // The text goes in before the caret is placed, because select() clamps to the text the
        // session holds.
        nativeChanged(newText);
        select({range.location + replacement.size(), 0});
    }
    m_applying = applying;
    refreshUndo();
}

void TextEditorSession::edit(TextRange range, const QString &replacement)
{
    if (m_disposed)
        return;
    // Always a step of its own in the undo list, whereas type() may extend the step before it.
    apply(safeRange(range), replacement, false);
}

void TextEditorSession::type(TextRange range, const QString &replacement)
{
    if (m_disposed)
        return;
    apply(safeRange(range), replacement, true);
}

void TextEditorSession::replaceText(const QString &replacement)
{
    edit({0, m_text.size()}, replacement);
}

void TextEditorSession::reset()
{
    // Goes through edit(), so a reset can itself be undone.
    edit({0, m_text.size()}, m_original);
}

void TextEditorSession::select(TextRange range)
{
    const TextRange r = safeRange(range);
    noteSelection(r);
    publish(m_selection, r);
    if (m_nativeView) {
        // The view's selection is set only if it differs, but the range is scrolled into view
        // either way.
        if (m_nativeView->selectedRange() != r)
            m_nativeView->setSelectedRange(r);
        m_nativeView->scrollRangeToVisible(r);
    }
}

void TextEditorSession::stepBack(std::vector<UndoStep> &from, UndoMode mode)
{
    // Typing after an undo or redo must start a new step rather than extend an old one.
    m_coalescing = false;
    // A read-only view keeps the step for later.
    if (from.empty() || m_disposed || m_reading || (m_nativeView && !m_nativeView->isEditable()))
        return;
    UndoStep step = std::move(from.back());
    from.pop_back();
    // The step's range is exact: widening it to whole characters could take in a neighbour.
    const qsizetype location = std::clamp<qsizetype>(step.range.location, 0, m_text.size());
    const qsizetype length = std::clamp<qsizetype>(step.range.length, 0, m_text.size() - location);
    m_undoMode = mode;
    // Replaying a step through apply() also records its inverse: undoing "abc" inserted at 5
    // removes {5, 3} and leaves a redo step that puts "abc" back at {5, 0}.
    apply({location, length}, step.text, false);
    // Restores the selection from before the change, replacing the caret that apply() left after
    // the new text.
    select(step.selection);
    m_undoMode = UndoMode::Normal;
}

void TextEditorSession::undo()
{
    stepBack(m_undoSteps, UndoMode::Undoing);
    refreshUndo();
}

void TextEditorSession::redo()
{
    stepBack(m_redoSteps, UndoMode::Redoing);
    refreshUndo();
}

void TextEditorSession::indent(bool unindent)
{
    if (m_disposed)
        return;
    static const QString level = QStringLiteral("    ");
    // With nothing selected, indenting inserts four spaces at the caret instead of shifting the
    // line.
    if (m_selection.length == 0 && !unindent) {
        edit(m_selection, level);
        return;
    }
    const TextRange r = safeRange(m_selection);
    const qsizetype queried = r.length > 0 ? r.length - 1 : 0;
    const qsizetype blockStart = lineStartBefore(m_text, r.location);
    const qsizetype last = queried > 0 ? r.location + queried - 1 : r.location;
    const qsizetype blockEnd = lineEndAfter(m_text, std::min(last, m_text.size()));
    const TextRange block{blockStart, std::max(blockEnd, blockStart) - blockStart};

    // Splitting at LF leaves a CR at the end of its piece, so joining with LF restores CR LF pairs
    // unchanged.
    QStringList pieces = m_text.mid(block.location, block.length).split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString &piece = pieces[i];
        // A block ending in LF splits into an empty last piece, as "ab\ncd\n" gives "ab", "cd" and
        // "". That piece belongs to the next line and gets no indent.
        if (i == pieces.size() - 1 && piece.isEmpty() && pieces.size() >= 2)
            break;
        if (!unindent) {
            piece.prepend(level);
        } else if (piece.startsWith(u'\t')) {
            piece.remove(0, 1);
        } else {
            // Takes off one level at most: six leading spaces become two, and two become none.
            qsizetype spaces = 0;
            while (spaces < 4 && spaces < piece.size() && piece[spaces] == u' ')
                ++spaces;
            piece.remove(0, spaces);
        }
    }
    const QString rewritten = pieces.join(u'\n');
    // One edit for all lines makes one undo step. Selecting the whole block afterwards lets the
    // command be repeated on the same lines.
    edit(block, rewritten);
    select({block.location, rewritten.size()});
}

void TextEditorSession::selectLanguage(const std::optional<QString> &id)
{
    if (m_detectionWork) {
        m_detectionWork->cancel();
        m_detectionWork.reset();
    }
    // Cancelling reaches only the delayed start; a detection already on the worker is turned away
    // by its old token and can't overwrite the language chosen here.
    m_detectionToken = QUuid::createUuid();
    m_detecting = false;
    publish(m_automaticallyDetectsLanguage, !id.has_value());
    if (!id)
        detectLanguage();
    else
        publish(m_languageID, CodeLanguage::canonicalID(*id));
}

void TextEditorSession::detectLanguage()
{
    if (!m_automaticallyDetectsLanguage || m_disposed)
        return;
    if (m_detectionWork)
        m_detectionWork->cancel();
    const QUuid token = QUuid::createUuid();
    m_detectionToken = token;
    // Set even while reading: takeIn() looks at this flag to know that a guess is still owed.
    m_detecting = true;
    if (m_reading)
        return; // guessed once the text is in
    QPointer<TextEditorSession> self(this);
    // A plain pointer is enough, since the job uses it only after finding the session alive, and
    // the session gives up its queue only when destroyed.
    SerialQueue *worker = m_worker.get();
    // The text is taken when the delay has passed: a pending job must not keep a copy of every
    // text typed meanwhile alive (each would cost a large fresh allocation). Every change renews
    // the token, so an unchanged token means an unchanged text.
    m_detectionWork = m_scheduler.schedule(detectionDelay, [self, worker, token] {
        if (!self || self->m_detectionToken != token)
            return;
        const QString text = self->m_text;
        const QUuid revision = self->m_revision;
        worker->async([self, text, revision, token] {
            const QString language = CodeLanguageDetector::detect(text, detectionSampleBytes);
            MainQueue::async([self, language, revision, token] {
                // Checked again because the text or the language choice may have changed while the
                // worker was busy.
                if (!self || self->m_disposed || self->m_detectionToken != token)
                    return;
                self->m_detecting = false;
                if (!self->m_automaticallyDetectsLanguage || self->m_revision != revision)
                    return;
                self->publish(self->m_languageID, language);
            });
        });
    });
}

void TextEditorSession::processJSON(CodeJSONAction action)
{
    if (m_disposed)
        return;
    if (m_reading) {
        // Only the latest request is remembered. The processing flag goes up at once, so the wait
        // for the text shows as work in progress.
        m_jsonAfterReading = action;
        publish(m_isProcessing, true);
        publish(m_jsonStatus, std::nullopt);
        return;
    }
    // Tested before a job is queued, so an oversized text never reaches the worker.
    if (utf8LengthExceeds(m_text, m_jsonByteLimit)) {
        publish(m_jsonStatus, TextEditorJSONStatus::tooLarge());
        return;
    }
    const QString text = m_text;
    const QUuid revision = m_revision;
    const QUuid token = QUuid::createUuid();
    m_jsonToken = token;
    publish(m_isProcessing, true);
    publish(m_jsonStatus, std::nullopt);
    const qint64 limit = m_jsonByteLimit;
    QPointer<TextEditorSession> self(this);
    m_worker->async([self, text, action, limit, revision, token] {
        auto result = CodeJSON::process(text, action, limit);
        MainQueue::async([self, result = std::move(result), action, revision, token] {
            // The result belongs to the text it was made from. An edit, a cancel or a newer
            // request makes it void, and whoever did that has already set the processing flag.
            if (!self || self->m_disposed || self->m_jsonToken != token || self->m_revision != revision)
                return;
            self->publish(self->m_isProcessing, false);
            if (!result.hasValue()) {
                if (const auto *error = std::get_if<CodeJSONError>(&result.error()))
                    self->publish(self->m_jsonStatus, TextEditorJSONStatus::invalid(*error));
                else
                    self->publish(self->m_jsonStatus, TextEditorJSONStatus::tooLarge());
                return;
            }
            // Validating leaves the text alone, and output equal to the text adds no undo step.
            // The replacement has to come before the status, because nativeChanged() clears the
            // status.
            if (action != CodeJSONAction::Validate && result.value() != self->m_text)
                self->replaceText(result.value());
            // Valid only once the text really is the output (an edit may not take).
            if (action == CodeJSONAction::Validate || self->m_text == result.value())
                self->publish(self->m_jsonStatus, TextEditorJSONStatus::valid());
        });
    });
}

void TextEditorSession::cancelProcessing()
{
    // The job itself runs on; a new token makes its result be ignored.
    m_jsonToken = QUuid::createUuid();
    m_jsonAfterReading.reset();
    publish(m_isProcessing, false);
}

TextEditorSnapshot TextEditorSession::documentSnapshot() const
{
    return {m_text, m_revision, false};
}

std::optional<TextEditorSnapshot> TextEditorSession::snapshot(bool selectionOnly) const
{
    // Gives nothing for a disposed session or an empty part, which callers such as output() take
    // as nothing to copy. documentSnapshot() returns even an empty text.
    if (m_disposed)
        return std::nullopt;
    QString part = m_text;
    if (selectionOnly) {
        const TextRange r = safeRange(m_selection);
        part = m_text.mid(r.location, r.length);
    }
    if (part.isEmpty())
        return std::nullopt;
    return TextEditorSnapshot{part, m_revision, selectionOnly};
}

bool TextEditorSession::isCurrentText(const TextEditorSnapshot &snapshot) const
{
    // A selection never stands for the document, even if it covers all of it. The revision is
    // compared first, being far cheaper than the texts.
    if (m_disposed || snapshot.isSelection || snapshot.revision != m_revision)
        return false;
    return snapshot.text == m_text || decomposed(snapshot.text) == decomposed(m_text);
}

void TextEditorSession::markExported(const TextEditorSnapshot &snapshot)
{
    if (!isCurrentText(snapshot))
        return;
    m_exportedText = m_text;
    // Kept so that later comparisons needn't decompose the exported text after each edit.
    m_exportedDecomposed = decomposed(m_text);
    m_exportedPlain = m_textPlain;
    publish(m_hasUnexportedChanges, false);
}

void TextEditorSession::acceptUpdatedOriginal(const TextEditorSnapshot &snapshot)
{
    if (!isCurrentText(snapshot))
        return;
    // From here on reset() and canReset() refer to this text. The earlier export is forgotten,
    // while the undo steps stay usable.
    m_original = m_text;
    m_originalDecomposed = decomposed(m_text);
    m_originalPlain = m_textPlain;
    m_exportedText.reset();
    m_exportedDecomposed.clear();
    publish(m_hasUnexportedChanges, false);
    publish(m_originalFormat, std::nullopt);
}

// Rescans for more than the matches: the same job rebuilds the column marks, the character count
// and the line starts. It is therefore needed after every text change, even with nothing to find.
void TextEditorSession::refreshMatches()
{
    if (m_disposed)
        return;
    const QUuid token = QUuid::createUuid();
    m_searchToken = token;
    // The old ranges may no longer fit the text, so they go at once rather than when the new scan
    // arrives.
    publish(m_matches, QList<TextRange>());
    if (m_searchWork)
        m_searchWork->cancel();
    if (m_reading)
        return; // scanned once the text is in
    QPointer<TextEditorSession> self(this);
    SerialQueue *worker = m_worker.get();
    // What the scan works on is taken when the delay has passed (see detectLanguage()); every
    // change of the text or the find options renews the token.
    m_searchWork = m_scheduler.schedule(scanDelay, [self, worker, token] {
        if (!self || self->m_searchToken != token)
            return;
        const QString text = self->m_text;
        const QString needle = self->m_findText;
        const bool caseSensitive = self->m_caseSensitive;
        std::optional<QList<qsizetype>> viewStarts;
        // A view still loading its text knows none yet.
        if (self->m_nativeView && !self->m_nativeView->lineStarts().isEmpty())
            viewStarts = self->m_nativeView->lineStarts();
        worker->async([self, text, needle, caseSensitive, token, viewStarts] {
            auto columns = std::make_shared<CodeTextColumns>(CodeTextColumns::build(text));
            QList<qsizetype> starts = viewStarts ? *viewStarts : CodeTextGeometry::lineStarts(text);
            QList<TextRange> found = findAll(text, needle, caseSensitive);
            MainQueue::async([self, columns, starts = std::move(starts), found = std::move(found), token] {
                // An unchanged token means these positions still fit the text, which is what
                // allows the index to be marked as current.
                if (!self || self->m_disposed || self->m_searchToken != token)
                    return;
                self->m_columns = std::move(*columns);
                self->m_lineOffsetsCurrent = true;
                self->publish(self->m_characterCount, self->m_columns.total());
                self->publish(self->m_matches, found);
                self->publish(self->m_lineOffsets, starts);
            });
        });
    });
}

void TextEditorSession::findNext(bool backwards)
{
    if (m_matches.isEmpty())
        return;
    // With matches of length 3 at 2, 10 and 20 and the one at 10 selected, forwards picks 20 and
    // backwards picks 2. Past either end the search wraps round.
    const TextRange s = m_selection;
    std::optional<TextRange> chosen;
    if (!backwards) {
        for (const TextRange &match : m_matches) {
            if (match.location >= s.end() && match != s) {
                chosen = match;
                break;
            }
        }
        if (!chosen)
            chosen = m_matches.first();
    } else {
        for (auto it = m_matches.crbegin(); it != m_matches.crend(); ++it) {
            if (it->location < s.location) {
                chosen = *it;
                break;
            }
        }
        if (!chosen)
            chosen = m_matches.last();
    }
    select(*chosen);
}

void TextEditorSession::replaceCurrent()
{
    // Only a selection that is exactly a match is replaced; otherwise the call just moves to the
    // next one, so the user sees what a second call will replace.
    if (m_matches.contains(m_selection)) {
        edit(m_selection, m_replacement);
        return;
    }
    findNext(false);
}

void TextEditorSession::replaceAll()
{
    if (m_matches.isEmpty())
        return;
    QString result = m_text;
    // Working from the back keeps the earlier offsets valid: for "a" to "bb" in "a a", replacing
    // at 2 gives "a bb", and the match at 0 still fits.
    for (auto it = m_matches.crbegin(); it != m_matches.crend(); ++it)
        result.replace(it->location, it->length, m_replacement);
    edit({0, m_text.size()}, result);
}

void TextEditorSession::dispose()
{
    if (m_disposed)
        return;
    // Raised before anything is torn down, so that calls coming in meanwhile, for instance from
    // the view being detached, change no text.
    m_disposed = true;
    m_detecting = false;
    m_readCancelled.cancel();
    m_reading = false;
    m_jsonAfterReading.reset();
    m_columns = CodeTextColumns();
    // New tokens turn away results already on their way from the worker; cancelling alone stops
    // just the delayed starts.
    m_jsonToken = QUuid::createUuid();
    m_searchToken = QUuid::createUuid();
    if (m_searchWork) {
        m_searchWork->cancel();
        m_searchWork.reset();
    }
    m_detectionToken = QUuid::createUuid();
    if (m_detectionWork) {
        m_detectionWork->cancel();
        m_detectionWork.reset();
    }
    m_undoSteps.clear();
    m_redoSteps.clear();
    m_coalescing = false;
    if (m_nativeView) {
        // The view is let go before the text is emptied, so the clearing below is no edit passed
        // on to it.
        m_nativeView->detachSession();
        m_nativeView = nullptr;
    }
    publish(m_text, QString());
    m_textPlain = true;
    m_originalPlain = true;
    m_original.clear();
    m_originalDecomposed.clear();
    m_exportedText.reset();
    m_exportedDecomposed.clear();
    publish(m_matches, QList<TextRange>());
    publish(m_selection, TextRange{});
    publish(m_hasUnexportedChanges, false);
    publish(m_isProcessing, false);
}

} // namespace vanto
