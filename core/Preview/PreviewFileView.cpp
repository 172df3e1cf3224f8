/*
 * Shows one file out of a list and keeps the widgets in step with the selection and with what can
 * be read. Changes of the list or the selection end in refresh(), which picks the URL, checks it
 * and either hands it to the content view or shows the notice. The content view loads a new URL on
 * a worker, and the result returns through the main queue to present(), which fills one page and
 * switches to it. clear() advances the generation and cancels the flag, so a late result finds
 * itself out of date.
 */
#include "core/Preview/PreviewFileView.h"

#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"
#include "core/Models/FileReferenceAvailability.h"
#include "core/Preview/FilePickerModel.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PreviewFocusReporter.h"
#include "core/Preview/PreviewImageView.h"
#include "core/Preview/PreviewNameLabel.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Preview/PrimarySelectionGuard.h"
#include "core/Views/SymbolImage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace vanto {

namespace {

Q_LOGGING_CATEGORY(lcPreviewFile, "vanto.preview", QtInfoMsg)

// Texts that embed values use this fixed locale.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QFont systemFont(double pointSize)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    return font;
}

// Sets both roles because labels draw with WindowText and text editors with Text. Starting from
// the widget's own palette leaves its other colours alone.
void colour(QWidget *widget, const QColor &text)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Text, text);
    widget->setPalette(colours);
}

QLabel *centredLabel(QWidget *parent, const QColor &text)
{
    auto *label = new QLabel(parent);
    // Plain text keeps a label that happens to contain markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    colour(label, text);
    return label;
}

// A card line that breaks anywhere, two lines at most, so that no name widens the column.
PreviewNameLabel *cardLine(QWidget *parent, const QColor &text)
{
    auto *label = new PreviewNameLabel(2, parent);
    colour(label, text);
    return label;
}

// The card's icon gives way first when the card is short (the picker above it, a larger text
// size): it is drawn smaller, whole, before any line of the card loses its bottom.
class CardIcon : public QLabel {
public:
    using QLabel::QLabel;
    // A zero minimum lets the layout squeeze this label below the size of its pixmap, which
    // QLabel's own hint would prevent.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap icon = pixmap();
        if (icon.isNull())
            return;
        // Sizes here are in logical pixels: a 96x96 pixmap at ratio 2 counts as 48x48. In a label
        // of 100x30 the bound is 48x30, the icon shrinks to 30x30 and is drawn at x 35, y 0.
        // Bounding by the full size means it is never enlarged.
        const QSizeF full = QSizeF(icon.size()) / icon.devicePixelRatio();
        const QSizeF shown = full.scaled(QSizeF(size()).boundedTo(full), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), icon,
                           QRectF(icon.rect()));
    }
};

// The file picker: it shows a long file name with its middle left out, and is as narrow as its
// column, whatever the names it lists.
class FilePickerBox : public QComboBox {
public:
    explicit FilePickerBox(QWidget *parent)
        : QComboBox(parent)
    {
        // The width hint comes from a fixed count of characters and not from the longest entry, so
        // a long name cannot push the column wider.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        view()->setTextElideMode(Qt::ElideMiddle);
        // Rows of one height: the popup of a long list measures one row, not every name.
        if (auto *list = qobject_cast<QListView *>(view()))
            list->setUniformItemSizes(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Only the painted copy of the text is shortened, after the style has told how wide the
        // field is; the model keeps the full name.
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// The orange warning symbol over the notice.
QWidget *makeUnavailableNotice(QWidget *parent, const QString &text, const PreviewStyle &style)
{
    auto *notice = new QWidget(parent);
    auto *rows = new QVBoxLayout(notice);
    // Equal stretches above and below keep the symbol and its text in the vertical middle.
    rows->addStretch(1);
    PreviewSymbols::load();
    auto *symbol = new QLabel(notice);
    symbol->setPixmap(SymbolImage::pixmap(SymbolName("exclamationmark.triangle"), style.text(24),
                                          QColor(255, 149, 0), notice->devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    rows->addWidget(symbol);
    QLabel *label = centredLabel(notice, style.secondary);
    label->setText(text);
    rows->addWidget(label);
    rows->addStretch(1);
    return notice;
}

} // namespace

// Builds all pages once and later only switches between them. Members are initialised in the order
// the class declares them, so m_card has to stay declared before m_cardIcon, which takes it as its
// parent.
FilePreviewContentView::FilePreviewContentView(const QString &unavailableLabel, const PreviewStyle &style,
                                               QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_pages(new QStackedLayout(this))
    , m_blank(new QWidget(this))
    , m_text(new QPlainTextEdit(this))
    , m_image(new PreviewImageView(QImage(), this))
    , m_card(new QWidget(this))
    , m_cardIcon(new CardIcon(m_card))
    , m_unavailable(makeUnavailableNotice(this, unavailableLabel, style))
{
    // The panel's key handling leaves keys to anything inside.
    setObjectName(QString::fromLatin1(PreviewFocus::inputIdentifier));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_text->setReadOnly(true);
    // Text can be selected by mouse and keyboard although it cannot be edited, so it can still be
    // copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    colour(m_text, style.foreground);
    PrimarySelectionGuard::install(m_text);

    auto *rows = new QVBoxLayout(m_card);
    rows->setSpacing(4);
    rows->addStretch(1);
    m_cardIcon->setAlignment(Qt::AlignCenter);
    rows->addWidget(m_cardIcon);
    // The order of these labels is the order of the list in present(): the name first, larger and
    // in the foreground colour, then type, amount and date.
    for (int line = 0; line < 4; ++line) {
        QLabel *label = cardLine(m_card, line == 0 ? style.foreground : style.secondary);
        label->setFont(systemFont(style.text(line == 0 ? 13 : 11)));
        m_cardLines << label;
        rows->addWidget(label);
    }
    rows->addStretch(1);

    for (QWidget *page : {m_blank, static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_image), m_card,
                          m_unavailable})
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(m_blank);
}

FilePreviewContentView::~FilePreviewContentView()
{
    // A load still running finds nothing to show; one not started yet never starts.
    m_generation.advance();
    m_loadCancel.cancel();
}

// Switches the page even when the state stays the same, but emits only on a change. Callers fill
// the page first, so a listener finds the new content in place.
void FilePreviewContentView::setShown(Shown shown, QWidget *page)
{
    m_pages->setCurrentWidget(page);
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged(shown);
}

// Forgets the file as well as its content, so a later setUrl() with the same URL loads it again.
void FilePreviewContentView::clear()
{
    m_generation.advance();
    m_loadCancel.cancel();
    // The old flag stays cancelled for the worker that holds a copy of it; the next load needs a
    // fresh one, or it would count as cancelled from the start.
    m_loadCancel = CancellationFlag();
    m_url = QUrl();
    m_text->clear();
    m_image->setImage(QImage());
    setShown(Shown::nothing, m_blank);
}

void FilePreviewContentView::setUrl(const QUrl &url)
{
    // The same file is not loaded again on every redraw.
    if (url == m_url)
        return;
    clear();
    if (url.isEmpty())
        return;
    m_url = url;
    ++m_loadCount;
    // Read after clear() has advanced the generation, so this number belongs to the new load
    // alone.
    const std::uint64_t generation = m_generation.current();
    const QString path = url.toLocalFile();
    const double ratio = devicePixelRatioF();
    // The target is at least 512 logical pixels a side, so a view that is still small does not get
    // a tiny image. At ratio 2, a view of 300x800 asks for 1024x1600. Resizing later does not
    // start another load.
    const QSize pixels = (QSizeF(size().expandedTo(QSize(512, 512))) * ratio).toSize();
    setShown(Shown::loading, m_blank);

    QPointer<FilePreviewContentView> self(this);
    qCDebug(lcPreviewFile) << "loading a file preview in the background";
    // A file on a slow or stuck disk must not hold quitting: nothing waits for these workers.
    const CancellationFlag cancelled = m_loadCancel;
    AbandonableWorkers::shared().start(
        [self, generation, path, pixels, cancelled] {
            // Once the view goes or the program ends, the load leaves off at its next step.
            FilePreviewContent content = FilePreviewLoader::load(path, pixels, [cancelled] {
                return cancelled.isCancelled() || AbandonableWorkers::shared().isStopped();
            });
            // A cancelled load may have stopped halfway, so its content is not passed on.
            if (cancelled.isCancelled())
                return;
            MainQueue::async([self, generation, content = std::move(content)] {
                // The view may have been cleared or destroyed after the result was queued. Both
                // checks run on the main thread, where the view lives, so neither can change
                // before present() is called.
                if (self && self->m_generation.isCurrent(generation))
                    self->present(content);
            });
        },
        m_loadCancel);
}

// Runs on the main thread with a result that is still current. Text, image and unavailable return
// from the switch; only a card goes on to the code below it.
void FilePreviewContentView::present(const FilePreviewContent &content)
{
    qCDebug(lcPreviewFile) << "showing a file preview";
    switch (content.kind) {
    case FilePreviewContent::Kind::unavailable:
        setShown(Shown::unavailable, m_unavailable);
        return;
    case FilePreviewContent::Kind::text:
        m_text->setPlainText(content.text);
        setShown(Shown::text, m_text);
        return;
    case FilePreviewContent::Kind::image:
        m_image->setImage(content.image);
        setShown(Shown::image, m_image);
        return;
    case FilePreviewContent::Kind::card:
        break;
    }
    const double iconSize = m_style.text(48);
    // The theme is asked for the specific icon, then for the generic one; if neither yields a
    // pixmap, a drawn folder or document symbol takes its place.
    QIcon icon = QIcon::fromTheme(content.iconName, QIcon::fromTheme(content.genericIconName));
    QPixmap pixmap = icon.pixmap(QSize(int(iconSize), int(iconSize)), devicePixelRatioF());
    if (pixmap.isNull()) {
        PreviewSymbols::load();
        pixmap = SymbolImage::pixmap(content.folder ? SymbolName("folder") : SymbolName("doc"), iconSize,
                                     m_style.secondary, devicePixelRatioF());
    }
    m_cardIcon->setPixmap(pixmap);
    QString amount;
    // A folder shows its count: 1 gives "1 item", 1200 gives "1,200 items", and a count cut short
    // gives "More than" the limit. A file of 1500 bytes gives "1.5 kB". A negative size leaves the
    // line empty.
    if (content.folder) {
        amount = content.moreEntries
            ? english().toString(FilePreviewLoader::folderEntryLimit).prepend(QStringLiteral("More than ")) +
                QStringLiteral(" items")
            : (content.entries == 1 ? QStringLiteral("1 item")
                                    : english().toString(content.entries) + QStringLiteral(" items"));
    } else if (content.size >= 0) {
        amount = english().formattedDataSize(content.size, 1, QLocale::DataSizeSIFormat);
    }
    const QString modified =
        content.modified.isValid() ? english().toString(content.modified, QLocale::ShortFormat) : QString();
    const QStringList lines{content.name, content.typeName, amount, modified};
    for (int line = 0; line < m_cardLines.size(); ++line) {
        m_cardLines[line]->setText(lines[line]);
        // An empty line is hidden, so it leaves no gap in the card.
        m_cardLines[line]->setVisible(!lines[line].isEmpty());
    }
    setShown(Shown::card, m_card);
}

QStringList FilePreviewContentView::cardLines() const
{
    QStringList lines;
    for (QLabel *label : m_cardLines)
        lines << label->text();
    return lines;
}

// Puts every part into one column and leaves it to refresh() to decide which are visible. The
// picker must stay declared before its model, which is created with it as parent.
PreviewFileView::PreviewFileView(const QString &unavailableLabel, const QString &emptyLabel,
                                 const QString &selectionLabel, const PreviewStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_picker(new FilePickerBox(this))
    , m_pickerModel(new FilePickerModel(m_picker))
    , m_content(new FilePreviewContentView(unavailableLabel, style, this))
    , m_notice(makeUnavailableNotice(this, unavailableLabel, style))
    , m_name(new PreviewNameLabel(2, this))
    , m_empty(centredLabel(this, style.secondary))
{
    colour(this, style.foreground);
    colour(m_name, style.foreground);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(5);

    m_picker->setModel(m_pickerModel);
    m_picker->setAccessibleName(selectionLabel);
    m_picker->setFocusPolicy(Qt::StrongFocus);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(8, 0, 8, 0);
    pickerRow->addWidget(m_picker);
    stack->addLayout(pickerRow);
    // Content, notice and empty label share the same stretch; refresh() shows one of them at a
    // time, and that one gets the free height.
    stack->addWidget(m_content, 1);
    stack->addWidget(m_notice, 1);

    // At most two lines of a long name.
    m_name->setFont(systemFont(style.text(11)));
    m_name->setContentsMargins(8, 0, 8, 0);
    stack->addWidget(m_name);
    m_empty->setText(emptyLabel);
    stack->addWidget(m_empty, 1);

    // activated reports only the user's choices, not setCurrentIndex(), so refresh() cannot come
    // back here.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_urls.size())
            return;
        // A copy, not a reference: a listener of selectedChanged may call setUrls() and replace
        // the list. The selection is set before the signal, so that listener already sees the new
        // file as shown.
        const QUrl chosen = m_urls.at(index);
        setSelected(chosen);
        emit selectedChanged(chosen);
    });
    // Only focus on the picker counts; focus in the text page is not reported.
    auto *reporter = new PreviewFocusReporter(this, [this](const QWidget *widget) {
        return widget == m_picker || m_picker->isAncestorOf(widget);
    });
    connect(reporter, &PreviewFocusReporter::focusChanged, this, &PreviewFileView::focusChanged);
    // Sets the first visibility: with no files yet, only the empty label is shown.
    refresh();
}

PreviewFileView::~PreviewFileView()
{
    // The children go after this class's part: focus that moves while they hide is not ours to report.
    for (PreviewFocusReporter *reporter : findChildren<PreviewFocusReporter *>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(reporter, nullptr, this, nullptr);
    // Ends the running load now, while the content view still exists; the child widgets are
    // deleted later, by the base class.
    m_content->clear();
}

// Replaces the list but leaves the selection as it is, even when the new list lacks it. An
// unchanged list still refreshes, so the file's availability is checked again.
void PreviewFileView::setUrls(const QList<QUrl> &urls)
{
    if (urls != m_urls) {
        m_urls = urls;
        // New rows can move the picker's current index; its signals are held back because that is
        // no choice of the user's.
        const QSignalBlocker blocker(m_picker);
        m_pickerModel->setUrls(urls);
    }
    refresh();
}

void PreviewFileView::setSelected(const std::optional<QUrl> &selected)
{
    m_selected = selected;
    refresh();
}

std::optional<QUrl> PreviewFileView::shownUrl() const
{
    if (m_selected)
        return m_selected;
    if (!m_urls.isEmpty())
        return m_urls.constFirst();
    return std::nullopt;
}

void PreviewFileView::refresh()
{
    const std::optional<QUrl> shown = shownUrl();
    // With fewer than two files there is nothing to choose.
    m_picker->setVisible(m_urls.size() >= 2);
    m_empty->setVisible(!shown);
    m_name->setVisible(bool(shown));
    if (!shown) {
        m_content->clear();
        m_content->hide();
        m_notice->hide();
        return;
    }
    {
        const QSignalBlocker blocker(m_picker);
        // A selection outside the list gives -1, so the picker shows no entry while the name and
        // content still show that file.
        m_picker->setCurrentIndex(int(m_urls.indexOf(*shown)));
    }
    m_name->setText(shown->fileName());
    // A synchronous check on purpose: a stale mount costs only this; all reading is off the GUI thread.
    if (FileReferenceAvailability::isReadable(*shown)) {
        // Does nothing when this file is already loaded or loading, so frequent refreshes are
        // cheap.
        m_content->setUrl(*shown);
        m_content->show();
        m_notice->hide();
    } else {
        // Clearing drops the stored URL, so once the file can be read again the next refresh loads
        // it afresh.
        m_content->clear();
        m_content->hide();
        m_notice->show();
    }
}

} // namespace vanto
