#include "core/TextEditor/CodeTextView.h"

#include "base/DelayedWorkItem.h"
#include "base/LongJobPool.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "core/TextEditor/CodeLineRuler.h"
#include "core/TextEditor/CodeSegmentKeys.h"
#include "core/TextEditor/CodeTextDocumentSync.h"
#include "core/TextEditor/CodeTextSurface.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PrimarySelectionGuard.h"
#include "core/Views/ViewAppearance.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <cmath>

namespace vanto {

namespace {

double clampedZoom(double z)
{
    if (std::isnan(z))
        return 0.5;
    return std::clamp(z, 0.5, 3.0);
}

} // namespace

CodeTextView::CodeTextView(TextEditorSession *session, Scheduler &scheduler, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_session(session)
    , m_scheduler(scheduler)
    , m_token(QUuid::createUuid())
{
    setObjectName(QString::fromLatin1(PreviewFocus::inputIdentifier));
    document()->setUndoRedoEnabled(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(false);
    PrimarySelectionGuard::install(this);
    // Installed after the guard, so keys and the middle button reach this filter first.
    installEventFilter(this);
    viewport()->installEventFilter(this);

    m_ruler = new CodeLineRuler(this);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (!m_ruler->isVisible())
            return;
        if (dy)
            m_ruler->update();
        else
            m_ruler->update(0, rect.y(), m_ruler->width(), rect.height());
        if (!m_findRanges.isEmpty() || (m_session && m_session->showsFind() && !m_session->matches().isEmpty()))
            if (dy)
                paintFind();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { paintFind(); });
    connect(document(), &QTextDocument::contentsChange, this, &CodeTextView::documentChanged);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CodeTextView::reportSelection);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeTextView::reportSelection);

    if (m_session) {
        takeSessionText();
        m_session->attachView(this);
        connect(m_session, &TextEditorSession::changed, this, [this] {
            if (m_syncPending)
                return;
            m_syncPending = true;
            QMetaObject::invokeMethod(this, [this] {
                m_syncPending = false;
                syncWithSession();
            }, Qt::QueuedConnection);
        });
    }
    syncWithSession();
}

CodeTextView::~CodeTextView()
{
    m_loader.cancel();
    if (m_work)
        m_work->cancel();
    if (m_session && m_session->nativeView() == this)
        m_session->attachView(nullptr);
    m_applying = true;
    // The surface reads the mirror: it goes first.
    delete std::exchange(m_surface, nullptr);
}

void CodeTextView::setEditable(bool editable)
{
    m_editable = editable;
    setReadOnly(!editable || isLoading() || m_surface);
    if (!editable)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    syncSurface();
}

bool CodeTextView::isEditable() const
{
    return m_session && !isLoading() && (m_editable || m_forceEditable);
}

void CodeTextView::setPreviewStyle(const PreviewStyle &style)
{
    m_style = style;
    syncWithSession();
}

void CodeTextView::setShowsLineNumbers(bool shows)
{
    m_showsLineNumbers = shows;
    m_ruler->setVisible(shows && !m_surface);
    refreshRuler();
    syncSurface();
}

QFont CodeTextView::editorFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const double zoom = m_session ? clampedZoom(m_session->zoom()) : 1.0;
    font.setPointSizeF(std::max(1.0, (13 + m_style.scale) * zoom));
    return font;
}

// ---- Edits --------------------------------------------------------------------------------

void CodeTextView::applyToDocument(qsizetype location, qsizetype length, const QString &replacement)
{
    qsizetype start = location;
    qsizetype end = location + length;
    QString inserted = replacement;
    // A CR before the edit or an LF after it may pair with the new text, or lose its partner:
    // rewrite it with the edit, so the document's blocks follow the pairs.
    if (start > 0 && m_mirror.text()[start - 1] == u'\r') {
        --start;
        inserted.prepend(u'\r');
    }
    if (end < m_mirror.text().size() && m_mirror.text()[end] == u'\n') {
        ++end;
        inserted.append(u'\n');
    }
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(start));
    cursor.setPosition(documentPosition(end), QTextCursor::KeepAnchor);
    const bool applying = m_applying;
    m_applying = true;
    cursor.insertText(inserted);
    m_applying = applying;
}

void CodeTextView::replaceRange(TextRange range, const QString &replacement)
{
    if (!isEditable())
        return;
    range.location = std::clamp<qsizetype>(range.location, 0, m_mirror.text().size());
    range.length = std::clamp<qsizetype>(range.length, 0, m_mirror.text().size() - range.location);
    // A whole-text replacement (undo, reset) touches only what differs, so caret and scroll stay.
    if (!m_reporting && range.location == 0 && range.length == m_mirror.text().size()) {
        const auto [prefix, suffix] = CodeTextDocumentSync::commonEnds(m_mirror.text(), replacement);
        const TextRange differing{prefix, m_mirror.text().size() - prefix - suffix};
        const QString middle = replacement.mid(prefix, replacement.size() - prefix - suffix);
        if (differing.length == 0 && middle.isEmpty()) {
            if (m_session)
                m_session->nativeChanged(m_mirror.text(), m_mirror.lines().starts);
            return;
        }
        // With nothing in common the whole text is replaced below.
        if (prefix > 0 || suffix > 0) {
            replaceRange(differing, middle);
            return;
        }
    }
    if (!m_reporting && !m_surface)
        applyToDocument(range.location, range.length, replacement);
    m_lastEdit = m_mirror.replace(range.location, range.length, replacement);
    const TextRange caret{range.location + replacement.size(), 0};
    if (m_surface) {
        m_surface->textChanged(range.location);
        m_surface->setSelection(caret.location, caret.location);
    } else if (!m_reporting) {
        // The display breaks of the edited segment follow the text.
        if (m_lastEdit.touchesBreaks && !writeDifference(breaksWindow(m_lastEdit)))
            resetText(m_mirror.text(), caret);
        const bool applying = m_applying;
        m_applying = true;
        setSelectedRange(caret);
        m_applying = applying;
    }
    if (m_session) {
        // The session announces its values one by one: no syncing back until all are in.
        const bool reporting = m_reporting;
        m_reporting = true;
        m_session->nativeChanged(m_mirror.text(), m_mirror.lines().starts);
        m_session->nativeSelectionChanged(caret);
        m_session->refreshUndo();
        m_reporting = reporting;
    }
    refreshRuler();
}

void CodeTextView::documentChanged(int position, int removed, int added)
{
    // Over a long text the document is not the text: the surface shows it.
    if (m_applying || m_surface)
        return;
    // Qt may report more than changed (layout refreshes, the first insertion): compare the
    // document with the text it showed and keep only the difference.
    const int oldLength = int(m_mirror.documentLength());
    const int newLength = document()->characterCount() - 1;
    auto [start, oldEnd, newEnd] = CodeTextDocumentSync::changedSpan(
        *document(), m_mirror, std::min(position + removed, oldLength), std::min(position + added, newLength), position);
    if (start == oldEnd && start == newEnd)
        return;
    QString inserted;
    inserted.reserve(newEnd - start);
    for (int i = start; i < newEnd; ++i) {
        const QChar c = document()->characterAt(i);
        // A new block from the keyboard or an input method is a line feed.
        inserted.append(c == QChar::ParagraphSeparator ? QChar(u'\n') : c);
    }
    const qsizetype from = sessionOffset(start);
    const qsizetype to = sessionOffset(oldEnd);
    const bool edited = m_session && isEditable();
    // Where the document may differ from the text once the session has made its edit: from the
    // start of the range the session takes to the end of what Qt left of it (new positions).
    const TextRange taken = edited ? m_session->safeRange({from, to - from}) : TextRange{from, to - from};
    const int differsFrom = std::min(start, documentPosition(taken.location));
    const int differsTo = newEnd + std::max(0, documentPosition(taken.end()) - oldEnd);
    m_lastEdit = {};
    if (edited) {
        m_reporting = true;
        m_session->type({from, to - from}, inserted);
        m_reporting = false;
    }
    std::pair<int, int> window(differsFrom, differsTo);
    if (m_lastEdit.touchesBreaks) {
        const auto breaks = breaksWindow(m_lastEdit);
        window = {std::min(window.first, breaks.first), std::max(window.second, breaks.second)};
    }
    // Nothing may change the text without the session: a document that no longer matches is
    // put back once Qt has finished its edit. The session may have taken more than the document
    // did (Backspace removes one code point of a character made of several, the session the
    // whole character): the caret then stays where the session's edit ended, and the document's
    // cursor, which counts in the old text, is not reported meanwhile.
    if (m_mirror.documentLength() != document()->characterCount() - 1 || !edited || m_lastEdit.touchesBreaks) {
        m_resyncSelection = edited ? std::optional(m_session->selection()) : std::nullopt;
        // A second edit before the first was put right: the whole document is compared.
        m_resyncWindow = m_resyncPending ? std::pair(0, std::numeric_limits<int>::max()) : window;
        m_resyncPending = true;
        QMetaObject::invokeMethod(this, &CodeTextView::resyncDocument, Qt::QueuedConnection);
    }
}

bool CodeTextView::writeDifference(std::pair<int, int> window)
{
    const bool applying = m_applying;
    m_applying = true;
    const bool matches = CodeTextDocumentSync::writeDifference(*document(), m_mirror, window);
    m_applying = applying;
    return matches;
}

std::pair<int, int> CodeTextView::breaksWindow(const CodeTextMirror::Edit &edit) const
{
    // In the document's positions as Qt left it: its length differs from the text's by `shift`
    // past the edited segment.
    const int shift = document()->characterCount() - 1 - int(m_mirror.documentLength());
    const int from = documentPosition(edit.window.first);
    return {from, std::max(from, documentPosition(edit.window.second) + shift)};
}

void CodeTextView::resyncDocument()
{
    if (!m_resyncPending)
        return;
    const TextRange selection = m_resyncSelection.value_or(selectedRange());
    m_resyncPending = false;
    m_resyncSelection.reset();
    // A window that missed part of the difference: the whole text goes back.
    if (!writeDifference(m_resyncWindow)) {
        resetText(m_mirror.text(), selection);
        return;
    }
    const bool applying = m_applying;
    m_applying = true;
    setSelectedRange(selection);
    m_applying = applying;
    if (m_session)
        m_session->nativeSelectionChanged(selectedRange());
    refreshRuler();
}

void CodeTextView::keyPressEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyPressEvent(event);
    // A key's edit is put right before the next key can work on it.
    resyncDocument();
}

void CodeTextView::resetText(const QString &text, TextRange selection)
{
    if (isLoading()) {
        m_loader.cancel();
        setEditable(m_editable);
        emit loadingChanged();
    }
    const bool applying = m_applying;
    m_applying = true;
    showLongText(false);
    m_mirror.reset(text);
    m_resyncPending = false;
    m_resyncSelection.reset();
    document()->setPlainText(m_mirror.documentText());
    m_hasColours = false;
    m_appliedTokens.clear();
    m_appliedColours = {};
    m_key.clear();
    setSelectedRange(selection);
    m_applying = applying;
    refreshRuler();
}

// ---- Selection ----------------------------------------------------------------------------

TextRange CodeTextView::selectedRange() const
{
    if (isLoading())
        return m_loader.selection();
    if (m_surface)
        return m_surface->selectedRange();
    const QTextCursor cursor = textCursor();
    const qsizetype a = sessionOffset(cursor.selectionStart());
    const qsizetype b = sessionOffset(cursor.selectionEnd());
    return {a, b - a};
}

void CodeTextView::setSelectedRange(TextRange range)
{
    if (isLoading())
        return m_loader.setSelection(range);
    if (m_surface) {
        // The surface tells only of the user's moves; the document's cursor tells of every one.
        m_surface->setSelection(range.location, range.end());
        return reportSelection();
    }
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(range.location));
    cursor.setPosition(documentPosition(range.end()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CodeTextView::scrollRangeToVisible(TextRange range)
{
    if (m_surface)
        return m_surface->ensureVisible(range.location);
    ensureCursorVisible();
}

void CodeTextView::reportSelection()
{
    if (m_applying || m_reporting || m_resyncPending || !m_session || isLoading())
        return;
    m_session->nativeSelectionChanged(selectedRange());
}

void CodeTextView::detachSession()
{
    if (m_work)
        m_work->cancel();
    m_token = QUuid::createUuid();
    m_session = nullptr;
    setReadOnly(true);
    resetText(QString(), {});
}

void CodeTextView::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
}

void CodeTextView::showContextMenu(QPoint globalPosition)
{
    QMenu menu(this);
    const bool selected = selectedRange().length > 0;
    menu.addAction(tr("Cut"), this, [this] { output(true); })->setEnabled(selected && isEditable());
    menu.addAction(tr("Copy"), this, [this] { output(false); })->setEnabled(selected);
    menu.addAction(tr("Paste"), this, [this] { pasteFromOwner(); })->setEnabled(isEditable() && bool(m_pasteInput));
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, [this] { setSelectedRange({0, text().size()}); });
    menu.exec(globalPosition);
}

// ---- Keys ---------------------------------------------------------------------------------

bool CodeTextView::handleKey(QKeyEvent *event, bool overrideOnly)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const int key = event->key();
    auto act = [&](auto &&action) {
        if (!overrideOnly)
            action();
        event->accept();
        return true;
    };
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C:
            return act([this] { output(false); });
        case Qt::Key_X:
            return act([this] {
                if (isEditable())
                    output(true);
            });
        case Qt::Key_V:
            return act([this] { pasteFromOwner(); });
        case Qt::Key_A:
            return act([this] { setSelectedRange({0, text().size()}); });
        case Qt::Key_F:
            return act([this] {
                if (m_session)
                    m_session->setShowsFind(true);
            });
        case Qt::Key_Z:
            return act([this] {
                if (m_session && isEditable())
                    m_session->undo();
            });
        default:
            break;
        }
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z)
        return act([this] {
            if (m_session && isEditable())
                m_session->redo();
        });
    if (event->matches(QKeySequence::Copy))
        return act([this] { output(false); });
    if (event->matches(QKeySequence::Cut))
        return act([this] {
            if (isEditable())
                output(true);
        });
    if (event->matches(QKeySequence::Paste))
        return act([this] { pasteFromOwner(); });
    if (overrideOnly)
        return false;
    if (handleSegmentKey(event))
        return true;
    if (!isEditable())
        return false;
    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier)
        return act([this] { m_session->indent(false); });
    if (key == Qt::Key_Backtab)
        return act([this] { m_session->indent(true); });
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier)
        return act([this] { m_session->type(selectedRange(), QStringLiteral("\n")); });
    return false;
}

bool CodeTextView::handleSegmentKey(QKeyEvent *event)
{
    if (m_surface)
        return handleLongLineKey(event);
    return CodeSegmentKeys::handle(*this, m_mirror, event, [this](TextRange range) {
        if (m_session && isEditable())
            m_session->type(range, QString());
    });
}

bool CodeTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (isLoading() && !handleKey(key, true))
                return m_loader.keep(*key);
            if (m_surface) {
                // A key the surface left goes on to the window, never to the empty document.
                if (m_forwardingKey)
                    return true;
                m_forwardingKey = true;
                QCoreApplication::sendEvent(m_surface, key);
                m_forwardingKey = false;
                // Passed on already, if the surface left it.
                key->accept();
                return true;
            }
            return handleKey(key, false);
        }
        if (event->type() == QEvent::ShortcutOverride)
            handleKey(static_cast<QKeyEvent *>(event), true);
        return false;
    }
    if (watched == viewport()) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::MiddleButton)
                return false;
            // The middle button pastes the owner's text, never X11's PRIMARY selection.
            if (type == QEvent::MouseButtonPress)
                pasteAt(sessionOffset(cursorForPosition(mouse->position().toPoint()).position()));
            return true;
        }
    }
    if (m_surface && watched == m_surface->viewport() && event->type() == QEvent::Paint
        && m_session && ViewAppearance::isDark(this) != m_colouredDark)
        QMetaObject::invokeMethod(this, &CodeTextView::scheduleColouring, Qt::QueuedConnection);
    return false;
}

void CodeTextView::pasteAt(qsizetype offset)
{
    if (!isEditable() || !m_pasteInput)
        return;
    setSelectedRange({offset, 0});
    reportSelection();
    pasteFromOwner();
}

// ---- Updating -----------------------------------------------------------------------------

void CodeTextView::syncWithSession()
{
    if (!m_session)
        return;
    if (m_loader.isHolding() != m_session->isReading() || m_session->text() != text())
        takeSessionText();

    const double zoom = clampedZoom(m_session->zoom());
    if (zoom != m_appliedZoom || m_style.scale != m_appliedScale) {
        m_appliedZoom = zoom;
        m_appliedScale = m_style.scale;
        setFont(editorFont());
    }
    // The text and its background are the editor's own colours, whatever the desktop palette says.
    QPalette p = palette();
    if (m_style.foreground.isValid())
        p.setColor(QPalette::Text, m_style.foreground);
    if (m_style.surface.isValid())
        p.setColor(QPalette::Base, m_style.surface);
    if (p != palette())
        setPalette(p);
    QTextOption option = document()->defaultTextOption();
    QTextOption::Flags flags = option.flags();
    flags.setFlag(QTextOption::ShowTabsAndSpaces, m_session->showsInvisibles());
    flags.setFlag(QTextOption::ShowLineAndParagraphSeparators, m_session->showsInvisibles());
    if (flags != option.flags()) {
        option.setFlags(flags);
        document()->setDefaultTextOption(option);
    }
    const auto wrap = m_session->wrapsLongLines() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    if (lineWrapMode() != wrap)
        setLineWrapMode(wrap);
    syncSurface();
    refreshRuler();
    scheduleColouring();
    paintFind();
}

// ---- Colouring ----------------------------------------------------------------------------

void CodeTextView::scheduleColouring()
{
    if (!m_session || isLoading())
        return;
    // The window's appearance (the settings' choice), not the desktop palette, picks the colours.
    const bool dark = ViewAppearance::isDark(this);
    m_colouredDark = dark;
    const QString key = m_session->revision().toString() + u'-' + m_session->languageID() + u'-'
        + m_style.foreground.name(QColor::HexArgb) + u'-' + (dark ? QStringLiteral("dark") : QStringLiteral("bright"));
    if (key == m_key)
        return;
    m_key = key;
    if (m_work)
        m_work->cancel();
    const QUuid token = QUuid::createUuid();
    m_token = token;
    const QUuid revision = m_session->revision();
    const QString language = m_session->languageID();
    const qint64 limit = m_session->highlightByteLimit();
    QPointer<CodeTextView> self(this);
    // The text is taken when the delay has passed, so a pending job keeps no copy of it alive.
    m_work = m_scheduler.schedule(colouringDelay, [self, revision, language, limit, token] {
        if (!self || self->m_token != token || !self->m_session || self->m_session->revision() != revision)
            return;
        const QString text = self->m_session->text();
        // A long text's tokens would take many times its size: the surface takes a colour map.
        const bool onSurface = self->m_surface != nullptr;
        LongJobPool::shared().start([self, text, revision, language, limit, token, onSurface] {
            // The view is looked at on the GUI thread only: here it may be half destroyed.
            if (onSurface) {
                CodeColourMap colours = CodeColourMap::build(text, language, limit);
                MainQueue::async([self, colours = std::move(colours), revision, language, token] {
                    if (self && self->colouringIsCurrent(revision, language, token))
                        self->applyColours(colours);
                });
                return;
            }
            QList<CodeSyntaxToken> tokens = CodeSyntaxHighlighter::tokens(text, language, limit);
            MainQueue::async([self, tokens = std::move(tokens), revision, language, token] {
                if (self && self->colouringIsCurrent(revision, language, token))
                    self->applyTokens(tokens);
            });
        });
    });
}

bool CodeTextView::colouringIsCurrent(const QUuid &revision, const QString &language, const QUuid &token) const
{
    return m_token == token && m_session && m_session->revision() == revision && m_session->languageID() == language;
}

void CodeTextView::applyTokens(const QList<CodeSyntaxToken> &tokens)
{
    // The text went over to the surface meanwhile: coloured again, as a map.
    if (m_surface) {
        m_key.clear();
        scheduleColouring();
        return;
    }
    const bool applying = m_applying;
    m_applying = true;
    CodeTextDocumentSync::applyTokenFormats(*document(), m_mirror, tokens, m_colouredDark,
                                            palette().color(QPalette::PlaceholderText), m_hasColours);
    m_applying = applying;
    m_appliedTokens = tokens;
    m_appliedColours = {};
    m_hasColours = !tokens.isEmpty();
    viewport()->update();
    emit coloured();
}

void CodeTextView::applyColours(const CodeColourMap &colours)
{
    // The text went back to the document meanwhile: coloured again, as tokens.
    if (!m_surface) {
        m_key.clear();
        scheduleColouring();
        return;
    }
    m_surface->setColours(colours, m_colouredDark);
    m_appliedColours = colours;
    m_appliedTokens.clear();
    m_hasColours = !colours.isEmpty();
    viewport()->update();
    emit coloured();
}

// ---- Find painting ------------------------------------------------------------------------

void CodeTextView::paintFind()
{
    if (!m_session || isLoading())
        return;
    const bool showing = m_session->showsFind() && !m_session->matches().isEmpty();
    if (m_surface) {
        // The surface paints those in view; the list is handed on only when it is a new one.
        const QList<TextRange> matches = showing ? m_session->matches() : QList<TextRange>();
        if (matches.constData() != m_surfaceMatches.constData() || matches.size() != m_surfaceMatches.size()) {
            m_surfaceMatches = matches;
            m_surface->setFindMatches(matches);
        }
        QList<std::pair<int, int>> ranges;
        for (const TextRange &match : m_surface->visibleFindMatches())
            ranges.append({documentPosition(match.location), documentPosition(match.end())});
        m_findRanges = ranges;
        return;
    }
    if (m_findRanges.isEmpty() && !showing)
        return;
    // Painted over the text: Qt draws a clipped pass of the line for each extra selection.
    QList<std::pair<int, int>> ranges;
    if (showing) {
        const int firstPosition = cursorForPosition(QPoint(0, 0)).position();
        const int lastPosition = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).position();
        const qsizetype visibleStart = sessionOffset(firstPosition);
        const qsizetype visibleEnd = sessionOffset(std::max(lastPosition, firstPosition)) + 1;
        ranges = CodeTextDocumentSync::visibleMatches(m_session->matches(), m_mirror, visibleStart, visibleEnd);
    }
    if (ranges != m_findRanges) {
        m_findRanges = ranges;
        viewport()->update();
    }
}

void CodeTextView::paintEvent(QPaintEvent *event)
{
    // A changed appearance repaints every widget inside; the colours follow it.
    if (m_session && ViewAppearance::isDark(this) != m_colouredDark)
        QMetaObject::invokeMethod(this, &CodeTextView::scheduleColouring, Qt::QueuedConnection);
    QPlainTextEdit::paintEvent(event);
    if (m_findRanges.isEmpty() || m_surface)
        return;
    QPainter painter(viewport());
    const QColor yellow = QColor::fromRgbF(1, 1, 0, 0.3f);
    const QPointF offset = contentOffset();
    const auto origin = [&](const QTextBlock &block) { return blockBoundingGeometry(block).translated(offset).topLeft(); };
    for (const auto &[from, to] : m_findRanges)
        for (const QRectF &rect : CodeTextDocumentSync::rangeRects(*document(), from, to, origin))
            painter.fillRect(rect, yellow);
}

void CodeTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_surface)
        m_surface->setGeometry(rect());
    refreshRuler();
    paintFind();
}

} // namespace vanto
