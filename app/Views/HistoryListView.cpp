/*
 * Shows the clipboard history and turns pointer input into selecting a row, pasting it or opening
 * its actions. Qt's own selection is not used: a click sets the index in the view model, whose
 * signal comes back to selectionChanged, which stores it in the delegate's context for painting. A
 * reload copies the manager's items into the list model and restores the scroll position by
 * identifier. Scrolling, resizing, reloading and a relevant settings change each hand the rows on
 * screen to the thumbnail cache and place the ring anchors over the selected row again. The
 * delegate's context must be current before rows are laid out or measured.
 */
#include "app/Views/HistoryListView.h"

#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/CompactClipboardRowView.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/HistoryListAccessible.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/Row/RowThumbnailCache.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vanto {

// The delegate is given a reference to the thumbnail cache, so m_thumbnails has to stay declared
// before m_delegate in the header: members are initialised in declaration order. The signals are
// connected first, and the settings and items are read at the end, when the model and delegate are
// in place.
HistoryListView::HistoryListView(ClipboardManager &manager, QWidget *parent)
    : QListView(parent)
    , m_manager(manager)
    , m_thumbnails(std::make_unique<RowThumbnailCache>(manager.store(), manager.hiddenItemSecurityManager()))
    , m_model(new HistoryListModel(manager.hiddenItemSecurityManager(), this))
    , m_delegate(new CompactClipboardRowView(manager.hiddenItemSecurityManager(), *m_thumbnails, this))
    , m_rowRing(new QWidget(viewport()))
    , m_actionsRing(new QWidget(viewport()))
{
    // The anchors lie on top of the selected row. Without mouse transparency they would take the
    // presses and moves meant for the viewport below them.
    for (QWidget *anchor : {m_rowRing, m_actionsRing}) {
        anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
        anchor->hide();
    }
    HistoryListAccessible::install();
    // Only the default: the owner may replace it or leave it empty, so callers test it before each
    // call.
    onPasteRow = [this](int row) { m_manager.coordinator().selectItem(row, false); };
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The last row has no gap below it, and the simple list's first and last rows carry its
    // padding: rows are not all of one height.
    setUniformItemSizes(false);
    // The selected row lives in the view model and in the delegate's context; a second selection
    // kept by Qt could disagree with it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // reload and scrollToRow add pixel distances to the scroll bar's value, which is only right
    // while the bar counts pixels and not items.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Hover has to follow the pointer with no button held; without tracking Qt sends moves only
    // during a press.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    ClipboardViewModel &viewModel = manager.viewModel();
    connect(&manager, &ClipboardManager::itemsChanged, this, [this] { reload(); });
    connect(&viewModel, &ClipboardViewModel::selectedIndexChanged, this, [this](int row) { selectionChanged(row); });
    // A move from the keyboard sets the new index first and raises the request after it, when
    // the index has already been seen: the request itself brings the selected row into view.
    connect(&viewModel, &ClipboardViewModel::shouldScrollToSelectedChanged, this, [this](bool raised) {
        // The index is checked against the model because the view model can hold -1 or a row the
        // list does not have.
        const int row = m_manager.viewModel().selectedIndex();
        if (raised && row >= 0 && row < m_model->rowCount())
            scrollToRow(row, selectionScrollMs);
    });
    connect(&manager, &ClipboardManager::quickClipboardScrollToItem, this, [this](const QUuid &id) {
        if (const std::optional<int> row = m_model->row(id))
            scrollToRow(*row, itemScrollMs);
    });
    // A list of the whole history shows which items are gone.
    connect(&manager, &ClipboardManager::totalItemCountChanged, this, [this] {
        if (m_model->rowCount() >= m_manager.totalItemCount())
            m_model->forgetUnlistedTexts();
    });
    connect(&manager.settings(), &AppSettings::changed, this, [this] { applySettings(); });
    connect(&manager.hiddenItemSecurityManager(), &HiddenItemSecurityManager::hiddenItemSessionChanged, this, [this] {
        refreshVisibleThumbnails();
        viewport()->update();
    });

    // Settings come before the items, so that the first layout with rows already uses the right
    // presentation, font offset and padding.
    applySettings();
    reload();
}

HistoryListView::~HistoryListView() = default;

// Takes the cell in viewport coordinates, narrows it to the row and shifts it by the viewport's
// place in the window: with the viewport at y 40, a row at y 100 is reported at y 140. A row
// scrolled out of view still gets a frame; only an index outside the model gives none.
std::optional<QRectF> HistoryListView::rowFrame(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return std::nullopt;
    const auto &c = m_delegate->context();
    const QRectF rect = CompactClipboardRowView::rowRect(visualRect(m_model->index(row)), c.isSimple, c.fontOffset);
    const QPoint origin = viewport()->mapTo(window(), QPoint(0, 0));
    return rect.translated(origin);
}

// Probes the top and bottom pixel in the middle column; both ends of the result are inclusive. A
// probe that hits no row falls back to the end of the list on its side, so three rows in a tall
// viewport give {0, 2}. An empty list gives {0, -1}, which callers recognise by last being less
// than first.
std::pair<int, int> HistoryListView::visibleRows() const
{
    const int count = m_model->rowCount();
    if (count == 0)
        return {0, -1};
    const int x = viewport()->width() / 2;
    const QModelIndex first = indexAt(QPoint(x, 0));
    const QModelIndex last = indexAt(QPoint(x, viewport()->height() - 1));
    return {first.isValid() ? first.row() : 0, last.isValid() ? last.row() : count - 1};
}

void HistoryListView::refreshVisibleThumbnails()
{
    const auto [first, last] = visibleRows();
    const QList<ClipboardItem> &items = m_model->items();
    // The range is inclusive, hence the + 1: rows 4 to 9 become mid(4, 6). An empty list is passed
    // on too, so the cache is told that nothing is on screen.
    m_thumbnails->setVisibleItems(last >= first ? items.mid(first, last - first + 1) : QList<ClipboardItem>());
}

HistoryListView::Hit HistoryListView::hitTest(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {};
    const auto &c = m_delegate->context();
    const QRectF row = CompactClipboardRowView::rowRect(visualRect(index), c.isSimple, c.fontOffset);
    // The actions strip is tested before the row's own target, so it wins wherever the two
    // overlap. The button is a smaller rectangle that matters for the tooltip; a click counts
    // anywhere in the strip.
    if (CompactClipboardRowView::actionsArea(row).contains(position))
        return {index.row(), Area::actions, CompactClipboardRowView::actionsButtonRect(row).contains(position)};
    if (CompactClipboardRowView::mouseTargetRect(row).contains(position))
        return {index.row(), Area::row, false};
    return {};
}

void HistoryListView::press(QMouseEvent *event, int clickCount)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    // Each left press starts afresh, so an actions press whose release never arrived cannot open a
    // menu later.
    m_pressedActionsRow = QUuid();
    if (hit.area != Area::row) {
        // A press outside the row's own target ends any click sequence under way, so that it
        // cannot complete as a paste.
        m_mouseTarget.cancel();
        if (hit.area == Area::actions)
            m_pressedActionsRow = m_model->item(hit.row).id();
        return;
    }
    // The identifier is remembered and not the row number, because a reload between press and
    // release can move the row.
    m_mouseTarget.mouseDown(m_model->item(hit.row).id(), clickCount);
    selectByClick(hit.row);
}

void HistoryListView::mousePressEvent(QMouseEvent *event)
{
    press(event, 1);
}

void HistoryListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so this
    // is where the click count becomes 2.
    press(event, 2);
}

void HistoryListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    // Empty when the pointer is over a gap, the padding or an actions strip, so a release there
    // does not count as being inside a row.
    const std::optional<QUuid> under =
        hit.area == Area::row ? std::optional<QUuid>(m_model->item(hit.row).id()) : std::nullopt;
    if (!m_pressedActionsRow.isNull()) {
        // The remembered press is copied and cleared before openActions runs, since that calls out
        // to code which may bring further events.
        const QUuid pressed = m_pressedActionsRow;
        m_pressedActionsRow = QUuid();
        // The menu opens only if the release is in the actions strip of the same item as the
        // press. Sliding off the strip cancels it, and the release is used up either way.
        if (hit.area == Area::actions && m_model->item(hit.row).id() == pressed)
            openActions(hit.row);
        return;
    }
    const std::optional<QUuid> paste = m_mouseTarget.mouseUp(under);
    if (!paste || !onPasteRow)
        return;
    // The identifier is turned back into a row of the current list; if the item has gone
    // meanwhile, nothing is pasted.
    if (const std::optional<int> row = m_model->row(*paste))
        onPasteRow(*row);
}

void HistoryListView::mouseMoveEvent(QMouseEvent *event)
{
    // No drag selection and no drag-and-drop: the pointer only changes the hover looks.
    event->accept();
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // Row -1 means that nothing is hovered. It stays so over the gap between rows, which belongs
    // to a cell but not to the row's rectangle.
    int row = -1;
    bool onButton = false;
    if (index.isValid()) {
        const auto &c = m_delegate->context();
        const QRectF rect = CompactClipboardRowView::rowRect(visualRect(index), c.isSimple, c.fontOffset);
        if (rect.contains(position)) {
            row = index.row();
            onButton = CompactClipboardRowView::actionsButtonRect(rect).contains(position);
        }
    }
    setHover(row, onButton);
}

void HistoryListView::leaveEvent(QEvent *event)
{
    // No move event follows once the pointer is outside, so the last hovered row would otherwise
    // stay lit.
    setHover(-1, false);
    QListView::leaveEvent(event);
}

void HistoryListView::keyPressEvent(QKeyEvent *event)
{
    // The panel's keyboard map moves the selection; the list leaves keys to it.
    event->ignore();
}

bool HistoryListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitTest(help->pos());
        // Over the rest of the strip or row a tooltip still showing is hidden. Returning true in
        // both cases keeps the base class from asking the delegate for a tooltip of its own.
        if (hit.onActionsButton)
            QToolTip::showText(help->globalPos(), L10n(QStringLiteral("row.actions_hint"), QStringLiteral("Actions (→)")),
                               viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

void HistoryListView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, because the two calls after it measure rows against the new
    // viewport.
    QListView::resizeEvent(event);
    refreshVisibleThumbnails();
    selectedRowMoved();
}

void HistoryListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // Opened again where it was scrolled to, the list shows the selected row at once.
    const int selected = m_manager.viewModel().selectedIndex();
    if (selected >= 0 && selected < m_model->rowCount())
        scrollToRow(selected, 0);
}

void HistoryListView::scrollContentsBy(int dx, int dy)
{
    // Each change of the scroll bar comes through here, the steps of a glide included, so
    // thumbnails and rings keep up with the rows while they move.
    QListView::scrollContentsBy(dx, dy);
    refreshVisibleThumbnails();
    selectedRowMoved();
}

void HistoryListView::selectByClick(int row)
{
    m_manager.historyNavigationKeys().clear();
    if (m_manager.isNavigatingHistory())
        m_manager.setNavigatingHistory(false);
    ClipboardViewModel &viewModel = m_manager.viewModel();
    // The request is withdrawn before the index changes: setting the index reaches
    // selectionChanged, which would scroll if it still found the request raised.
    viewModel.setShouldScrollToSelected(false);
    viewModel.setSelectedIndex(row);
}

void HistoryListView::pasteRow(int row)
{
    if (row >= 0 && row < m_model->rowCount() && onPasteRow)
        onPasteRow(row);
}

bool HistoryListView::isSelectedRow(int row) const
{
    return m_delegate->context().selectedRow == row;
}

void HistoryListView::openActions(int row)
{
    ClipboardViewModel &viewModel = m_manager.viewModel();
    // As in selectByClick, the scroll request has to be down before the index is set, or the row
    // could glide away from under the menu.
    viewModel.setShouldScrollToSelected(false);
    viewModel.setSelectedIndex(row);
    if (!onShowActionsMenu || row >= m_model->rowCount())
        return;
    // A copy, so that the item stays valid if the callback causes a reload that replaces the
    // model's list.
    const ClipboardItem item = m_model->item(row);
    onShowActionsMenu(item, rowFrame(row).value_or(QRectF()));
}

// Everything that describes the old list (glide target, time left, top row and its offset) is read
// before setItems; afterwards the same identifiers are looked up in the new one. An identifier no
// longer found simply drops its step.
void HistoryListView::reload()
{
    QScrollBar *bar = verticalScrollBar();
    // A glide under way heads for a row of the old list: it goes on to that row of the new one.
    std::optional<QUuid> glideTarget;
    int glideLeftMs = 0;
    if (QPropertyAnimation *glide = scrollAnimation()) {
        glideTarget = m_scrollTarget;
        // Read before stop(), since a stopped glide is deleted. A 120 ms glide interrupted at 50
        // ms goes on for 70 ms.
        glideLeftMs = glide->duration() - glide->currentTime();
        glide->stop();
    }
    // At the top of the list new copies come in at the top, in view. Scrolled down, the row at
    // the top stays in place by identifier, whatever moved above it.
    const bool atTop = bar->value() <= bar->minimum();
    std::optional<QUuid> anchor;
    int anchorTop = 0;
    if (!atTop) {
        const int first = visibleRows().first;
        if (first < m_model->rowCount()) {
            anchor = m_model->item(first).id();
            // This can be negative when the top row is partly scrolled out; keeping the exact
            // offset avoids a jump of a few pixels.
            anchorTop = visualRect(m_model->index(first)).top();
        }
    }

    m_model->setItems(m_manager.items());
    if (m_model->rowCount() >= m_manager.totalItemCount())
        m_model->forgetUnlistedTexts();
    // The context is filled in before doItemsLayout, which asks the delegate for row heights.
    m_delegate->context().rowCount = m_model->rowCount();
    m_delegate->context().selectedRow = m_manager.viewModel().selectedIndex();
    doItemsLayout();
    if (atTop) {
        bar->setValue(bar->minimum());
    } else if (anchor) {
        // Moves the bar by as much as the anchor row has shifted. If its top was at -5 and is now
        // at 95 because 100 pixels of rows came in above it, the bar advances by 100 and the row
        // is back at -5.
        if (const std::optional<int> row = m_model->row(*anchor))
            bar->setValue(bar->value() + visualRect(m_model->index(*row)).top() - anchorTop);
    }
    if (glideTarget) {
        // Comes after the anchor is restored, so that the glide starts from where the list stood.
        // With no time left scrollToRow jumps.
        if (const std::optional<int> row = m_model->row(*glideTarget))
            scrollToRow(*row, glideLeftMs);
    }
    refreshVisibleThumbnails();
    selectedRowMoved();
    viewport()->update();
}

void HistoryListView::applySettings()
{
    auto &c = m_delegate->context();
    const AppSettings &settings = m_manager.settings();
    const bool isSimple = settings.clipboardPresentation() == ClipboardPresentation::simple;
    const double offset = settings.fontScaleOffset();
    const int edgePadding = isSimple ? simpleEdgePadding : 0;
    // Other settings raise the same signal, and a new layout is only needed when one of these
    // three values differs.
    if (isSimple == c.isSimple && offset == c.fontOffset && edgePadding == c.edgePadding)
        return;
    // Has to be worked out before c.isSimple is overwritten on the next line.
    const bool presentationChanged = isSimple != c.isSimple;
    c.isSimple = isSimple;
    c.fontOffset = offset;
    // The advanced list keeps its padding above the first and below the last row outside the
    // scrolling, the simple one inside it: the first and last cells grow by it, so rows are no
    // longer all of one height there.
    const int padding = isSimple ? 0 : int(AdvancedClipboardLayout::listVerticalPadding);
    setViewportMargins(0, padding, 0, padding);
    c.edgePadding = edgePadding;
    // Cell heights depend on the values just stored, so the rows are laid out before the selected
    // one is measured for scrolling.
    doItemsLayout();
    // A switch of presentation brings the selected row back into view at once.
    const int selected = m_manager.viewModel().selectedIndex();
    if (presentationChanged && selected >= 0 && selected < m_model->rowCount())
        scrollToRow(selected, 0);
    refreshVisibleThumbnails();
    selectedRowMoved();
    viewport()->update();
}

void HistoryListView::selectionChanged(int row)
{
    m_delegate->context().selectedRow = row;
    ClipboardViewModel &viewModel = m_manager.viewModel();
    if (viewModel.shouldScrollToSelected()) {
        // The request is used up here, so a later change of selection does not scroll unless it is
        // raised again. The signal this sends carries false, which the handler in the constructor
        // ignores.
        viewModel.setShouldScrollToSelected(false);
        if (row >= 0 && row < m_model->rowCount())
            scrollToRow(row, selectionScrollMs);
    }
    selectedRowMoved();
    viewport()->update();
}

void HistoryListView::setHighlightedTip(std::optional<GettingStartedTip> tip)
{
    m_highlightedTip = tip;
    selectedRowMoved();
}

void HistoryListView::selectedRowMoved()
{
    const int selected = m_delegate->context().selectedRow;
    const auto &c = m_delegate->context();
    std::optional<QRectF> row;
    // Stays empty for index -1 and for an index past the end, and then both rings are hidden.
    if (selected >= 0 && selected < m_model->rowCount())
        row = CompactClipboardRowView::rowRect(visualRect(m_model->index(selected)), c.isSimple, c.fontOffset);
    // A row that is only partly in view counts as on screen. For one out of view no frame is
    // reported, and the view model keeps the last one.
    const bool onScreen = row && row->intersects(QRectF(viewport()->rect()));
    if (onScreen) {
        const QRectF frame = row->translated(viewport()->mapTo(window(), QPoint(0, 0)));
        // Written only when it differs, since this runs at every scroll step and would otherwise
        // set the same frame again and again.
        if (m_manager.viewModel().selectedRowRect() != frame)
            m_manager.viewModel().setSelectedRowRect(frame);
        m_rowRing->setGeometry(row->toAlignedRect());
        m_actionsRing->setGeometry(CompactClipboardRowView::actionsButtonRect(*row).toAlignedRect());
    }
    m_rowRing->setVisible(onScreen);
    m_actionsRing->setVisible(onScreen);
    // With no tip set the comparison is false, so the highlight is switched off by the same call
    // that switches it on.
    gettingStartedHighlight(m_rowRing, onScreen && m_highlightedTip == GettingStartedTip::paste,
                            CompactClipboardRowView::cornerRadius, DesignTokens::hudAccent());
    gettingStartedHighlight(m_actionsRing, onScreen && m_highlightedTip == GettingStartedTip::itemActions, 5,
                            DesignTokens::hudAccent());
}

// Cuts the padding that the simple list adds to its first and last cells, so that callers measure
// the row alone. With a padding of 8, a first cell from 0 to 67 becomes 8 to 67; a single row is
// both first and last and becomes 8 to 59.
QRect HistoryListView::visualRect(const QModelIndex &index) const
{
    QRect rect = QListView::visualRect(index);
    const auto &c = m_delegate->context();
    if (rect.isValid() && c.edgePadding > 0) {
        if (index.row() == 0)
            rect.setTop(rect.top() + c.edgePadding);
        if (index.row() == m_model->rowCount() - 1)
            rect.setBottom(rect.bottom() - c.edgePadding);
    }
    return rect;
}

void HistoryListView::scrollToRow(int row, int durationMs)
{
    // Two glides driving the same scroll bar would pull against each other, so the older one ends
    // where it stands.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    // The whole cell, so the first and last rows come with their padding.
    const QRect cell = QListView::visualRect(m_model->index(row));
    QScrollBar *bar = verticalScrollBar();
    // Moves by the smallest distance that shows the whole cell. In a viewport 300 high, a cell
    // from 280 to 339 needs 339 + 1 - 300 = 40 more, and one starting at -25 needs 25 less. A cell
    // already whole leaves the target equal to the bar's value, and nothing moves.
    int target = bar->value();
    if (cell.top() < 0)
        target += cell.top();
    else if (cell.bottom() >= viewport()->height())
        target += cell.bottom() + 1 - viewport()->height();
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // Jumps for a duration of zero or less, which callers use when the list is just shown or has
    // changed its presentation.
    if (durationMs <= 0 || (m_preferences && m_preferences->reduceMotion())) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", this);
    // Kept by identifier so that reload can find the row again and let the glide go on to it.
    m_scrollTarget = m_model->item(row).id();
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setEndValue(target);
    // The animation deletes itself when it stops; m_scrollAnimation is a QPointer and then turns
    // null, so no cleanup is needed.
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HistoryListView::setHover(int row, bool onButton)
{
    auto &c = m_delegate->context();
    // Pointer moves come in large numbers, and most stay within one row; only a change of row or
    // button repaints.
    if (c.hoveredRow == row && c.isActionsButtonHovered == onButton)
        return;
    c.hoveredRow = row;
    c.isActionsButtonHovered = onButton;
    viewport()->update();
}

} // namespace vanto
