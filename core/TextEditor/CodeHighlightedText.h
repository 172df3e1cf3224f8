#pragma once

#include "core/TextEditor/CodeSyntaxHighlighter.h"

#include <QPlainTextEdit>

namespace vanto {

// A read-only text in a monospaced font, coloured for a language off the main thread. Until a
// colouring finishes the plain text shows; a colouring overtaken by a newer text, language or
// appearance stores nothing.
class CodeHighlightedText : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr qint64 byteLimit = 250000;

    CodeHighlightedText(const QString &text, const QString &languageID, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setLanguageID(const QString &languageID);
    void setDark(bool dark);

    const QString &text() const { return m_text; }
    // The tokens of the colouring on screen; none while the plain text shows.
    const std::optional<QList<CodeSyntaxToken>> &highlighted() const { return m_highlighted; }

signals:
    void coloured();

private:
    void restart();
    void show(const std::optional<QList<CodeSyntaxToken>> &tokens);

    QString m_text;
    QString m_languageID;
    bool m_dark = false;
    QString m_key;
    quint64 m_run = 0;
    std::optional<QList<CodeSyntaxToken>> m_highlighted;
};

} // namespace vanto
