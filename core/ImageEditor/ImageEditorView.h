#pragma once

#include "core/ImageEditor/ImageEditorSession.h"
#include "core/Preview/PreviewColor.h"
#include "core/Preview/PreviewStyle.h"
#include "core/Views/TooltipFeedback.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vanto {

class ActivitySpinner;
class DesktopPreferences;
class EditorDelayedProgress;
class ImageEditorCanvas;
class Scheduler;

// What the image editor view needs of the program; each has the program's default when left out.
struct ImageEditorServices {
    Scheduler *scheduler = nullptr;           // the main queue
    DesktopPreferences *preferences = nullptr; // none: full motion
    std::optional<double> backingScale;       // the screen's device-pixel ratio
};

// The image editor's chrome around the canvas: toolbar, crop bar, eyedropper row and footer.
// It holds no document state: everything is read from the session, and copying and saving are
// the owner's closures. The keys named in its tooltips are handled by the preview window.
class ImageEditorView : public QWidget {
    Q_OBJECT

public:
    using Label = std::function<QString(const QString &)>;
    using Completion = std::function<void(bool)>;

    struct Actions {
        // Exports the selection (true) or the whole image (false) to the clipboard.
        std::function<void(bool, Completion)> copy;
        std::function<void()> save;
        std::function<void(const PreviewColor &, PreviewColorFormat, Completion)> copyColor;
    };

    using Services = ImageEditorServices;

    ImageEditorView(ImageEditorSession *session, const PreviewStyle &style, Label label, bool canSave,
                    Actions actions, Services services = {}, QWidget *parent = nullptr);

    // An owner's copy or save under way.
    void setBusy(bool busy);
    void setCanSave(bool canSave);
    // A new theme or text size, followed at once.
    void setPreviewStyle(const PreviewStyle &style);
    const PreviewStyle &previewStyle() const { return m_style; }

    ImageEditorCanvas *canvas() const { return m_canvas; }
    QString percentText() const;
    PreviewColorFormat colorFormat() const { return m_colorFormat; }
    const std::optional<TooltipFeedback> &imageFeedback() const { return m_imageFeedback; }
    const std::optional<TooltipFeedback> &selectionFeedback() const { return m_selectionFeedback; }
    const std::optional<TooltipFeedback> &colorFeedback() const { return m_colorFeedback; }
    // The footer's lines and the locked sample's readout as shown.
    QString infoLine() const;
    std::optional<QString> selectionLine() const;
    std::optional<QString> sampleValueText() const;
    std::optional<QString> sampleCoordinatesText() const;
    // Whether the editing tools sit under the navigation tools.
    bool toolbarIsStacked() const;
    bool showsLoadingSpinner() const;

    static QString dimensions(const QSizeF &size);

    // Re-reads the session; also runs after every session change.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *icon(const QString &symbol, const QString &key, std::function<void()> action);
    QToolButton *tool(ImageEditorTool tool, const QString &symbol, const QString &key);
    QPushButton *textButton(const QString &title, const QString &name, std::function<void()> action);
    void setTip(QWidget *control, const QString &text, const std::optional<TooltipFeedback> &feedback = std::nullopt);
    QString suffixed(const QString &key, const QString &suffix) const;
    void updatePercent();
    void submitPercent();
    void followLoading();
    void arrange();
    void applyStyle();

    QPointer<ImageEditorSession> m_session;
    PreviewStyle m_style;
    Label m_label;
    bool m_canSave;
    bool m_busy = false;
    Actions m_actions;
    Scheduler &m_scheduler;
    DesktopPreferences *m_preferences;
    PreviewColorFormat m_colorFormat = PreviewColorFormat::hex;
    std::optional<TooltipFeedback> m_imageFeedback;
    std::optional<TooltipFeedback> m_selectionFeedback;
    std::optional<TooltipFeedback> m_colorFeedback;

    QWidget *m_toolbarHost = nullptr;
    QBoxLayout *m_toolbar = nullptr;
    QWidget *m_navigationTools = nullptr;
    QFrame *m_toolbarDivider = nullptr;
    QWidget *m_editingTools = nullptr;
    QLineEdit *m_percent = nullptr;
    QList<std::pair<ImageEditorTool, QToolButton *>> m_tools;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QPushButton *m_reset = nullptr;
    QWidget *m_cropBar = nullptr;
    QComboBox *m_ratio = nullptr;
    QPushButton *m_cancelSelection = nullptr;
    QPushButton *m_applyCrop = nullptr;
    QWidget *m_canvasArea = nullptr;
    ImageEditorCanvas *m_canvas = nullptr;
    EditorDelayedProgress *m_loading = nullptr;
    QLabel *m_failure = nullptr;
    QWidget *m_busyIndicator = nullptr;
    QWidget *m_eyedropperRow = nullptr;
    QWidget *m_eyedropperStatus = nullptr;
    QWidget *m_lockedRow = nullptr;
    QLabel *m_lockedSymbol = nullptr;
    QLabel *m_lockedCaption = nullptr;
    QWidget *m_readout = nullptr;
    QBoxLayout *m_readoutLayout = nullptr;
    QFrame *m_swatch = nullptr;
    QLabel *m_colorValue = nullptr;
    QLabel *m_coordinates = nullptr;
    QLabel *m_pickHint = nullptr;
    QComboBox *m_formatPicker = nullptr;
    QPushButton *m_copyColor = nullptr;
    QLabel *m_infoLine = nullptr;
    QLabel *m_selectionLine = nullptr;
    QPushButton *m_copySelection = nullptr;
    QPushButton *m_copyImage = nullptr;
    QToolButton *m_save = nullptr;
};

} // namespace vanto
