#pragma once

#include "core/Preview/PreviewColor.h"
#include "core/Preview/PreviewStyle.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace vanto {

class ClipboardItem;
class DesktopPreferences;
class ImageEditorSession;
class TextEditorSession;

// What the image editor gets from the window that hosts it: the session's owner decides what
// copying and saving do. The flags are read again on every refresh of the content.
struct PreviewImageEditorHost {
    PreviewStyle style;
    std::function<QString(const QString &key)> label;
    std::function<bool()> canSave;
    std::function<bool()> busy;
    std::function<void(bool selection, std::function<void(bool)> completion)> copy;
    std::function<void()> save;
    std::function<void(const PreviewColor &color, PreviewColorFormat format, std::function<void(bool)> completion)>
        copyColor;
};

// Builds the view of an image session; the window owns what it returns.
using PreviewImageEditorFactory = std::function<QWidget *(ImageEditorSession &session, const PreviewImageEditorHost &host)>;

// The read-only view of an image: the session's current image, fitted.
QWidget *makeReadOnlyImageView(ImageEditorSession &session, const PreviewImageEditorHost &host);

// The image editor over the session, wired to the host's copy, save and colour copy.
QWidget *makeImageEditorView(ImageEditorSession &session, const PreviewImageEditorHost &host);

// The root of the preview window: the image editor for an image session, the text editor for
// a text session, the item preview's full form for any other item, or the bare background. It
// holds no state of its own: refresh() reads the controller, the facade and the settings, and
// replaces the shown view only when what it shows changed.
class PreviewWindowContent : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PreviewImageEditorFactory imageEditor = &makeImageEditorView;
        // Reduce motion for the editors; none: full motion.
        DesktopPreferences *preferences = nullptr;
    };

    // The services of every content built from now on (the start-up sets them once).
    static Services &services();

    PreviewWindowContent(class PreviewWindowController &controller, QWidget *parent = nullptr);

    void refresh();
    // Shows the bare background until the next refresh.
    void clear();

    enum class Kind { empty, image, text, readOnly };
    Kind kind() const { return m_kind; }
    // The view shown, none for the bare background.
    QWidget *view() const { return m_view.data(); }

private:
    PreviewStyle style() const;
    void show(Kind kind, QWidget *view);
    QWidget *makeReadOnly(const ClipboardItem &item);

    PreviewWindowController &m_controller;
    Kind m_kind = Kind::empty;
    const void *m_shownSession = nullptr;
    std::optional<QUuid> m_shownItem;
    QPointer<QWidget> m_view;
};

} // namespace vanto
