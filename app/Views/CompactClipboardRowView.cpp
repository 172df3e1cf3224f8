/*
 * Decides what a history row shows, measures it and draws it. paint takes the item and its content
 * texts from the HistoryListModel, lets present turn them into a Presentation, then lays out from
 * the left and from the right until the text column gets what remains between. sizeHint and
 * rowRect use the same height, so measured and drawn rows agree. Both read m_context, which the
 * list has to keep current: a changed row count or font offset alters sizes, a changed hover or
 * selection only the painting.
 */
#include "app/Views/CompactClipboardRowView.h"

#include "app/Models/ClipboardItem.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/Components/HiddenLockIcon.h"
#include "app/Views/Components/ViewDrawing.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/Row/RowSubtitleHelper.h"
#include "app/Views/Row/RowTextLine.h"
#include "app/Views/Row/RowThumbnailCache.h"
#include "app/Views/Row/RowThumbnailView.h"
#include "core/Views/Row/AppIconHelper.h"
#include "core/Views/ViewAppearance.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vanto {

using namespace ViewDrawing;

namespace {

// Draws one line of text left-aligned (or right-aligned) in `box`, truncated at its end.
void drawLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment horizontal = Qt::AlignLeft)
{
    RowTextLine::draw(painter, box, text, font, color, horizontal);
}

} // namespace

CompactClipboardRowView::CompactClipboardRowView(const HiddenItemSecurityManager &session,
                                                 const RowThumbnailCache &thumbnails, QObject *parent)
    : QAbstractItemDelegate(parent)
    , appIcon([](const std::optional<QString> &bundleId, int pixelSize) {
        return AppIconHelper::shared().icon(bundleId, pixelSize);
    })
    , m_session(session)
    , m_thumbnails(thumbnails)
{
}

double CompactClipboardRowView::rowHeight(double offset)
{
    return AdvancedClipboardLayout::byStep(offset, {50, 52, 56, 62});
}

double CompactClipboardRowView::height(bool isSimple, double offset)
{
    return isSimple ? AdvancedClipboardLayout::simpleRowHeight(offset) : rowHeight(offset);
}

double CompactClipboardRowView::rowGap(bool isSimple)
{
    return isSimple ? 4 : AdvancedClipboardLayout::rowSpacing;
}

double CompactClipboardRowView::horizontalPadding(bool isSimple)
{
    return isSimple ? 8 : 10;
}

// The digits follow the number keys, so the tenth row wraps to zero: index 0 gives "1", index 8
// gives "9", index 9 gives 10 % 10 = "0", and index 10 gives none.
std::optional<QString> CompactClipboardRowView::badgeText(int index)
{
    if (index < 0 || index > 9)
        return std::nullopt;
    return QString::number((index + 1) % 10);
}

QString CompactClipboardRowView::relativeTime(const QDateTime &createdAt, const QDateTime &now)
{
    // Seconds with their fraction. A creation time later than now gives a negative value, which
    // falls under the first limit and reads "now".
    const double elapsed = double(createdAt.msecsTo(now)) / 1000;
    if (elapsed < 5)
        return L10n(QStringLiteral("time.now"), QStringLiteral("now"));
    // The casts drop the fraction, so a unit counts only once it is complete: 59.9 seconds is
    // "59s" and 7199 seconds is still "1h".
    if (elapsed < 60)
        return QStringLiteral("%1s").arg(qint64(elapsed));
    if (elapsed < 3600)
        return QStringLiteral("%1m").arg(qint64(elapsed / 60));
    if (elapsed < 86400)
        return QStringLiteral("%1h").arg(qint64(elapsed / 3600));
    if (elapsed < 604800)
        return QStringLiteral("%1d").arg(qint64(elapsed / 86400));
    // From seven days on. The local time zone decides which day is shown, and the fixed locale
    // keeps the month name English whatever the system language is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(createdAt.toLocalTime(), QStringLiteral("MMM d"));
}

QString CompactClipboardRowView::ageText(const QDateTime &createdAt, const QDateTime &now)
{
    // The limits 5 and 604800 have to stay equal to the first and last ones in relativeTime;
    // otherwise "now" or a date would take the suffix too.
    const double elapsed = double(createdAt.msecsTo(now)) / 1000;
    const QString text = relativeTime(createdAt, now);
    return elapsed >= 5 && elapsed < 604800 ? text + QStringLiteral(" ago") : text;
}

QRectF CompactClipboardRowView::rowRect(const QRect &itemRect, bool isSimple, double offset)
{
    const double padding = horizontalPadding(isSimple);
    // A 300-point item in the advanced presentation gives a row 280 wide, starting 10 in. A list
    // narrower than both paddings gives an empty row, not a negative width.
    return QRectF(itemRect.left() + padding, itemRect.top(), std::max(0.0, itemRect.width() - 2 * padding),
                  height(isSimple, offset));
}

// This strip and mouseTargetRect divide the row without overlap: for a row ending at 290, clicks
// up to 258 belong to the row and the rest to the strip.
QRectF CompactClipboardRowView::actionsArea(const QRectF &row)
{
    return QRectF(row.right() - actionsAreaWidth, row.top(), actionsAreaWidth, row.height());
}

// With 10 points of padding and a 22-point button, the button's left edge falls exactly on that of
// the 32-point strip. Changing one of these numbers alone breaks that fit.
QRectF CompactClipboardRowView::actionsButtonRect(const QRectF &row)
{
    // The row's 10 points of trailing padding end the strip.
    return QRectF(row.right() - 10 - actionsButtonSide, row.center().y() - actionsButtonSide / 2, actionsButtonSide,
                  actionsButtonSide);
}

QRectF CompactClipboardRowView::mouseTargetRect(const QRectF &row)
{
    return QRectF(row.left(), row.top(), std::max(0.0, row.width() - actionsAreaWidth), row.height());
}

QSize CompactClipboardRowView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Relies on rowCount matching the model; a stale count would leave out the gap at the wrong
    // row.
    const bool isLast = index.row() == m_context.rowCount - 1;
    // Gaps lie between rows only: nothing follows the last one but the list's padding.
    const double total = height(m_context.isSimple, m_context.fontOffset) + (isLast ? 0 : rowGap(m_context.isSimple));
    int padding = 0;
    // Two separate tests, because a sole row is both first and last: at a height of 50 with an
    // edgePadding of 6 it asks for 62.
    if (index.row() == 0)
        padding += m_context.edgePadding;
    if (isLast)
        padding += m_context.edgePadding;
    // Rounded up, since a fractional height cut down to an integer would be smaller than the row
    // drawn in it.
    return QSize(option.rect.width(), int(std::ceil(total)) + padding);
}

CompactClipboardRowView::Presentation CompactClipboardRowView::present(const ClipboardItem &item, int row,
                                                                     bool hasThumbnail) const
{
    return present(item, RowSubtitleHelper::contentTexts(item), row, hasThumbnail);
}

CompactClipboardRowView::Presentation CompactClipboardRowView::present(const ClipboardItem &item,
                                                                     const RowSubtitleHelper::ContentTexts &texts,
                                                                     int row, bool hasThumbnail) const
{
    const Context &c = m_context;
    // An ordinary item is never locked; a hidden one is locked until its id is unlocked in the
    // session.
    const bool locked = item.isHidden() && !m_session.isItemUnlockedInSession(item.id());
    Presentation p;
    if (!c.isSimple)
        p.badge = badgeText(row);
    // The third argument is true only for a hidden item that is currently unlocked.
    p.thumbnail = RowThumbnailView::content(item, item.isHidden() && !locked, hasThumbnail, texts.fileCount);
    // Left unset for ordinary items, so paint reserves no room for a padlock there.
    if (item.isHidden())
        p.lockClosed = locked;
    // A note of nothing but white space counts as no note, and the title then comes from the
    // content. A real note takes the title's place whether or not the item is locked.
    const QString note = item.userNotes().value_or(QString()).trimmed();
    p.titleIsNote = !note.isEmpty();
    p.title = RowTextLine::bounded(p.titleIsNote ? note : RowSubtitleHelper::title(item, m_session, texts));
    p.subtitle = RowTextLine::bounded(RowSubtitleHelper::subtitle(item, m_session, texts));
    if (!c.isSimple) {
        const QString name = item.sourceAppName().value_or(QString());
        // An empty name is treated like a missing one. Withholding the name also withholds the
        // application icon, because paint asks for the icon only when there is a name; the age
        // stays.
        if (!locked && !name.isEmpty())
            p.sourceName = RowTextLine::bounded(name);
        p.age = ageText(item.createdAt(), now());
    }
    p.showsPin = item.isPinned();
    // The context's -1 for "no row" matches no real row, so the button is then absent everywhere.
    p.showsActionsButton = row == c.hoveredRow || row == c.selectedRow;
    return p;
}

void CompactClipboardRowView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // A proxy or any other model type fails this cast and the row stays blank. The row check keeps
    // an outdated index from reaching past the model's items.
    const auto *model = qobject_cast<const HistoryListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const ClipboardItem &item = model->item(index.row());
    const Context &c = m_context;
    const double off = c.fontOffset;
    const bool dark = ViewAppearance::isDark(option.widget);
    const bool selected = index.row() == c.selectedRow;
    const bool hovered = index.row() == c.hoveredRow;
    const QImage *thumbnail = m_thumbnails.thumbnail(item.id());
    // Takes the texts the model already holds instead of the shorter present, which would work
    // them out again at every repaint.
    const Presentation p = present(item, model->contentTexts(index.row()), index.row(), thumbnail != nullptr);
    auto token = [dark](const DynamicColor &color) { return color.resolved(dark); };

    // The view's painter also draws the other rows, so the pen, brush, font and hints set below
    // must not outlive this call. An early return added after this point would need its own
    // restore.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    const QRectF row = rowRect(option.rect, c.isSimple, off);
    // Moved in by half a point so that the one-point outline, which is centred on its path, stays
    // inside the row.
    const QRectF frame = row.adjusted(0.5, 0.5, -0.5, -0.5);
    QColor background = Qt::transparent;
    QColor outline = Qt::transparent;
    // Selection wins over hover, and hover over the simple presentation's plain surface. The
    // outline is chosen apart from that, so a hovered simple row keeps its border while a hovered
    // advanced row has none.
    if (selected) {
        background = withAlpha(token(DesignTokens::hudAccent()), 0.14);
        outline = withAlpha(token(DesignTokens::hudAccent()), 0.35);
    } else if (hovered) {
        background = withAlpha(token(DesignTokens::hudHover()), 0.6);
    } else if (c.isSimple) {
        background = token(DesignTokens::hudSurface());
    }
    if (!selected && c.isSimple)
        outline = token(DesignTokens::hudBorder());
    painter->setPen(outline.alpha() ? QPen(outline, 1) : QPen(Qt::NoPen));
    painter->setBrush(background);
    painter->drawRoundedRect(frame, cornerRadius, cornerRadius);

    // The insets are equal above and below, so midY is also the row's own middle and everything
    // lines up with the actions button.
    const QRectF content = row.adjusted(10, 7, -10, -7);
    const double midY = content.center().y();
    double x = content.left();

    // Index badge, or its empty place, in the advanced presentation.
    if (!c.isSimple) {
        const QRectF badge(x, midY - badgeSide / 2, badgeSide, badgeSide);
        if (p.badge) {
            if (selected) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(token(DesignTokens::hudAccent()));
                painter->drawRoundedRect(badge, 4, 4);
            }
            painter->setFont(systemFont(11 + off, selected ? QFont::Bold : QFont::DemiBold, true));
            painter->setPen(selected ? QColor(Qt::white) : withAlpha(token(DesignTokens::hudSecondaryText()), 0.8));
            painter->drawText(badge, Qt::AlignCenter, *p.badge);
        }
        // Advances even without a digit, so that thumbnails and texts of the eleventh and later
        // rows stay in line with those above.
        x += badgeSide + 10;
    }

    // Thumbnail square.
    const double side = c.isSimple ? 36 + std::max(off, 0.0) : 36;
    RowThumbnailView::paint(*painter, QRectF(x, midY - side / 2, side, side), p.thumbnail, thumbnail,
                            c.isSimple ? 18 : 15, dark);
    x += side + 10;

    // Trailing group, laid out from the right: actions button, pin mark, source and age column.
    const QRectF button = actionsButtonRect(row);
    // The button's place is kept free even while it is hidden; otherwise the texts would shift
    // whenever the pointer enters a row. For a row ending at 290 the group starts at 250, and a
    // pin moves that to 231.
    double right = button.left() - 8;
    if (p.showsPin) {
        drawSymbol(*painter, QRectF(right - 11, midY - 5.5, 11, 11), SymbolName("pin.fill"),
                   token(DesignTokens::hudSecurity()));
        right -= 11 + 8;
    }
    if (p.age) {
        const QFont ageFont = systemFont(11 + off, QFont::Normal);
        const QFont sourceFont = systemFont(11.5 + off, QFont::Medium);
        // Icons are requested in device pixels to stay sharp: 12 points at a ratio of 1.5 ask for
        // 18 pixels.
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        const QImage icon = p.sourceName ? appIcon(item.sourceAppBundleId(), int(std::ceil(12 * ratio))) : QImage();
        const double iconWidth = icon.isNull() ? 0 : 12 + 4;
        const double nameWidth = p.sourceName ? QFontMetricsF(sourceFont).horizontalAdvance(*p.sourceName) : 0;
        const double sourceWidth = p.sourceName ? iconWidth + nameWidth : 0;
        const double ageWidth = QFontMetricsF(ageFont).horizontalAdvance(*p.age);
        // The column never takes more than half of what the text column would keep.
        const double widest = std::min(std::max(ageWidth, sourceWidth), std::max(0.0, (right - x) / 2));
        const double ageHeight = QFontMetricsF(ageFont).height();
        const double sourceHeight = QFontMetricsF(sourceFont).height();
        // Centres the column as one block: two lines with 2 points between them, or the age alone.
        double y = midY - (p.sourceName ? sourceHeight + 2 + ageHeight : ageHeight) / 2;
        if (p.sourceName) {
            // When the column is too narrow the name gives way and the icon keeps its 16 points:
            // with 83 available, a 90-point name is cut to 67.
            const double shownName = std::max(0.0, std::min(widest - iconWidth, nameWidth));
            const QRectF name(right - shownName, y, shownName, sourceHeight);
            if (!icon.isNull()) {
                // Placed from the name's shown width, so the icon stays next to the right-aligned
                // name however short it is.
                const QRectF iconBox(name.left() - 4 - 12, name.center().y() - 6, 12, 12);
                QPainterPath clip;
                clip.addRoundedRect(iconBox, 2.5, 2.5);
                // A nested save confines the rounded clip to the icon; without it the age and the
                // title would be clipped away.
                painter->save();
                painter->setClipPath(clip);
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                // Keeps the icon's proportions: a 24 by 12 image becomes 12 by 6, centred in the
                // box.
                const QSizeF fitted = QSizeF(icon.size()).scaled(iconBox.size(), Qt::KeepAspectRatio);
                painter->drawImage(QRectF(iconBox.center().x() - fitted.width() / 2,
                                          iconBox.center().y() - fitted.height() / 2, fitted.width(), fitted.height()),
                                   icon);
                painter->restore();
            }
            drawLine(*painter, name, *p.sourceName, sourceFont, token(DesignTokens::hudSecondaryText()), Qt::AlignRight);
            y += sourceHeight + 2;
        }
        // The age may shrink to 0.8 of its size before it is cut.
        const double shrink = ageWidth > widest ? std::max(0.8, widest / ageWidth) : 1.0;
        // An age 50 wide in a column of 45 is drawn at 0.9 of its size. In a column of 30 it would
        // need 0.6, so it stops at 0.8 and is truncated.
        drawLine(*painter, QRectF(right - widest, y, widest, ageHeight), *p.age,
                 shrink < 1 ? systemFont((11 + off) * shrink, QFont::Normal) : ageFont,
                 withAlpha(token(DesignTokens::hudSecondaryText()), 0.85), Qt::AlignRight);
        right -= widest + 8;
    }

    // Text column: the title line and the subtitle, at least 8 points clear of the trailing group.
    const QRectF text(x, content.top(), std::max(0.0, right - x), content.height());
    const QFont titleFont = systemFont(13.5 + off, QFont::Medium);
    const QFont subtitleFont = systemFont(11.5 + off, QFont::Normal);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double subtitleHeight = QFontMetricsF(subtitleFont).height();
    // Title, a gap of 3 and subtitle are centred together from the font heights, so the pair stays
    // in the middle at every font offset.
    const double top = midY - (titleHeight + 3 + subtitleHeight) / 2;
    const double titleMid = top + titleHeight / 2;
    double titleX = text.left();
    // Tests whether there is a padlock at all, not whether it is closed; the value inside then
    // picks the shape and colour.
    if (p.lockClosed) {
        HiddenLockIcon::paint(*painter, QRectF(titleX, titleMid - 6, 12, 12), *p.lockClosed,
                              *p.lockClosed ? token(DesignTokens::hudSecurity()) : SystemColors::green);
        titleX += 12 + 5;
    }
    // Can follow a padlock: a hidden item with a note starts its title 17 + 15 = 32 points in.
    if (p.titleIsNote) {
        drawSymbol(*painter, QRectF(titleX, titleMid - 5, 10, 10), SymbolName("note.text"),
                   token(DesignTokens::hudAccent()));
        titleX += 10 + 5;
    }
    drawLine(*painter, QRectF(titleX, top, std::max(0.0, text.right() - titleX), titleHeight), p.title, titleFont,
             token(p.titleIsNote ? DesignTokens::hudAccent() : DesignTokens::hudPrimaryText()));
    // Starts at the column's edge, not at titleX, so the marks before the title do not indent the
    // subtitle.
    drawLine(*painter, QRectF(text.left(), top + titleHeight + 3, text.width(), subtitleHeight), p.subtitle,
             subtitleFont, token(DesignTokens::hudSecondaryText()));

    // Actions button: shown on the hovered and the selected row only.
    if (p.showsActionsButton) {
        // The context's flag names no row, so it counts only together with the hovered one; a
        // selected row elsewhere must not light up.
        const bool buttonHovered = hovered && c.isActionsButtonHovered;
        // Full under the pointer, 0.7 elsewhere on the hovered row. A row that is only selected
        // gets no fill or border, just the dots.
        const double fill = buttonHovered ? 1 : (hovered ? 0.7 : 0);
        painter->setBrush(withAlpha(token(DesignTokens::hudSurface()), fill));
        painter->setPen(hovered ? QPen(token(DesignTokens::hudBorder()), 1) : QPen(Qt::NoPen));
        painter->drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        drawSymbol(*painter, QRectF(button.center().x() - 6, button.center().y() - 6, 12, 12),
                   SymbolName("ellipsis"),
                   token(buttonHovered ? DesignTokens::hudPrimaryText() : DesignTokens::hudSecondaryText()));
    }
    painter->restore();
}

} // namespace vanto
