#pragma once

#include "core/Views/ClipboardGuidanceStyle.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace vanto {

// The card of the current getting-started tip: icon, title and progress, the message, and the
// skip, previous and next buttons, in one row when the card is wide enough, else previous and
// next on one line with skip below. Knows nothing of the tips: the caller passes every text.
class GettingStartedTipView : public QWidget {
    Q_OBJECT
public:
    struct Content {
        // A template image: its opaque pixels are drawn in the style's accent.
        QImage icon;
        QString title;
        QString message;
        QString progress;
        QString actionTitle;
        QString skipTitle;
        std::optional<QString> previousTitle;
        // The titles and messages of all the tips shown in turn on this card: each takes the height
        // of the tallest, so the buttons stay where they are from one tip to the next.
        QStringList reservedTitles;
        QStringList reservedMessages;
    };
    struct Actions {
        std::function<void()> onAdvance;
        std::function<void()> onDismiss;
        // Empty: no previous button, whatever the title.
        std::function<void()> onPrevious;
    };
    enum class ButtonArrangement { oneRow, twoLines };

    GettingStartedTipView(const Content &content, const ClipboardGuidanceStyle &style, Actions actions,
                          QWidget *parent = nullptr);

    void setContent(const Content &content, Actions actions);
    void setStyle(const ClipboardGuidanceStyle &style);
    const ClipboardGuidanceStyle &style() const { return m_style; }

    ButtonArrangement buttonArrangement() const { return m_arrangement; }
    // The icon's side: 18 points plus a positive text-size offset.
    int iconSide() const;

    QLabel *iconLabel() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *progressLabel() const { return m_progress; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *advanceButton() const { return m_advance; }

    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();
    void applyColors();
    void arrangeButtons();
    void reserveTextHeights();

    Content m_content;
    ClipboardGuidanceStyle m_style;
    Actions m_actions;
    ButtonArrangement m_arrangement = ButtonArrangement::oneRow;
    QString m_iconKey;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_message = nullptr;
    QGridLayout *m_buttons = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_advance = nullptr;
};

} // namespace vanto
