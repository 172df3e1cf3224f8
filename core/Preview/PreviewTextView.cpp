#include "core/Preview/PreviewTextView.h"

#include "core/Preview/PreviewTextSegments.h"

#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"
#include "core/RichText/OfflineHtmlDocument.h"
#include "core/RichText/OfflinePreviewHtml.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PrimarySelectionGuard.h"
#include "core/RichText/RichTextDocument.h"
#include "core/Views/DynamicColor.h"

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vanto {

Q_LOGGING_CATEGORY(lcPreviewText, "vanto.preview", QtInfoMsg)

namespace {

constexpr qsizetype synchronousRichBytes = 65536;
// Qt's HTML import takes about 50 ms for 128 KB of plain paragraphs on a busy machine.
constexpr qsizetype synchronousHtmlBytes = 32768;
constexpr qsizetype synchronousPlainBytes = 262144;

// The UTF-8 length without building the bytes: this runs on the GUI thread for every request.
qsizetype utf8Length(const QString &text)
{
    qsizetype length = 0;
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = chars[i].unicode();
        if (unit < 0x80)
            length += 1;
        else if (unit < 0x800)
            length += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1].unicode())) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

bool nearBlackOrWhite(QRgb colour)
{
    const int largest = std::max({qRed(colour), qGreen(colour), qBlue(colour)});
    const int smallest = std::min({qRed(colour), qGreen(colour), qBlue(colour)});
    return largest / 255.0 < 0.02 || smallest / 255.0 > 0.98;
}

int halfPointsOf(double points)
{
    return std::max(1, int(std::lround(points * 2)));
}

// The text as one run in default paragraphs, as RichText::append makes it, sharing the string:
// the history's text is not copied for its preview.
RichText sharingPlainText(const QString &text, const RichTextCharFormat &format)
{
    RichText rich;
    if (text.isEmpty())
        return rich;
    rich.text = text;
    rich.charFormats.append(format);
    rich.charRuns.append({0, text.size(), 0});
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        rich.paragraphRuns.append({start, end - start, {}});
        start = end;
    }
    return rich;
}

// The label colour: text without a colour of its own reads in it.
const DynamicColor previewLabelColour{QColor(255, 255, 255, 217), QColor(0, 0, 0, 217)};

// What both text views of the preview share: selectable, read-only text in the label colour (or
// the host's), kept out of PRIMARY, copied without display breaks, and the document's ends within
// reach of the keyboard.
template <typename TextArea>
class ReadOnlyTextArea : public TextArea {
public:
    explicit ReadOnlyTextArea(QWidget *parent)
        : TextArea(parent)
    {
        this->setObjectName(QLatin1String(PreviewFocus::inputIdentifier));
        this->setReadOnly(true);
        this->setFrameShape(QFrame::NoFrame);
        this->viewport()->setAutoFillBackground(false);
        this->setAutoFillBackground(false);
        PrimarySelectionGuard::install(this);
        applyTextColour();
    }

    // The host's text colour, or none for the label colour of the appearance in force.
    void setTextColour(const std::optional<QColor> &colour)
    {
        m_fixedColour = colour;
        applyTextColour();
    }

    QColor textColour() const { return m_fixedColour.value_or(previewLabelColour.resolved(this)); }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        QMimeData *data = TextArea::createMimeDataFromSelection();
        // A paragraph shown as display segments is copied whole, without their breaks. Qt's data
        // writes its plain text when first read, so the text goes into data of our own.
        const std::optional<QString> joined = PreviewTextSegments::joinedSelection(this->textCursor());
        if (!data || !joined)
            return data;
        auto *whole = new QMimeData;
        if (data->hasHtml())
            whole->setHtml(data->html());
        whole->setText(*joined);
        delete data;
        return whole;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Without a caret, Qt's views take Home and End to the ends and leave Ctrl+Home and
        // Ctrl+End unanswered: they go to the ends as well.
        const bool caret = this->textInteractionFlags() & Qt::TextSelectableByKeyboard;
        if (!caret && (event->matches(QKeySequence::MoveToStartOfDocument) || event->matches(QKeySequence::MoveToEndOfDocument))) {
            this->verticalScrollBar()->triggerAction(event->matches(QKeySequence::MoveToEndOfDocument)
                                                         ? QAbstractSlider::SliderToMaximum
                                                         : QAbstractSlider::SliderToMinimum);
            event->accept();
            return;
        }
        TextArea::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        // A changed appearance repaints everything inside it: the text follows before it is drawn.
        // The palette cannot be left to follow the desktop's, which a style sheet above may hold.
        applyTextColour();
        TextArea::paintEvent(event);
    }

private:
    void applyTextColour()
    {
        const QColor colour = textColour();
        if (this->palette().color(QPalette::Text) == colour)
            return;
        QPalette colours = this->palette();
        colours.setColor(QPalette::Text, colour);
        this->setPalette(colours);
    }

    std::optional<QColor> m_fixedColour;
};

// The rich text view: links open nothing and no name is ever read as a file.
class ReadOnlyTextBrowser : public ReadOnlyTextArea<QTextBrowser> {
public:
    explicit ReadOnlyTextBrowser(QWidget *parent)
        : ReadOnlyTextArea<QTextBrowser>(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }

    QVariant loadResource(int, const QUrl &) override { return {}; }

protected:
    void doSetSource(const QUrl &, QTextDocument::ResourceType) override {}
};

// The view of a long plain text: it lays out only the blocks it shows, so the whole text is
// within reach at once, however long.
using ReadOnlyPlainTextView = ReadOnlyTextArea<QPlainTextEdit>;

// Lays a shown document out in slices of a few milliseconds. The text view's own incremental
// layout works in steps of up to 200,000 characters, which hold the GUI thread for longer than
// a frame; its steps wait while the slices run, and the slices end with the whole document laid
// out, after which the layout's own timers go on as before.
class SlicedLayout : public QObject {
public:
    SlicedLayout(QTextDocument *document, std::function<void()> finished)
        : QObject(document)
        , m_document(document)
        , m_layout(document->documentLayout())
        , m_finished(std::move(finished))
    {
        m_layout->installEventFilter(this);
        m_timer.start(0, this);
    }

    ~SlicedLayout() override
    {
        if (m_layout)
            m_layout->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return watched == m_layout && event->type() == QEvent::Timer;
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return QObject::timerEvent(event);
        // A new page width (the view was resized) starts the layout over.
        if (m_document->pageSize() != m_pageSize) {
            m_pageSize = m_document->pageSize();
            m_position = 0;
        }
        QElapsedTimer clock;
        clock.start();
        const int end = std::max(0, m_document->characterCount() - 1);
        const QTextBlock block = m_document->findBlock(std::min(end, m_position + m_slice));
        // Asking for a block's frame lays the document out up to that block.
        m_layout->blockBoundingRect(block);
        m_position = block.isValid() ? block.position() + block.length() : end + 1;
        const qint64 elapsed = clock.elapsed();
        if (elapsed < targetSliceMs / 2)
            m_slice = std::min(m_slice * 2, 1 << 24);
        else if (elapsed > targetSliceMs)
            m_slice = std::max(m_slice / 2, 1000);
        if (m_position > end) {
            m_timer.stop();
            m_layout->removeEventFilter(this);
            // The view's scroll bars follow the laid-out size.
            QMetaObject::invokeMethod(m_layout, "documentSizeChanged", Q_ARG(QSizeF, m_layout->documentSize()));
            m_layout = nullptr;
            if (m_finished)
                m_finished();
        }
    }

private:
    static constexpr qint64 targetSliceMs = 12;

    QTextDocument *m_document;
    QPointer<QAbstractTextDocumentLayout> m_layout;
    std::function<void()> m_finished;
    QSizeF m_pageSize;
    QBasicTimer m_timer;
    int m_position = 0;
    int m_slice = 4000;
};

} // namespace

QFont PreviewTextView::baseFont(double fontSize)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(std::max(1.0, fontSize));
    return font;
}

std::unique_ptr<QTextDocument> PreviewTextView::buildDocument(const PreviewRenderedDocument &rendered,
                                                              const QFont &baseFont)
{
    const auto prepared = [&baseFont](std::unique_ptr<QTextDocument> document) {
        // A null page size keeps the document from laying itself out: a layout made on a worker
        // thread would keep that thread's font engines, which the GUI thread must not use.
        document->setPageSize(QSizeF(0, 0));
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(baseFont);
        document->setDocumentMargin(8);
        return document;
    };
    if (rendered.kind == PreviewRenderedDocument::Kind::text && rendered.text.text.size() > plainLayoutUnits) {
        std::unique_ptr<QTextDocument> plain = prepared(std::make_unique<QTextDocument>());
        if (PreviewTextSegments::fillSegmented(*plain, rendered.text)) {
            // Set after the filling: it then only forgets the blocks' (empty) layouts.
            plain->setDocumentLayout(new QPlainTextDocumentLayout(plain.get()));
            return plain;
        }
    }
    std::unique_ptr<QTextDocument> built = prepared(std::make_unique<OfflineHtmlDocument>());
    auto *document = static_cast<OfflineHtmlDocument *>(built.get());
    if (rendered.kind == PreviewRenderedDocument::Kind::html) {
        document->showHtml(rendered.html);
        PreviewTextSegments::segmentLongBlocks(*document);
    } else if (!PreviewTextSegments::fillSegmented(*document, rendered.text)) {
        RichTextDocument::fill(document, rendered.text);
        PreviewTextSegments::segmentLongBlocks(*document);
    }
    return built;
}

bool PreviewRenderRequest::canResolveSynchronously() const
{
    const qsizetype rich = (content.rtfd ? content.rtfd->size() : 0) + (content.rtf ? content.rtf->size() : 0);
    if (rich > 0)
        return rich <= synchronousRichBytes;
    if (content.html)
        return content.html->size() <= synchronousHtmlBytes;
    if (limit)
        return true;
    return utf8Length(content.plain) <= synchronousPlainBytes;
}

PreviewRenderedDocument PreviewRenderRequest::resolve() const
{
    PreviewTextContent::Document document =
        content.document(limit ? std::optional<qint64>(*limit) : std::nullopt, notice);
    PreviewRenderedDocument result;
    switch (document.kind) {
    case PreviewTextContent::Document::Kind::html:
        result.kind = PreviewRenderedDocument::Kind::html;
        result.html = OfflinePreviewHtml::withBaseFontSize(std::move(document.text), fontSize);
        break;
    case PreviewTextContent::Document::Kind::plain: {
        RichTextCharFormat format;
        format.halfPoints = halfPointsOf(fontSize);
        result.text = sharingPlainText(document.text, format);
        break;
    }
    case PreviewTextContent::Document::Kind::attributed:
        result.text = std::move(document.attributed);
        PreviewTextStyling::prepare(result.text, fontSize);
        break;
    }
    return result;
}

namespace PreviewTextStyling {

void prepare(RichText &text, double fontSize)
{
    // The table holds each distinct format once: restyling it restyles every run.
    for (RichTextCharFormat &format : text.charFormats) {
        if (format.halfPoints > 0) {
            const double size = format.halfPoints / 2.0;
            const double target = std::max(smallestFontSize, size + fontSize - referenceFontSize);
            if (std::abs(target - size) > 0.01)
                format.halfPoints = halfPointsOf(target);
        } else {
            format.halfPoints = halfPointsOf(fontSize);
        }
        if (format.foreground && !nearBlackOrWhite(*format.foreground))
            continue;
        if (!format.background)
            format.foreground.reset(); // the palette's text colour
        else if (!format.foreground)
            format.foreground = qRgb(0, 0, 0); // a document's own default, readable on its highlight
    }
}

} // namespace PreviewTextStyling

PreviewTextView::PreviewTextView(PreviewTextContent content, std::optional<int> characterLimit,
                                 QString truncatedNotice, double fontSize, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_characterLimit(characterLimit)
    , m_truncatedNotice(std::move(truncatedNotice))
    , m_fontSize(fontSize)
{
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_browser = new ReadOnlyTextBrowser(this);
    m_pages->addWidget(m_browser);
    m_placeholder = new QTextDocument(this);
    m_plainView = new ReadOnlyPlainTextView(this);
    m_pages->addWidget(m_plainView);
    m_plainPlaceholder = new QTextDocument(this);
    m_plainPlaceholder->setDocumentLayout(new QPlainTextDocumentLayout(m_plainPlaceholder));
    m_plainView->setDocument(m_plainPlaceholder);

    m_progressPage = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(m_progressPage);
    m_progress = new QProgressBar(m_progressPage);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    m_progress->hide();
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_pages->addWidget(m_progressPage);

    m_progressDelay = new QTimer(this);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setTimerType(Qt::PreciseTimer);
    m_progressDelay->setInterval(progressDelayMs);
    connect(m_progressDelay, &QTimer::timeout, m_progress, &QWidget::show);

    refresh();
}

PreviewTextView::~PreviewTextView()
{
    m_conversionCancel.cancel();
    // The views must not outlive the documents they show.
    delete m_browser;
    m_browser = nullptr;
    delete m_plainView;
    m_plainView = nullptr;
}

void PreviewTextView::setContent(PreviewTextContent content)
{
    if (content == m_content)
        return;
    m_content = std::move(content);
    refresh();
}

void PreviewTextView::setTextColor(const std::optional<QColor> &color)
{
    const std::optional<QColor> colour = color && color->isValid() ? color : std::nullopt;
    static_cast<ReadOnlyTextBrowser *>(m_browser)->setTextColour(colour);
    static_cast<ReadOnlyPlainTextView *>(m_plainView)->setTextColour(colour);
}

QAbstractScrollArea *PreviewTextView::textArea() const
{
    return m_pages->currentWidget() == m_plainView ? static_cast<QAbstractScrollArea *>(m_plainView) : m_browser;
}

QColor PreviewTextView::textColor() const
{
    return static_cast<ReadOnlyTextBrowser *>(m_browser)->textColour();
}

void PreviewTextView::setFontSize(double fontSize)
{
    if (fontSize == m_fontSize)
        return;
    m_fontSize = fontSize;
    refresh();
}

std::shared_ptr<const PreviewRenderedDocument> PreviewTextView::shownDocument() const
{
    return isConverting() ? nullptr : m_shown.rendered;
}

bool PreviewTextView::isConverting() const
{
    return m_pages->currentWidget() == m_progressPage;
}

bool PreviewTextView::isProgressIndicatorVisible() const
{
    return isConverting() && !m_progress->isHidden();
}

PreviewRenderRequest PreviewTextView::currentRequest() const
{
    return {m_content, m_characterLimit, m_truncatedNotice, m_fontSize};
}

void PreviewTextView::refresh()
{
    PreviewRenderRequest request = currentRequest();
    if (m_cache.request == request && m_cache.rendered) {
        showEntry(m_cache);
        return;
    }
    if (request.canResolveSynchronously()) {
        auto rendered = std::make_shared<const PreviewRenderedDocument>(request.resolve());
        std::shared_ptr<QTextDocument> document = buildDocument(*rendered, baseFont(request.fontSize));
        m_cache = {std::move(request), std::move(rendered), std::move(document)};
        showEntry(m_cache);
        return;
    }
    showProgress();
    releaseDocuments();
    if (m_converting != request)
        convertInBackground(request);
}

void PreviewTextView::releaseDocuments()
{
    // Hidden behind the progress page, the last document would only double what the conversion
    // builds.
    if (!m_shown.document && !m_cache.document)
        return;
    delete m_slicedLayout;
    m_browser->setDocument(m_placeholder);
    m_plainView->setDocument(m_plainPlaceholder);
    m_shown = {};
    m_cache = {};
}

void PreviewTextView::convertInBackground(const PreviewRenderRequest &request)
{
    m_converting = request;
    m_conversionCancel.cancel();
    m_conversionCancel = CancellationFlag();
    QPointer<PreviewTextView> view(this);
    QThread *guiThread = thread();
    qCDebug(lcPreviewText) << "converting a preview in the background";
    // A document built from megabytes of HTML cannot stop half-way: it runs where quitting
    // need not wait for it.
    AbandonableWorkers::shared().start(
        [request, font = baseFont(request.fontSize), view, guiThread, cancelled = m_conversionCancel] {
            auto rendered = std::make_shared<const PreviewRenderedDocument>(request.resolve());
            if (cancelled.isCancelled())
                return;
            std::unique_ptr<QTextDocument> built = buildDocument(*rendered, font);
            if (cancelled.isCancelled())
                return;
            built->moveToThread(guiThread);
            std::shared_ptr<QTextDocument> document(built.release());
            MainQueue::async([request, rendered = std::move(rendered), document = std::move(document), view]() mutable {
                // A view that went away, or whose request changed meanwhile, drops the result.
                if (view)
                    view->finished(request, std::move(rendered), std::move(document));
            });
        },
        m_conversionCancel);
}

void PreviewTextView::finished(const PreviewRenderRequest &request,
                               std::shared_ptr<const PreviewRenderedDocument> rendered,
                               std::shared_ptr<QTextDocument> document)
{
    if (m_converting == request)
        m_converting.reset();
    if (request != currentRequest())
        return;
    m_cache = {request, std::move(rendered), std::move(document)};
    showEntry(m_cache);
}

void PreviewTextView::showEntry(const Entry &entry)
{
    m_progressDelay->stop();
    m_progress->hide();
    const bool plain = qobject_cast<QPlainTextDocumentLayout *>(entry.document->documentLayout());
    QAbstractScrollArea *area = plain ? static_cast<QAbstractScrollArea *>(m_plainView) : m_browser;
    m_pages->setCurrentWidget(area);
    if (m_shown.rendered && (m_shown.rendered == entry.rendered || *m_shown.rendered == *entry.rendered)) {
        // The same text again keeps the view and its scroll position.
        m_cache.document = m_shown.document;
        m_cache.rendered = m_shown.rendered;
        return;
    }
    delete m_slicedLayout;
    if (plain) {
        m_browser->setDocument(m_placeholder);
        m_plainView->setDocument(entry.document.get());
    } else {
        m_plainView->setDocument(m_plainPlaceholder);
        m_browser->setDocument(entry.document.get());
        m_slicedLayout = new SlicedLayout(entry.document.get(), [view = QPointer<PreviewTextView>(this), document = entry.document.get()] {
            if (view && view->m_shown.document.get() == document)
                emit view->documentLaidOut();
        });
    }
    m_shown = entry;
    area->verticalScrollBar()->setValue(0);
    area->horizontalScrollBar()->setValue(0);
    emit documentShown();
    // The plain view lays out what it shows when it shows it: nothing is left for later.
    if (plain)
        emit documentLaidOut();
}

void PreviewTextView::showProgress()
{
    if (isConverting())
        return;
    m_progress->hide();
    m_pages->setCurrentWidget(m_progressPage);
    m_progressDelay->start();
}

} // namespace vanto
