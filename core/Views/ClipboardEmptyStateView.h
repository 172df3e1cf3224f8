#pragma once

#include "core/Views/ClipboardGuidanceStyle.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vanto {

// Fills the list area when there is nothing to show: an icon, an optional title, the message
// and the caller's footer, centred; an optional message at the bottom. The content takes the
// regular density when it fits the height it gets, else the compact one (no icon, tighter
// spacing), else the compact one in a scroll area. Knows nothing of the history: the caller
// passes every text.
class ClipboardEmptyStateView : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { regular, compact, scrollingCompact };

    // The view takes ownership of `footer` (may be null).
    ClipboardEmptyStateView(std::optional<QString> title, const QString &message, const ClipboardGuidanceStyle &style,
                            std::optional<QString> bottomMessage = std::nullopt, QWidget *footer = nullptr,
                            QWidget *parent = nullptr);

    void setTexts(std::optional<QString> title, const QString &message, std::optional<QString> bottomMessage);
    void setStyle(const ClipboardGuidanceStyle &style);
    const ClipboardGuidanceStyle &style() const { return m_style; }

    Arrangement arrangement() const { return m_arrangement; }
    // The content's natural height at `width` in either density.
    int naturalContentHeight(bool compact, int width);

    QLabel *iconLabel() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QLabel *bottomLabel() const { return m_bottom; }
    // The bottom message with its padding.
    QWidget *bottomArea() const { return m_bottomArea; }
    QWidget *footer() const { return m_footer; }
    QScrollArea *contentArea() const { return m_area; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyle();
    void applyColors();
    void setDensity(bool compact);
    void chooseArrangement();

    ClipboardGuidanceStyle m_style;
    bool m_hasTitle = false;
    QString m_iconKey;
    Arrangement m_arrangement = Arrangement::regular;
    QScrollArea *m_area = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_bottomArea = nullptr;
    QLabel *m_bottom = nullptr;
};

} // namespace vanto
