#pragma once

#include <QString>

#include <memory>

namespace vanto {

class HistoryPanel;
class QuickClipboardView;
class RootContainerView;

namespace test {

// The history panel as the program builds it (its system environment, without a window system),
// over the process-wide services it reaches configured on fakes once per process, as the program
// configures them once. The panel goes when this does.
class PanelOnFakes {
public:
    enum class Appearance {
        // A fake application appearance: the palette stays as it is.
        fake,
        // Qt's: the application's palette changes with the theme, as in the program.
        qtPalette,
    };

    explicit PanelOnFakes(Appearance appearance = Appearance::fake);
    // The services alone, for a test that sets the settings up before the panel is built.
    static void configureServices(Appearance appearance);
    ~PanelOnFakes();
    PanelOnFakes(const PanelOnFakes &) = delete;
    PanelOnFakes &operator=(const PanelOnFakes &) = delete;

    HistoryPanel &panel() { return *m_panel; }
    // The panel's content and its list view; null when the program's factories were not linked.
    RootContainerView *root() const;
    QuickClipboardView *clipboard() const;

    // A copy of `text` captured by the shared history and selected; false when it never arrived.
    static bool captureAndSelect(const QString &text);

private:
    std::unique_ptr<HistoryPanel> m_panel;
};

} // namespace test
} // namespace vanto
