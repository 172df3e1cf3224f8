#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Models/MainViewMode.h"
#include "app/Models/SettingsCategory.h"

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace vanto {

class ClipboardViewModel;
class HiddenItemSecurityManager;

// What the history panel shows and which of its modal presentations are up: the mode (list
// or settings at a category), the settings category shown last, the authenticated clear-all
// confirmation, the paste-permission alert, the request that scrolls the settings to their
// top, and the item whose preview is open. It holds no views; the panel, the history views and
// the settings screens observe it and call its operations.
//
// Every presentation it raises or lowers goes to the list's modal flag through one callback,
// which it never reads back. A reset of the hidden-item session drops every presentation that
// depends on the session.
//
// Every assignment of a published property announces objectWillChange() first and then its
// own change signal, also when the value stays the same. Main thread only.
class AppNavigationState : public QObject {
    Q_OBJECT
    Q_PROPERTY(vanto::MainViewMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(vanto::SettingsCategory lastSettingsSection READ lastSettingsSection WRITE setLastSettingsSection NOTIFY
                   lastSettingsSectionChanged)
    Q_PROPERTY(std::optional<QUuid> itemPreviewID READ itemPreviewID NOTIFY itemPreviewIDChanged)
    Q_PROPERTY(bool isShowingClearAllConfirmation READ isShowingClearAllConfirmation NOTIFY
                   isShowingClearAllConfirmationChanged)
    Q_PROPERTY(bool isShowingPastePermissionAlert READ isShowingPastePermissionAlert NOTIFY
                   isShowingPastePermissionAlertChanged)
    Q_PROPERTY(QUuid accessibilitySettingsRequestID READ accessibilitySettingsRequestID NOTIFY
                   accessibilitySettingsRequestIDChanged)

public:
    // Raises (true) or lowers (false) the list's modal flag.
    using ModalPresentedCallback = std::function<void(bool presented)>;
    // The store's synchronous "item for id" read; none when no item has that id.
    using ItemLookup = std::function<std::optional<ClipboardItem>(const QUuid &id)>;

    // The process-wide state, over the process-wide hidden-item session. Its modal flag is the
    // one of the list view model given to bindSharedModalFlag(). Create it on the main thread.
    static AppNavigationState &shared();
    // The history facade hands over its list view model when it creates it; until then the
    // shared state's modal hand-off goes nowhere.
    static void bindSharedModalFlag(ClipboardViewModel *viewModel);

    // The security manager must outlive this object.
    AppNavigationState(HiddenItemSecurityManager &securityManager, ModalPresentedCallback setModalPresented,
                       QObject *parent = nullptr);
    ~AppNavigationState() override;

    MainViewMode mode() const { return m_mode; }
    void setMode(const MainViewMode &mode);
    // Used when the settings open without a category.
    SettingsCategory lastSettingsSection() const { return m_lastSettingsSection; }
    void setLastSettingsSection(SettingsCategory category);
    const std::optional<QUuid> &itemPreviewID() const { return m_itemPreviewID; }
    bool hasPreview() const { return m_itemPreviewID.has_value(); }
    // Shown only after the authentication passed.
    bool isShowingClearAllConfirmation() const { return m_isShowingClearAllConfirmation; }
    bool isShowingPastePermissionAlert() const { return m_isShowingPastePermissionAlert; }
    // A new value on every request to show the accessibility permission in settings: the
    // settings scroll to their top.
    const QUuid &accessibilitySettingsRequestID() const { return m_accessibilitySettingsRequestID; }

    // Set once by the history facade. The first closes the preview window whatever it shows;
    // the second is told of every dismissed preview with the item's id.
    std::function<void()> onPreviewSessionReset;
    std::function<void(std::optional<QUuid>)> onPreviewDismissed;

    // Hands a presentation of someone else's (the coordinator's) to the modal flag.
    void setModalPresented(bool presented) const;

    // Settings navigation.
    void toggleSettings();
    void openSettings(std::optional<SettingsCategory> section = std::nullopt);
    void selectSettingsSection(SettingsCategory category);
    void returnToClipboard();

    // Clear-all: authentication first, then the confirmation. Ignored while either is up.
    void showClearAllConfirmation();
    // Cancels a pending authentication or closes the confirmation.
    void dismissClearAllConfirmation();
    // Runs the action only while the confirmation is shown and the hidden-item session is the
    // one it was authorized in; closes the confirmation either way. Answers whether it ran.
    bool confirmClearAll(const std::function<void()> &action);

    // The paste-permission alert; each is a no-op when the alert already is in that state.
    void showPastePermissionAlert();
    void dismissPastePermissionAlert();
    // Closes the alert and shows the General settings scrolled to their top.
    void openAccessibilityPermissionSettings();

    // Records the item as previewed unless it is gone, or hidden and locked in the session.
    void showItemPreview(const QUuid &itemID, const ItemLookup &store);
    // Empties the preview slot when it holds that item (any item without an id) and reports
    // the dismissed item through onPreviewDismissed; a dismissal aimed at another item does
    // nothing.
    void dismissFullImage(const std::optional<QUuid> &itemID = std::nullopt);
    // Drops an open preview whose item is gone, or hidden and locked.
    void validateFullImageAccess(const ItemLookup &store);
    // Drops every presentation that depends on the hidden-item session, in this order: the
    // preview window (onPreviewSessionReset), the preview slot, the clear-all, the alert; then
    // announces sessionPresentationReset so that the views drop their own questions.
    void resetSessionPresentation();

signals:
    void objectWillChange();
    void modeChanged(const vanto::MainViewMode &mode);
    void lastSettingsSectionChanged(vanto::SettingsCategory lastSettingsSection);
    void itemPreviewIDChanged(const std::optional<QUuid> &itemPreviewID);
    void isShowingClearAllConfirmationChanged(bool isShowingClearAllConfirmation);
    void isShowingPastePermissionAlertChanged(bool isShowingPastePermissionAlert);
    void accessibilitySettingsRequestIDChanged(const QUuid &accessibilitySettingsRequestID);
    // The panel closed or the hidden-item session was reset: every question about an item ends.
    void sessionPresentationReset();

private:
    void setItemPreviewID(const std::optional<QUuid> &id);
    void setShowingClearAllConfirmation(bool showing);
    void setShowingPastePermissionAlert(bool showing);
    void setAccessibilitySettingsRequestID(const QUuid &id);
    bool mayPreview(const std::optional<ClipboardItem> &item) const;
    void clearAllAuthorized(const QUuid &requestId, std::uint64_t generation);
    void clearAllRejected(const QUuid &requestId);

    MainViewMode m_mode;
    SettingsCategory m_lastSettingsSection = SettingsCategory::general;
    std::optional<QUuid> m_itemPreviewID;
    bool m_isShowingClearAllConfirmation = false;
    bool m_isShowingPastePermissionAlert = false;
    QUuid m_accessibilitySettingsRequestID = QUuid::createUuid();
    // Set while the clear-all authentication runs; never together with the confirmation.
    std::optional<QUuid> m_clearAllRequestID;
    // Set exactly while the confirmation is shown.
    std::optional<std::uint64_t> m_clearAllAuthorizationGeneration;
    HiddenItemSecurityManager *m_securityManager;
    ModalPresentedCallback m_setModalPresented;
};

} // namespace vanto
