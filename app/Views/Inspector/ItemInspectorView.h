#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Models/ClipboardItemType.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "app/Views/ItemInspectorFactory.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vanto {

class AppSettings;
class ClipboardManager;
class InMemoryClipboardStore;
class InspectorActionsBar;
class InspectorMetadataTable;
class ItemNotesEditorView;
class Scheduler;

// What the inspector builds its parts with.
struct ItemInspectorServices {
    ClipboardItemPreviewView::Services preview;
    // The note editor's cancel latch; none: the main queue.
    Scheduler *scheduler = nullptr;
};

// The column beside the list in the advanced presentation: the selected item's compact preview
// in a framed box, its note, its details and, at the bottom, its actions; an empty state without
// a selection. It passes the actions on and does none itself. For a hidden item it follows the
// session: whether the item is unlocked, and its revealed text.
class ItemInspectorView : public QWidget, public ItemInspectorUpdating {
    Q_OBJECT
public:
    using Services = ItemInspectorServices;

    static constexpr int leastWidth = 260;
    static constexpr int greatestWidth = 320;
    static int previewBoxHeight(ClipboardItemType type, double offset);

    // The factory the clipboard view builds its inspector with.
    static ItemInspectorFactory factory(Services services = {});

    ItemInspectorView(const std::optional<ClipboardItem> &item, InMemoryClipboardStore &store,
                      ItemInspectorCallbacks callbacks, ClipboardManager &manager, Services services = {},
                      QWidget *parent = nullptr);

    void updateItem(const ClipboardItem &item) override;
    const std::optional<ClipboardItem> &item() const { return m_item; }

    bool isSessionUnlocked() const { return m_isSessionUnlocked; }
    const std::optional<QString> &revealedText() const { return m_revealedText; }
    void syncRevealedState(const ClipboardItem &item);

    QWidget *emptyState() const { return m_emptyState; }
    QWidget *previewBox() const { return m_previewBox; }
    ClipboardItemPreviewView *preview() const { return m_preview; }
    ItemNotesEditorView *notesEditor() const { return m_notes; }
    InspectorMetadataTable *metadataTable() const { return m_table; }
    InspectorActionsBar *actionsBar() const { return m_bar; }

private:
    void sessionChanged();
    void applySizes();
    void refreshParts();

    std::optional<ClipboardItem> m_item;
    InMemoryClipboardStore &m_store;
    ItemInspectorCallbacks m_callbacks;
    ClipboardManager &m_manager;
    AppSettings &m_settings;
    Services m_services;
    bool m_isSessionUnlocked = false;
    std::optional<QString> m_revealedText;

    QWidget *m_emptyState = nullptr;
    QWidget *m_previewBox = nullptr;
    ClipboardItemPreviewView *m_preview = nullptr;
    ItemNotesEditorView *m_notes = nullptr;
    InspectorMetadataTable *m_table = nullptr;
    InspectorActionsBar *m_bar = nullptr;
};

} // namespace vanto
