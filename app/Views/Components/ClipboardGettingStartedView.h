#pragma once

#include "app/Models/AppSettings.h"
#include "core/Services/GettingStartedTip.h"
#include "core/Views/ClipboardGuidanceStyle.h"
#include "core/Views/SymbolName.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace vanto {

class GettingStartedTipView;

// The card of the current getting-started tip as the history window shows it: the tip's icon,
// title and message (some depend on direct paste, the paste permission and the layout), the
// progress and the button titles, in the panel's colours and text size. Rebuilt whenever the
// settings change or the paste permission is said to have changed.
class ClipboardGettingStartedView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onAdvance;
        std::function<void()> onPrevious;
        std::function<void()> onDismiss;
    };

    // `hasPastePermission` reads the paste permission; `menuBarImage` gives the tray icon's
    // image (a null image: the clipboard symbol stands in). The settings must outlive the view.
    ClipboardGettingStartedView(GettingStartedTip tip, AppSettings &settings, std::function<bool()> hasPastePermission,
                                std::function<QImage()> menuBarImage, Actions actions, QWidget *parent = nullptr);

    GettingStartedTip tip() const { return m_tip; }
    void setTip(GettingStartedTip tip);
    // The paste permission may have changed: the paste tip's message is read again.
    void pastePermissionDidChange() { rebuild(); }

    GettingStartedTipView *card() const { return m_card; }

    static QString title(GettingStartedTip tip, bool directPaste);
    static QString message(GettingStartedTip tip, bool directPaste, bool hasPastePermission,
                           ClipboardPresentation presentation);
    static QString pasteMessage(bool directPaste, bool hasPastePermission);
    // The symbol shown for the tip; the menu-bar tip shows the tray icon when there is one.
    static SymbolName symbolName(GettingStartedTip tip);
    static ClipboardGuidanceStyle style(double fontScaleOffset);

private:
    void rebuild();
    QImage icon() const;

    GettingStartedTip m_tip;
    AppSettings &m_settings;
    std::function<bool()> m_hasPastePermission;
    std::function<QImage()> m_menuBarImage;
    Actions m_actions;
    GettingStartedTipView *m_card = nullptr;
};

} // namespace vanto
