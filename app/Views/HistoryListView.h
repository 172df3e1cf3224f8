#pragma once

#include "app/AppKit/ClipboardRowMouseTarget.h"
#include "app/Models/ClipboardItem.h"
#include "core/Services/GettingStartedTip.h"

#include <QListView>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class ClipboardManager;
class DesktopPreferences;
class CompactClipboardRowView;
class HistoryListModel;
class RowThumbnailCache;

// The history list: a list view over the facade's published items, painted by the row delegate.
// It follows the list view model's selection and scroll requests, keeps its selection by
// identifier across reloads and, once scrolled down, its top row (at the top it stays at the
// top, where new copies come in), brings the selected row into view when it shows and whenever
// the selection is moved from the keyboard, holds thumbnails only for the rows on screen, and handles
// the rows' clicks itself: a press selects (without scrolling), a double click released inside
// the same row pastes, and a click on a row's trailing actions strip opens its actions menu.
// It never takes the keyboard focus: the panel's keys and the search field keep it.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    // How long the list glides to a row selected from the keyboard, and to a row asked for by
    // identifier. Reduced motion jumps at once.
    static constexpr int selectionScrollMs = 120;
    static constexpr int itemScrollMs = 150;
    // The simple list's room above the first and below the last row, inside the scrolling.
    static constexpr int simpleEdgePadding = 8;

    explicit HistoryListView(ClipboardManager &manager, QWidget *parent = nullptr);
    ~HistoryListView() override;

    // Reduce motion; none: motion allowed.
    void setPreferences(DesktopPreferences *preferences) { m_preferences = preferences; }
    // The glide under way, if any.
    QPropertyAnimation *scrollAnimation() const
    {
        return m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running ? m_scrollAnimation
                                                                                                : nullptr;
    }

    // A row's own cell, without the list's edge padding.
    QRect visualRect(const QModelIndex &index) const override;

    HistoryListModel &listModel() const { return *m_model; }
    CompactClipboardRowView &rowDelegate() const { return *m_delegate; }
    const RowThumbnailCache &thumbnails() const { return *m_thumbnails; }

    // The actions menu of a row, anchored to the row's frame in the window's coordinates (top-left
    // origin). The clipboard view hands it to the history panel; without it the button only
    // selects the row.
    std::function<void(const ClipboardItem &item, const QRectF &rowFrame)> onShowActionsMenu;
    // The paste of a row; by default the coordinator's paste of that row, not as plain text.
    std::function<void(int row)> onPasteRow;
    // Pastes a row still in the list, as a double click on it does.
    void pasteRow(int row);
    bool isSelectedRow(int row) const;

    // The getting-started tip whose highlights show now: the paste tip rings the selected row,
    // the item-actions tip its actions button.
    void setHighlightedTip(std::optional<GettingStartedTip> tip);
    // The rings' anchors over the selected row and its actions button.
    QWidget *selectedRowRingAnchor() const { return m_rowRing; }
    QWidget *actionsButtonRingAnchor() const { return m_actionsRing; }

    // The row's frame in the window's coordinates, while the row lies in the list.
    std::optional<QRectF> rowFrame(int row) const;
    // The rows between the top and the bottom of the viewport.
    std::pair<int, int> visibleRows() const;
    // Re-reads the rows on screen: their thumbnails are decoded, all others dropped.
    void refreshVisibleThumbnails();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Area { none, row, actions };
    struct Hit {
        int row = -1;
        Area area = Area::none;
        bool onActionsButton = false;
    };

    Hit hitTest(const QPoint &position) const;
    void press(QMouseEvent *event, int clickCount);
    void selectByClick(int row);
    void openActions(int row);
    void reload();
    void applySettings();
    void selectionChanged(int row);
    // Reports the selected row's frame and moves the tip rings with it.
    void selectedRowMoved();
    void setHover(int row, bool onButton);
    // Scrolls just enough to show the row whole, gliding over the given time.
    void scrollToRow(int row, int durationMs);

    ClipboardManager &m_manager;
    std::unique_ptr<RowThumbnailCache> m_thumbnails;
    HistoryListModel *m_model;          // child
    CompactClipboardRowView *m_delegate; // child
    ClipboardRowMouseTarget m_mouseTarget;
    QUuid m_pressedActionsRow;
    std::optional<GettingStartedTip> m_highlightedTip;
    QWidget *m_rowRing;     // child of the viewport
    QWidget *m_actionsRing; // child of the viewport
    DesktopPreferences *m_preferences = nullptr;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    QUuid m_scrollTarget; // the row the glide heads for
};

} // namespace vanto
