#include "core/TextEditor/CodeTextView.h"

#include <QCoreApplication>

namespace vanto {

// Taking in the session's text: at once, on a worker, or once the session has read it.

void CodeTextView::takeSessionText()
{
    if (m_session->isReading()) {
        resetText(QString(), {});
        m_loader.hold(m_session->selection());
        setReadOnly(true);
        emit loadingChanged();
        return;
    }
    // What was asked for while the session read its text applies to the text.
    const TextRange selection = m_loader.isHolding() ? m_loader.selection() : m_session->selection();
    if (m_session->text().size() > CodeTextViewLoader::backgroundUnits) {
        loadText(m_session->text(), selection);
        return;
    }
    auto keys = m_loader.takeKeys();
    resetText(m_session->text(), selection);
    for (const auto &key : keys)
        QCoreApplication::sendEvent(this, key.get());
}

void CodeTextView::loadText(const QString &text, TextRange selection)
{
    // A view already loading (or waiting for its text) shows nothing already, and keeps its keys.
    if (!isLoading())
        resetText(QString(), {});
    // A long text is shown by the surface: the worker builds the mirror alone.
    m_loader.start(text, selection, this, [this](CodeTextViewLoader::Result loaded) {
        finishLoading(std::move(loaded));
    });
    setReadOnly(true);
    emit loadingChanged();
}

void CodeTextView::finishLoading(CodeTextViewLoader::Result loaded)
{
    const bool applying = m_applying;
    m_applying = true;
    m_mirror = std::move(loaded.mirror);
    showLongText(true);
    setSelectedRange(m_loader.selection());
    m_applying = applying;
    setEditable(m_editable);
    syncWithSession();
    emit loadingChanged();
    // Keys that came meanwhile act on the text now.
    for (const auto &key : m_loader.takeKeys())
        QCoreApplication::sendEvent(this, key.get());
}

} // namespace vanto
