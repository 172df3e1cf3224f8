#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace vanto {

class AppSettings;
class ClipboardManager;

// The strip along the bottom of the panel: how many items the whole history holds and how much
// memory they take of the limit, and, while the list is shown, the switch to the other
// presentation. Redraws whenever the settings or the facade publish a change.
class QuickFooterBarView : public QWidget {
    Q_OBJECT
public:
    QuickFooterBarView(AppSettings &settings, ClipboardManager &manager, bool showsClipboardControls = false,
                       bool highlightsPresentation = false, QWidget *parent = nullptr);

    bool showsClipboardControls() const { return m_showsClipboardControls; }
    void setShowsClipboardControls(bool shows);
    bool highlightsPresentation() const { return m_highlightsPresentation; }
    void setHighlightsPresentation(bool highlights);

    // "%d items ~ %@ / %@": always plural.
    static QString statisticsText(qint64 totalItemCount, qint64 estimatedBytes, qint64 limitBytes);
    // 11 + offset below an offset of 2, else 13.
    static double textSize(double fontScaleOffset);

    QLabel *statistics() const { return m_statistics; }
    QToolButton *presentationButton() const { return m_presentationButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppSettings &m_settings;
    ClipboardManager &m_manager;
    bool m_showsClipboardControls;
    bool m_highlightsPresentation;
    QLabel *m_statistics = nullptr;
    QToolButton *m_presentationButton = nullptr;
};

} // namespace vanto
