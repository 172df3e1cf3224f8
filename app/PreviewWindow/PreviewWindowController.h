#pragma once

#include "app/AppKit/DesignKeyPress.h"
#include "app/AppKit/PreviewWindowQuitHandle.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewRequest.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "core/ImageEditor/ImageEditorTypes.h"
#include "core/Preview/PreviewColor.h"
#include "core/Preview/PreviewExport.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace vanto {

class ImageEditorSession;
class TextEditorSession;
struct TextEditorSnapshot;
class PreviewWindowContent;
class Scheduler;

// What the window's key handler knows of a key press: its position code (its place on a US
// keyboard, where known), its character ignoring modifiers in lower case, and the modifiers held,
// with the panel's masks (`command` is Ctrl, `control` is Meta).
struct PreviewWindowKey {
    static constexpr std::uint32_t shift = DesignKeyPress::shift;
    static constexpr std::uint32_t control = DesignKeyPress::control;
    static constexpr std::uint32_t option = DesignKeyPress::option;
    static constexpr std::uint32_t command = DesignKeyPress::command;

    std::optional<std::uint16_t> keyCode;
    QString characters;
    std::uint32_t modifiers = 0;
    // F11: full screen, as Ctrl+Meta+F alone is unusual on this desktop.
    bool isFullScreenKey = false;

    // From a key press or shortcut override.
    static PreviewWindowKey from(const QKeyEvent &event);
};

// What the window is built over besides the facade.
struct PreviewWindowServices {
    // Delays of the text editor's scans; none: the main queue.
    Scheduler *scheduler = nullptr;
    // The visible frames of the screens in y-up points; none: the real screens.
    std::function<QList<QRectF>()> screenFrames;
};

// The single, reusable preview and editor window: a top-level window with the window manager's
// frame, on top, resizable and never minimised. It shows one history item at a time in the
// image editor, the text editor, or a read-only preview, asks before edits that were neither
// copied nor saved are lost, keeps its frame across launches, and closes at once when the item
// it shows becomes invalid.
//
// Frames are in y-up points (origin at the bottom left of the primary screen, y up).
// Main thread only.
class PreviewWindowController : public QObject, public PreviewWindowControlling, public PreviewWindowQuitHandle {
    Q_OBJECT
public:
    using SaveCompletion = std::function<void(Result<std::optional<QUrl>, PreviewSaveError>)>;
    // A save dialog over the window for the export with the proposed name; returns the dialog.
    using SaveDocument = std::function<QWidget *(QWidget *window, const PreviewExport &exported, const QString &name,
                                                 std::function<bool()> mayProceed, SaveCompletion completion)>;
    // Decisions of the discard prompt: 0 save, 1 discard, anything else cancel.
    using DecisionHandler = std::function<void(int decision)>;

    static inline const QString frameDefaultsKey = QStringLiteral("preview.windowFrame");
    static constexpr double defaultWidth = 960;
    static constexpr double defaultHeight = 720;
    static constexpr double minimumWidth = 640;
    static constexpr double minimumHeight = 480;
    static constexpr qint64 imageExportLimitBytes = 536870912;
    static constexpr qint64 textHighlightLimitBytes = 250000;
    static constexpr qint64 textJSONLimitBytes = 2097152;
    // A longer text is decoded for the editor on a worker (a text of megabytes takes tens of
    // milliseconds).
    static constexpr qint64 textReadInBackgroundBytes = 262144;

    using Services = PreviewWindowServices;

    explicit PreviewWindowController(ClipboardManager &manager, Services services = Services());
    ~PreviewWindowController() override;

    // The factory the facade creates the window with.
    // Installs the facade's factory: the window is made on first use, and its Ctrl+Q asks
    // `terminate` (the program's own quit, which asks the window about its edits).
    static void install(ClipboardManager &manager, std::function<void()> terminate);

    // --- PreviewWindowControlling ----------------------------------------------------------------
    void present(const QUuid &itemID) override;
    void forceClose(const std::optional<QUuid> &ifOwner) override;

    // --- PreviewWindowQuitHandle -----------------------------------------------------------------
    std::optional<QUuid> ownerID() const override { return m_ownerID; }
    bool hasUnexportedChanges() const override;
    bool isBusy() const override { return m_isBusy; }
    bool pendingPrompt() const override { return m_pendingPrompt; }
    void requestClose(std::function<void()> then, std::function<void()> cancelled) override;

    // Published state.
    ImageEditorSession *editor() const { return m_editor.get(); }
    TextEditorSession *textEditor() const { return m_textEditor.get(); }
    const std::optional<QString> &textUpdateMessage() const { return m_textUpdateMessage; }
    ClipboardManager *manager() const { return m_manager.data(); }
    QWidget *window() const { return m_window.get(); }
    PreviewWindowContent *content() const { return m_content; }

    // Whether the shown item may still be used; `external`: also leave the program.
    bool valid(bool external) const;
    void validateOwner();
    void releaseContent();
    // Gives the keyboard focus to the shown content.
    void focusContent();

    // Geometry.
    static QRectF clampedFrame(const QRectF &frame, const QList<QRectF> &screens);
    // "{{x, y}, {w, h}}"; garbled text: none.
    static QString frameText(const QRectF &frame);
    static std::optional<QRectF> frameFromText(const QString &text);
    void restoreGeometry();
    void saveGeometry();
    void constrainToScreens();
    void updateAppearance();
    // The window's frame (outer, with the window manager's decorations where known).
    QRectF frame() const;
    void setFrame(const QRectF &frame);
    bool isFullScreen() const;
    void toggleFullScreen();
    bool isInFullScreenTransition() const { return m_fullScreenTransition; }

    // Keys: true when the key was taken. Also answers the shortcut overrides.
    bool handleKey(const PreviewWindowKey &key);
    // Closes through the close button's road (asks first).
    void performClose();

    // Operations on the shown content; each completion runs once, on the main thread.
    void copyImage(bool selection, std::function<void(bool)> completion = {});
    void saveImage(std::function<void(bool)> completion = {});
    void copyColor(const PreviewColor &color, PreviewColorFormat format, std::function<void(bool)> completion = {});
    void copyText(const TextEditorSnapshot &snapshot, std::function<void(bool)> completion = {});
    std::optional<QString> pasteText();
    void saveText(bool original, std::function<void(bool)> completion = {});
    void updateText(std::function<void(bool)> completion = {});
    void showFailure(ImageEditorFailure failure);

    // Replaceable in tests.
    std::function<void()> activateApplication;
    // Ctrl+Q: the program's quit; none: nothing happens.
    std::function<void()> terminateApplication;
    // When set, the discard prompt hands its decision callback here instead of showing itself.
    std::function<void(DecisionHandler)> discardDecision;
    // When set, used instead of the desktop's save dialog.
    SaveDocument saveDocument;
    // The prompt or failure message showing over the window, if any.
    QMessageBox *sheet() const { return m_sheet.data(); }
    QWidget *savePanel() const { return m_savePanel.data(); }

signals:
    // Announced on every change of published state, and when the shown item changed in the store.
    void objectWillChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBusy(bool busy);
    void load(const QUuid &itemID, const ClipboardPreviewRequest &request);
    void announce();
    void showSheet(QMessageBox *box, std::function<void(int)> finished);
    void endSheet();
    void setModal(bool modal);
    QList<QRectF> screens() const;
    bool focusIsOtherTextInput(bool anyTextInput) const;
    // The effect of a key this window takes (possibly nothing), or none when it leaves it.
    using KeyEffect = std::function<void()>;
    std::optional<KeyEffect> decideKey(const PreviewWindowKey &key);
    std::optional<KeyEffect> decideTextKey(const PreviewWindowKey &key);
    std::optional<KeyEffect> decideImageKey(const PreviewWindowKey &key);
    void escape();
    std::function<bool()> mayProceed(bool external, const QUuid &revision);
    void finishSave(const QUuid &token, const Result<std::optional<QUrl>, PreviewSaveError> &result,
                    const std::function<bool()> &permitted, const std::function<void()> &markExported,
                    const std::function<void(bool)> &completion);
    QWidget *openSavePanel(const PreviewExport &exported, const QString &name, std::function<bool()> permitted,
                           SaveCompletion completion);

    QPointer<ClipboardManager> m_manager;
    Services m_services;
    std::optional<QUuid> m_ownerID;
    std::unique_ptr<ImageEditorSession> m_editor;
    std::unique_ptr<TextEditorSession> m_textEditor;
    std::optional<QString> m_textUpdateMessage;
    bool m_isBusy = false;
    std::optional<ClipboardPreviewRequest> m_request;
    QUuid m_lifecycle = QUuid::createUuid();
    bool m_pendingPrompt = false;
    bool m_closing = false;
    bool m_fullScreenTransition = false;
    QPointer<QWidget> m_savePanel;
    std::function<void()> m_cancelPendingAction;
    QPointer<QMessageBox> m_sheet;
    std::unique_ptr<QWidget> m_window;
    PreviewWindowContent *m_content = nullptr; // child of the window
    // Late callbacks hold this weakly, so they find out when the controller is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vanto
