/*
 * Shows read-only text at once and colours it when a pooled syntax run finishes. Each setter
 * stores its value and calls restart(), which tokenizes a copy of the text off the GUI thread and
 * posts the tokens back. show() then rebuilds the document from the text and paints the tokens
 * over it. A run counter shared by these steps lets only the newest run store its result.
 */
#include "core/TextEditor/CodeHighlightedText.h"

#include "base/LongJobPool.h"
#include "core/Preview/PrimarySelectionGuard.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QTextCursor>
#include <QThreadPool>

#include <algorithm>

namespace vanto {

CodeHighlightedText::CodeHighlightedText(const QString &text, const QString &languageID, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_text(text)
    , m_languageID(languageID)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    PrimarySelectionGuard::install(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    setFont(font);
    show(std::nullopt);
    restart();
}

void CodeHighlightedText::setText(const QString &text)
{
    m_text = text;
    show(m_highlighted); // the previous colours stay until the new run stores its own
    restart();
}

void CodeHighlightedText::setLanguageID(const QString &languageID)
{
    m_languageID = languageID;
    restart();
}

void CodeHighlightedText::setDark(bool dark)
{
    m_dark = dark;
    restart();
}

// Text hash, language and theme form the key, so a setter that changes none of them starts no new
// run.
void CodeHighlightedText::restart()
{
    const QString key = QString::number(qHash(m_text)) + u'-' + m_languageID + u'-'
        + (m_dark ? QStringLiteral("dark") : QStringLiteral("light"));
    if (key == m_key)
        return;
    m_key = key;
    const quint64 run = ++m_run;
    QPointer<CodeHighlightedText> self(this);
    LongJobPool::shared().start([self, run, text = m_text, language = m_languageID] {
        QList<CodeSyntaxToken> tokens = CodeSyntaxHighlighter::tokens(text, language, byteLimit);
        // Posted to the application object because the widget may be gone by then; the guarded
        // pointer is tested only here, on the GUI thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, run, tokens = std::move(tokens)] {
                // Overtaken by a newer key: nothing is stored.
                if (!self || self->m_run != run)
                    return;
                self->m_highlighted = tokens;
                self->show(tokens);
                emit self->coloured();
            },
            Qt::QueuedConnection);
    });
}

void CodeHighlightedText::show(const std::optional<QList<CodeSyntaxToken>> &tokens)
{
    setPlainText(m_text);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat base;
    base.setForeground(palette().color(QPalette::Text));
    cursor.setCharFormat(base);
    if (!tokens)
        return;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // The document folds each CR LF into one position.
    QList<qsizetype> pairs;
    for (qsizetype i = 0; i + 1 < m_text.size(); ++i)
        if (m_text[i] == u'\r' && m_text[i + 1] == u'\n')
            pairs.append(i);
    // Maps a text offset to a document position by subtracting the pairs that end at or before it.
    // In "a\r\nb" the pair starts at 1, so offset 3 gives 3 - 1 = 2, while offset 1 stays 1.
    const auto position = [&pairs](qsizetype offset) {
        return int(offset - (std::lower_bound(pairs.cbegin(), pairs.cend(), offset - 1) - pairs.cbegin()));
    };
    for (const CodeSyntaxToken &token : *tokens) {
        // Tokens kept from a previous text may overrun a shorter one: location 8 with length 3 is
        // skipped in 10 characters.
        if (token.location < 0 || token.length <= 0 || token.location + token.length > m_text.size())
            continue;
        const auto rgb = codeTokenRoleColor(token.role, m_dark);
        QTextCharFormat format;
        format.setForeground(rgb ? QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2])) : secondary);
        QTextCursor range(document());
        range.setPosition(position(token.location));
        range.setPosition(position(token.location + token.length), QTextCursor::KeepAnchor);
        range.mergeCharFormat(format);
    }
}

} // namespace vanto
