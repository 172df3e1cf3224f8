#pragma once

#include "base/CancellationFlag.h"
#include "core/RichText/PreviewTextContent.h"
#include "core/RichText/RichText.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractScrollArea;
class QPlainTextEdit;
class QProgressBar;
class QStackedLayout;
class QTextBrowser;
class QTextDocument;
class QTimer;

namespace vanto {

// What a text preview shows: the offline HTML document, or a styled rich text.
struct PreviewRenderedDocument {
    enum class Kind { html, text };

    Kind kind = Kind::text;
    QString html;
    RichText text;

    friend bool operator==(const PreviewRenderedDocument &, const PreviewRenderedDocument &) = default;
};

// One conversion of a text preview; equal requests give equal documents.
struct PreviewRenderRequest {
    PreviewTextContent content;
    std::optional<int> limit;
    QString notice;
    double fontSize = 13;

    // Small content is converted on the GUI thread; large content would stall it.
    bool canResolveSynchronously() const;
    // Converts and styles; safe on any thread.
    PreviewRenderedDocument resolve() const;

    friend bool operator==(const PreviewRenderRequest &, const PreviewRenderRequest &) = default;
};

namespace PreviewTextStyling {

inline constexpr double referenceFontSize = 13;
inline constexpr double smallestFontSize = 8;

// Scales the rich text's fonts to `fontSize` (sizes are relative to 13 points) and lets
// black or white text without a background take the palette's text colour, so that it reads
// in both appearances.
void prepare(RichText &text, double fontSize);

} // namespace PreviewTextStyling

// A read-only, selectable view of a text item's content. Small content shows at once; large
// content converts on a worker thread while a progress indicator appears after 100 ms, and a
// finished conversion is shown only while it still answers the view's current content, limit,
// notice and font size.
class PreviewTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr int progressDelayMs = 100;
    // A plain text longer than this shows in a view that lays out only what it shows: laying it
    // out whole would take seconds, and the scroll bar would reach only what was laid out.
    static constexpr qsizetype plainLayoutUnits = 1 << 20;

    PreviewTextView(PreviewTextContent content, std::optional<int> characterLimit, QString truncatedNotice,
                    double fontSize, QWidget *parent = nullptr);
    ~PreviewTextView() override;

    const PreviewTextContent &content() const { return m_content; }
    void setContent(PreviewTextContent content);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double fontSize);
    // Text without a colour of its own: the host's colour, or none for the label colour of the
    // appearance the view is drawn in (ViewAppearance), followed when that changes.
    void setTextColor(const std::optional<QColor> &color);
    QColor textColor() const;

    // The text document of a rendered document, laid out by nothing yet. Safe on any thread;
    // the document belongs to the calling thread.
    static std::unique_ptr<QTextDocument> buildDocument(const PreviewRenderedDocument &rendered, const QFont &baseFont);
    // The system font at the given size.
    static QFont baseFont(double fontSize);

    // The shown document, or none while a conversion runs.
    std::shared_ptr<const PreviewRenderedDocument> shownDocument() const;
    bool isConverting() const;
    bool isProgressIndicatorVisible() const;
    // The rich text view (and a short plain text's).
    QTextBrowser *textBrowser() const { return m_browser; }
    // The view now showing the text: the rich text view, or the long plain text's
    // (a QPlainTextEdit).
    QAbstractScrollArea *textArea() const;

signals:
    // A different document went into the text view.
    void documentShown();
    // The shown document is laid out whole.
    void documentLaidOut();

private:
    struct Entry {
        std::optional<PreviewRenderRequest> request;
        std::shared_ptr<const PreviewRenderedDocument> rendered;
        std::shared_ptr<QTextDocument> document;
    };

    PreviewRenderRequest currentRequest() const;
    void refresh();
    void convertInBackground(const PreviewRenderRequest &request);
    void finished(const PreviewRenderRequest &request, std::shared_ptr<const PreviewRenderedDocument> rendered,
                  std::shared_ptr<QTextDocument> document);
    void showEntry(const Entry &entry);
    void showProgress();
    void releaseDocuments();

    PreviewTextContent m_content;
    std::optional<int> m_characterLimit;
    QString m_truncatedNotice;
    double m_fontSize;

    Entry m_cache;
    Entry m_shown;
    std::optional<PreviewRenderRequest> m_converting;
    // Of the conversion last started: a conversion nobody waits for any more never starts.
    CancellationFlag m_conversionCancel;

    QStackedLayout *m_pages = nullptr;
    QTextBrowser *m_browser = nullptr;
    // Shown while no document is: the browser never points at a deleted one.
    QTextDocument *m_placeholder = nullptr;
    QPlainTextEdit *m_plainView = nullptr;
    QTextDocument *m_plainPlaceholder = nullptr;
    QWidget *m_progressPage = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_progressDelay = nullptr;
    QPointer<QObject> m_slicedLayout;
};

} // namespace vanto
