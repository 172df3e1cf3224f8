#include "core/TextEditor/CodeTextView.h"

#include "core/Preview/TextLineEnds.h"
#include "core/TextEditor/CodeLineRuler.h"
#include "core/TextEditor/CodeTextSurface.h"

#include <algorithm>

namespace vanto {

// Long texts: shown on the surface over the view, the document staying empty.

bool CodeTextView::handleLongLineKey(QKeyEvent *event)
{
    // Without wrapping, Home and End go to the ends of the whole line, not of the surface's row.
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if ((key != Qt::Key_Home && key != Qt::Key_End) || (modifiers & ~Qt::ShiftModifier) != Qt::NoModifier
        || !m_session || m_session->wrapsLongLines() || m_mirror.displayBreaks().isEmpty())
        return false;
    const QString &text = m_mirror.text();
    const QList<qsizetype> &starts = m_mirror.lines().starts;
    const auto line = std::upper_bound(starts.cbegin(), starts.cend(), m_surface->caret());
    qsizetype target = *(line - 1);
    if (key == Qt::Key_End) {
        target = line == starts.cend() ? text.size() : *line;
        while (target > *(line - 1) && TextLineEnds::endsLine(text[target - 1]))
            --target;
    }
    m_surface->setSelection(modifiers == Qt::ShiftModifier ? m_surface->anchor() : target, target);
    reportSelection();
    event->accept();
    return true;
}

void CodeTextView::showLongText(bool shows)
{
    if (shows == bool(m_surface))
        return;
    if (!shows) {
        // Focus stays with the view, not with whatever follows it in the chain.
        const bool focused = m_surface->hasFocus();
        setFocusProxy(nullptr);
        if (focused)
            setFocus();
        // Not deleted here: this may run inside one of the surface's own handlers.
        CodeTextSurface *surface = std::exchange(m_surface, nullptr);
        disconnect(surface, nullptr, this, nullptr);
        surface->viewport()->removeEventFilter(this);
        surface->setKeyHandler({});
        // The mirror is about to take another text.
        surface->setMirror(nullptr);
        surface->hide();
        surface->deleteLater();
        m_surfaceLook.reset();
        m_surfaceMatches.clear();
        m_ruler->setVisible(m_showsLineNumbers);
        setReadOnly(!m_editable || isLoading());
        return;
    }
    const bool focused = hasFocus();
    m_surface = new CodeTextSurface(this);
    m_surface->setAccessibleName(accessibleName());
    m_surface->setGeometry(rect());
    m_surface->setKeyHandler([this](QKeyEvent *event, bool overrideOnly) { return handleKey(event, overrideOnly); });
    m_surface->viewport()->installEventFilter(this);
    // Dressed and sized before it has a text: a row laid out at another font or width is laid
    // out again, and one of a long line at the width of a surface not yet shown takes thousands
    // of lines.
    syncSurface();
    setFocusProxy(m_surface);
    m_ruler->hide();
    setReadOnly(true);
    m_surface->show();
    m_surface->raise();
    m_surface->setMirror(&m_mirror);
    connect(m_surface, &CodeTextSurface::selectionChanged, this, &CodeTextView::reportSelection);
    connect(m_surface, &CodeTextSurface::editRequested, this, [this](TextRange range, const QString &text) {
        if (m_session && isEditable())
            m_session->type(range, text);
    });
    connect(m_surface, &CodeTextSurface::middleClicked, this, &CodeTextView::pasteAt);
    connect(m_surface, &CodeTextSurface::contextMenuRequested, this, &CodeTextView::showContextMenu);
    connect(m_surface, &CodeTextSurface::viewChanged, this, [this] {
        paintFind();
        m_ruler->update();
    });
    if (focused)
        m_surface->setFocus();
}

void CodeTextView::syncSurface()
{
    if (!m_surface)
        return;
    const QPalette p = palette();
    SurfaceLook look{editorFont(), p.color(QPalette::Text), p.color(QPalette::Base), p.color(QPalette::PlaceholderText)};
    look.wraps = m_session && m_session->wrapsLongLines();
    look.invisibles = m_session && m_session->showsInvisibles();
    look.numbers = m_showsLineNumbers;
    look.readOnly = !isEditable();
    const SurfaceLook before = m_surfaceLook.value_or(SurfaceLook{});
    const bool all = !m_surfaceLook;
    m_surfaceLook = look;
    if (all || look.font != before.font)
        m_surface->setTextFont(look.font);
    if (all || look.foreground != before.foreground || look.background != before.background
        || look.secondary != before.secondary)
        m_surface->setTextColors(look.foreground, look.background, look.secondary);
    if (all || look.wraps != before.wraps)
        m_surface->setWrapsLongLines(look.wraps);
    if (all || look.invisibles != before.invisibles)
        m_surface->setShowsInvisibles(look.invisibles);
    if (all || look.numbers != before.numbers)
        m_surface->setShowsLineNumbers(look.numbers);
    if (all || look.readOnly != before.readOnly)
        m_surface->setReadOnly(look.readOnly);
}

} // namespace vanto
