#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace vanto {

class AppNavigationState;
class AppSettings;
class TrafficLightCloseButton;

// The top strip of the panel's card: the close control, two grey dots where a window has its
// other controls, the panel's title and, in clipboard mode, the settings button. The bar's
// height and the title's place follow the mode and the presentation.
class WindowTitleBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int settingsModeHeight = 28;
    static constexpr int simpleHeight = 34;

    WindowTitleBarView(const QString &title, std::function<void()> onClose, bool showsClipboardControls,
                       AppSettings &settings, AppNavigationState &navigation, bool highlightsSettings = false,
                       QWidget *parent = nullptr);

    void setOnClose(std::function<void()> onClose);
    bool showsClipboardControls() const { return m_showsClipboardControls; }
    void setShowsClipboardControls(bool shows);
    bool highlightsSettings() const { return m_highlightsSettings; }
    void setHighlightsSettings(bool highlights);

    // The title inline after the dots (clipboard mode, simple presentation) rather than centred.
    bool showsInlineTitle() const;
    int barHeight() const;

    TrafficLightCloseButton *closeButton() const { return m_closeButton; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    QLabel *centredTitle() const { return m_centredTitle; }
    QLabel *inlineTitle() const { return m_inlineTitle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    bool m_showsClipboardControls;
    bool m_highlightsSettings;
    TrafficLightCloseButton *m_closeButton = nullptr;
    QLabel *m_centredTitle = nullptr;
    QLabel *m_inlineTitle = nullptr;
    QToolButton *m_settingsButton = nullptr;
};

} // namespace vanto
