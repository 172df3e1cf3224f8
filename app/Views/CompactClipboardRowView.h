#pragma once

#include "app/Views/Row/RowSubtitleHelper.h"
#include "app/Views/Row/RowThumbnailView.h"

#include <QAbstractItemDelegate>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace vanto {

class ClipboardItem;
class HiddenItemSecurityManager;
class RowThumbnailCache;

// One row of the history list, drawn by the list's delegate in either presentation: the index
// badge (advanced), the thumbnail square, the title and subtitle, the source application and age
// (advanced), the pin mark and the actions button. No widget per row: only rows on screen are
// painted. The list view tells it the hover, selection and presentation, and handles the clicks.
class CompactClipboardRowView : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // The trailing strip that belongs to the actions button, and the button itself.
    static constexpr double actionsAreaWidth = 32;
    static constexpr double actionsButtonSide = 22;
    static constexpr double badgeSide = 18;
    static constexpr double cornerRadius = 8;

    // What the list knows of the rows at painting time.
    struct Context {
        bool isSimple = true;
        double fontOffset = 0;
        int selectedRow = -1;
        int hoveredRow = -1;
        bool isActionsButtonHovered = false;
        // Room above the first and below the last row, scrolled with the rows.
        int edgePadding = 0;
        int rowCount = 0;
    };

    // What one row shows, decided before it is drawn.
    struct Presentation {
        std::optional<QString> badge;   // advanced presentation, first ten rows
        RowThumbnailView::Content thumbnail;
        std::optional<bool> lockClosed; // hidden items: the closed or the open padlock
        bool titleIsNote = false;       // the trimmed note stands in the title's place
        QString title;
        QString subtitle;
        std::optional<QString> sourceName; // advanced presentation, never for a locked item
        std::optional<QString> age;        // advanced presentation
        bool showsPin = false;
        bool showsActionsButton = false;

        friend bool operator==(const Presentation &, const Presentation &) = default;
    };

    CompactClipboardRowView(const HiddenItemSecurityManager &session, const RowThumbnailCache &thumbnails,
                            QObject *parent = nullptr);

    Context &context() { return m_context; }
    const Context &context() const { return m_context; }
    // The time ages are measured against, and the source applications' icons (drawn `pixelSize`
    // pixels wide); replaceable in tests.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<QImage(const std::optional<QString> &bundleId, int pixelSize)> appIcon;

    // The advanced row height by font-offset step: 50, 52, 56, 62.
    static double rowHeight(double offset);
    // The row's fixed height in a presentation.
    static double height(bool isSimple, double offset);
    // The gap between two rows, and the list's horizontal padding around the rows.
    static double rowGap(bool isSimple);
    static double horizontalPadding(bool isSimple);
    // The paste-shortcut digit of the first ten rows ("1" ... "9", "0"); none after.
    static std::optional<QString> badgeText(int index);
    // "now", a count with its unit letter ("12s", "3m", "5h", "6d"), or the date ("Mar 5").
    static QString relativeTime(const QDateTime &createdAt, const QDateTime &now);
    // The row's age text: the counted forms take " ago".
    static QString ageText(const QDateTime &createdAt, const QDateTime &now);

    // Geometry inside the list's item rectangle.
    static QRectF rowRect(const QRect &itemRect, bool isSimple, double offset);
    static QRectF actionsArea(const QRectF &row);
    static QRectF actionsButtonRect(const QRectF &row);
    // Everything but the trailing strip: the part of the row whose clicks select and paste.
    static QRectF mouseTargetRect(const QRectF &row);

    // What the row shows, from the item's content texts (RowSubtitleHelper::contentTexts), which
    // the list keeps per item; the shorter form works them out on the spot.
    Presentation present(const ClipboardItem &item, const RowSubtitleHelper::ContentTexts &texts, int row,
                         bool hasThumbnail) const;
    Presentation present(const ClipboardItem &item, int row, bool hasThumbnail) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const HiddenItemSecurityManager &m_session;
    const RowThumbnailCache &m_thumbnails;
    Context m_context;
};

} // namespace vanto
