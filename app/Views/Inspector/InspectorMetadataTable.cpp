/*
 * Builds an inspector card that lists an item's details as label and value rows with thin dividers
 * between them. The static `rows` decides which facts to show, and `rebuild` turns that list into
 * widgets from scratch, so there is no row-by-row updating. `rebuild` runs once in the
 * constructor, again when `setItem` brings a different item or revealed text, and on each
 * `AppSettings::changed`. Values go into `ElidedLabel`, which keeps the full text and cuts it anew
 * whenever its width changes.
 */
#include "app/Views/Inspector/InspectorMetadataTable.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Models/MemorySizeFormatter.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/ViewAppearance.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

// Plain text keeps markup in a value, such as a file name with angle brackets, from being rendered
// as rich text. The ignored horizontal policy makes the layout disregard the text's width: `elide`
// changes the text on every resize, and a width hint that followed it would feed back into the
// layout.
ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The accessible name gets the uncut text, so assistive tools read the whole value even when the
// screen shows an ellipsis. The cut made here uses the current width; `resizeEvent` repeats it
// when the layout assigns another one.
void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setAccessibleName(text);
    elide();
}

// Zero width lets the column shrink the value below its text; the height stays that of one line in
// the current font.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

// Starts from `m_fullText` and not from the shown text, so a label that grows gets its lost
// characters back.
void ElidedLabel::elide()
{
    // Line breaks in a name would make a second line.
    QString flat = m_fullText;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    setText(fontMetrics().elidedText(flat, Qt::ElideRight, std::max(0, width())));
}

QList<InspectorMetadataTable::Row> InspectorMetadataTable::rows(const ClipboardItem &item,
                                                                const std::optional<QString> &revealedText)
{
    const QString copied = L10n(QStringLiteral("inspector.created_at"), QStringLiteral("Copied"));
    // This test comes before anything else is read from the item except its dates, so type, size,
    // source, file name and domain stay out of the card while the item is locked. A revealed text
    // that is empty still counts as revealed, since only its presence is tested.
    if (item.isHidden() && !revealedText) {
        return {
            {L10n(QStringLiteral("inspector.status"), QStringLiteral("Status")),
             L10n(QStringLiteral("inspector.hidden_status"), QStringLiteral("Hidden Item"))},
            {copied, formattedDate(item.createdAt())},
            {L10n(QStringLiteral("inspector.protection"), QStringLiteral("Protection")),
             L10n(QStringLiteral("inspector.auth_required"), QStringLiteral("Touch ID / Password"))},
        };
    }
    QList<Row> rows{
        {L10n(QStringLiteral("inspector.type"), QStringLiteral("Type")), item.typeDisplayName()},
        {L10n(QStringLiteral("inspector.size"), QStringLiteral("Size")), MemorySizeFormatter::string(item.byteSize())},
        {copied, formattedDate(item.createdAt())},
    };
    if (item.sourceAppName() && !item.sourceAppName()->isEmpty())
        rows.append({L10n(QStringLiteral("inspector.source_app"), QStringLiteral("Source App")), *item.sourceAppName()});
    // The batch test sits inside the name test: an item without a file name gets neither row. A
    // batch of three files shows "3" in place of a name.
    if (const std::optional<QString> name = item.fileName()) {
        if (item.isFileBatch())
            rows.append({L10n(QStringLiteral("files.count_label"), QStringLiteral("Files")),
                         QString::number(item.fileURLs().size())});
        else
            rows.append({L10n(QStringLiteral("inspector.file_name"), QStringLiteral("File Name")), *name});
    }
    if (item.urlDomain())
        rows.append({L10n(QStringLiteral("inspector.domain"), QStringLiteral("Domain")), *item.urlDomain()});
    return rows;
}

QString InspectorMetadataTable::formattedDate(const QDateTime &date)
{
    // Medium date, short time, as en_US writes them: "Dec 16, 2026 at 7:04 PM".
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    // The quotes around "at" keep its letters literal; unquoted, they would be read as format
    // codes.
    return usEnglish.toString(date.toLocalTime(), QStringLiteral("MMM d, yyyy 'at' h:mm AP"));
}

InspectorMetadataTable::InspectorMetadataTable(const ClipboardItem &item, const std::optional<QString> &revealedText,
                                               AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_revealedText(revealedText)
    , m_settings(settings)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 10, 14, 10);
    m_column->setSpacing(0);
    connect(&m_settings, &AppSettings::changed, this, &InspectorMetadataTable::rebuild);
    rebuild();
}

// Equal input returns early, which spares the widgets when the inspector refreshes without a
// change. A settings change does not pass through here, so it still rebuilds.
void InspectorMetadataTable::setItem(const ClipboardItem &item, const std::optional<QString> &revealedText)
{
    if (item == m_item && revealedText == m_revealedText)
        return;
    m_item = item;
    m_revealedText = revealedText;
    rebuild();
}

void InspectorMetadataTable::rebuild()
{
    // `takeAt` hands over the layout item but not its widget, so both need their own release. The
    // widgets go through `deleteLater`, which leaves them alive until control returns to the event
    // loop. The two lists are cleared at once because their pointers are about to dangle.
    while (QLayoutItem *child = m_column->takeAt(0)) {
        if (QWidget *widget = child->widget())
            widget->deleteLater();
        delete child;
    }
    m_labels.clear();
    m_values.clear();
    const double size = fontSize(m_settings.fontScaleOffset());
    const bool dark = m_settings.isEffectiveDark();
    // Sizes are in the column's units (device-independent pixels), like its 320 width: in
    // typographic points the copy date no longer fits beside its label.
    QFont labelFont = font();
    // Rounded to whole pixels and kept at 1 or more, as Qt rejects a pixel size of zero or less.
    // An offset of 1.5 gives 13.5, hence 14.
    labelFont.setPixelSize(std::max(1, int(std::lround(size))));
    QFont valueFont = labelFont;
    valueFont.setWeight(QFont::Medium);
    bool first = true;
    for (const Row &row : rows(m_item, m_revealedText)) {
        // Dividers precede every row but the first, so five rows get four. Each takes 15 pixels: 7
        // above, 1 for the line, 7 below.
        if (!first) {
            auto *divider = new QWidget;
            auto *box = new QVBoxLayout(divider);
            box->setContentsMargins(0, 7, 0, 7);
            auto *line = new QWidget;
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 77);"));
            box->addWidget(line);
            m_column->addWidget(divider);
        }
        first = false;
        auto *line = new QWidget;
        auto *columns = new QHBoxLayout(line);
        columns->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(row.label);
        label->setTextFormat(Qt::PlainText);
        label->setFont(labelFont);
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, DesignTokens::hudSecondaryText().resolved(dark));
        label->setPalette(labelPalette);
        auto *value = new ElidedLabel;
        value->setFont(valueFont);
        QPalette valuePalette = value->palette();
        valuePalette.setColor(QPalette::WindowText, DesignTokens::hudPrimaryText().resolved(dark));
        value->setPalette(valuePalette);
        // Set after the font, because the cut is measured with the label's font metrics and a
        // later font change would not trigger a new one.
        value->setFullText(row.value);
        columns->addWidget(label);
        // The stretch gives the value all the width the label leaves over.
        columns->addWidget(value, 1);
        m_column->addWidget(line);
        m_labels << label;
        m_values << value;
    }
    update();
}

void InspectorMetadataTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewAppearance::isDark(this);
    QPainterPath card;
    // The half-pixel inset centres the 1-pixel pen inside the widget; on the bare rectangle, half
    // of the border would be clipped away.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, DesignTokens::hudSurface().resolved(dark));
    painter.setPen(QPen(DesignTokens::hudBorder().resolved(dark), 1));
    painter.drawPath(card);
}

} // namespace vanto
