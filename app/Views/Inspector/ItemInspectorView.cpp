/*
 * Assembles the inspector column for one item, or an empty state when there is none; that choice
 * is made in the constructor and stays for the view's life. `syncRevealedState` derives the pair
 * `m_isSessionUnlocked` and `m_revealedText` from the security manager, and `refreshParts` hands
 * the result to the table and the action bar. Both `updateItem` and `sessionChanged` follow that
 * order, sync first and refresh second, or the parts would show the previous lock state. Preview
 * and note editor get their item only through the constructor and `updateItem`.
 */
#include "app/Views/Inspector/ItemInspectorView.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Inspector/InspectorActionsBar.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemNotesEditorView.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/ViewAppearance.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

// The framed box the compact preview sits in, clipped to its rounded corners.
class PreviewBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A mask clips child widgets too, which painting a rounded background could not do: the
    // preview would cover the corners. It depends on the size, so it is made anew on each resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = ViewAppearance::isDark(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, DesignTokens::hudSurface().resolved(dark));
        painter.setPen(QPen(DesignTokens::hudBorder().resolved(dark), 1));
        painter.drawPath(path);
    }
};

} // namespace

// Sums a base by type, growth for larger text and a toolbar share. At offset 0 a colour gets 296 +
// 44 = 340 and other types 229 + 44 = 273. At offset 2 the latter becomes 229 + 24 + 48 = 301. A
// negative offset shrinks nothing: at -2 the growth is 0 and the toolbar stays at 44, so 273
// again.
int ItemInspectorView::previewBoxHeight(ClipboardItemType type, double offset)
{
    const double base = type == ClipboardItemType::color ? 296 : 229;
    const double grown = offset > 0 ? 12 * offset : 0;
    const double toolbar = std::max(44.0, 44 + 2 * offset);
    return int(std::lround(base + grown + toolbar));
}

// The lambda keeps its own copy of the services and passes a copy to each inspector, so it can be
// called many times. The scheduler in it is a plain pointer and has to outlive the views built
// here.
ItemInspectorFactory ItemInspectorView::factory(Services services)
{
    return [services](const std::optional<ClipboardItem> &item, InMemoryClipboardStore &store,
                      ItemInspectorCallbacks callbacks, ClipboardManager &manager, QWidget *parent) -> QWidget * {
        return new ItemInspectorView(item, store, std::move(callbacks), manager, services, parent);
    };
}

// Store, manager and settings are kept as references and must outlive the view. The widgets below
// are created without a parent; adding them to a layout gives them one, which then owns them.
ItemInspectorView::ItemInspectorView(const std::optional<ClipboardItem> &item, InMemoryClipboardStore &store,
                                     ItemInspectorCallbacks callbacks, ClipboardManager &manager, Services services,
                                     QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_store(store)
    , m_callbacks(std::move(callbacks))
    , m_manager(manager)
    , m_settings(manager.coordinator().settings())
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("itemInspector"));
    setMinimumWidth(leastWidth);
    setMaximumWidth(greatestWidth);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);

    // The early return leaves the other part pointers null and makes no connections. The methods
    // that touch those parts therefore test `m_item` first, and a later selection needs a new
    // view.
    if (!m_item) {
        column->setContentsMargins(0, 0, 0, 0);
        m_emptyState = new QWidget;
        m_emptyState->setObjectName(QStringLiteral("inspectorEmptyState"));
        auto *stack = new QVBoxLayout(m_emptyState);
        stack->setSpacing(12);
        stack->addStretch(1);
        QColor secondary = palette().color(QPalette::PlaceholderText);
        QColor faded = secondary;
        faded.setAlphaF(faded.alphaF() * 0.5f);
        auto *symbol = new QLabel;
        symbol->setPixmap(SymbolImage::pixmap(SymbolName("sidebar.right"), 32, faded, devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        stack->addWidget(symbol);
        auto *text = new QLabel(L10n(QStringLiteral("inspector.empty_selection"), QStringLiteral("Select an item to view details")));
        text->setObjectName(QStringLiteral("inspectorEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        QFont font = text->font();
        font.setPixelSize(14);
        text->setFont(font);
        QPalette textPalette = text->palette();
        textPalette.setColor(QPalette::WindowText, secondary);
        text->setPalette(textPalette);
        stack->addWidget(text);
        stack->addStretch(1);
        column->addWidget(m_emptyState);
        return;
    }

    column->setContentsMargins(12, 0, 12, 8);
    const ClipboardItem &shown = *m_item;
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Hiding both bars does not stop scrolling: the wheel still moves content that is taller than
    // the area.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(2, 10, 2, 6);
    stack->setSpacing(10);

    m_previewBox = new PreviewBox;
    m_previewBox->setObjectName(QStringLiteral("previewBox"));
    auto *box = new QVBoxLayout(m_previewBox);
    box->setContentsMargins(0, 0, 0, 0);
    m_preview = new ClipboardItemPreviewView(shown, m_store, true, m_manager, m_settings, m_services.preview);
    box->addWidget(m_preview);
    stack->addWidget(m_previewBox);

    m_notes = new ItemNotesEditorView(shown.id(), shown.userNotes(), m_callbacks.onUpdateNotes, m_settings,
                                      m_manager.viewModel(), m_services.scheduler);
    stack->addWidget(m_notes);

    // Must precede the table and the bar, which are built from its results. It also runs before
    // the session signal is connected, so a lock made here cannot call back into a half-built
    // view.
    syncRevealedState(shown);
    m_table = new InspectorMetadataTable(shown, m_revealedText, m_settings);
    stack->addWidget(m_table);
    // Takes up spare height, keeping the parts at the top when they do not fill the area.
    stack->addStretch(1);
    scroll->setWidget(content);
    // The scroll area fills its content with a palette that a theme change does not reach here;
    // the column's own background shows through instead.
    content->setAutoFillBackground(false);
    // Only the scroll area stretches, so the divider and the action bar stay at the bottom,
    // outside the scrolled content.
    column->addWidget(scroll, 1);

    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 77);"));
    column->addWidget(divider);
    column->addSpacing(6);

    InspectorActionsBar::Actions actions;
    actions.onPaste = m_callbacks.onPaste;
    actions.onCopy = m_callbacks.onCopy;
    actions.onTogglePin = m_callbacks.onTogglePin;
    actions.onToggleHidden = m_callbacks.onToggleHidden;
    actions.onDelete = m_callbacks.onDelete;
    // The handler is looked up on each call and not copied now, so one installed later is still
    // found. Without a handler the answer is false.
    actions.revealInFinder = [manager = &m_manager](const ClipboardItem &item) {
        const auto &reveal = manager->previewActions().revealInFinder;
        return reveal ? reveal(item) : false;
    };
    m_bar = new InspectorActionsBar(shown, m_isSessionUnlocked, std::move(actions), m_manager, m_settings);
    column->addWidget(m_bar);

    connect(&m_manager.hiddenItemSecurityManager(), &HiddenItemSecurityManager::hiddenItemSessionChanged, this,
            &ItemInspectorView::sessionChanged);
    connect(&m_settings, &AppSettings::changed, this, &ItemInspectorView::applySizes);
    // The connection covers later changes only; this call gives the box its first height.
    applySizes();
}

// Keeps one rule: `m_isSessionUnlocked` is true exactly when `m_revealedText` holds a value. Both
// are reset first, so each early exit leaves the item locked. An item that is not hidden also ends
// as not unlocked with no text; the table shows its full rows anyway, because it tests the hidden
// flag first.
void ItemInspectorView::syncRevealedState(const ClipboardItem &item)
{
    HiddenItemSecurityManager &security = m_manager.hiddenItemSecurityManager();
    m_isSessionUnlocked = false;
    m_revealedText.reset();
    if (!item.isHidden() || !security.isItemUnlockedInSession(item.id()))
        return;
    if (std::optional<QString> text = security.cachedRevealedText(item.id())) {
        m_isSessionUnlocked = true;
        m_revealedText = std::move(text);
        return;
    }
    // Never shown as unlocked without its text.
    security.lockItemInSession(item.id());
}

// Accepts a newer state of the same item only; another id, or a call on the empty state, is
// ignored. `m_item` is replaced first because `refreshParts` and `applySizes` read it. The height
// is set again at the end since it depends on the item's type.
void ItemInspectorView::updateItem(const ClipboardItem &item)
{
    if (!m_item || m_item->id() != item.id())
        return;
    m_item = item;
    syncRevealedState(item);
    m_preview->setItem(item);
    m_notes->setItemId(item.id(), item.userNotes(), m_callbacks.onUpdateNotes);
    refreshParts();
    applySizes();
}

// Runs on any session change, whichever item caused it. The lock state is worked out from the
// store's current copy, with the view's own item as fallback when the store no longer has that id.
void ItemInspectorView::sessionChanged()
{
    if (!m_item)
        return;
    syncRevealedState(m_store.item(m_item->id()).value_or(*m_item));
    refreshParts();
}

void ItemInspectorView::refreshParts()
{
    m_table->setItem(*m_item, m_revealedText);
    m_bar->setItem(*m_item, m_isSessionUnlocked);
}

// A fixed height keeps the layout from stretching or squeezing the box, so a change of text size
// has to set it anew.
void ItemInspectorView::applySizes()
{
    if (m_previewBox && m_item)
        m_previewBox->setFixedHeight(previewBoxHeight(m_item->type(), m_settings.fontScaleOffset()));
}

} // namespace vanto
