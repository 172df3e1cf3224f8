#pragma once

#include "app/Models/ClipboardItem.h"
#include "core/Views/SymbolName.h"
#include "core/Views/TooltipFeedback.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace vanto {

class AppSettings;
class ClipboardManager;

// One button of the inspector's action bar: a rounded face, prominent (accent, white) or plain
// (surface, border), with an icon and an optional title, or the hidden-item padlock.
class InspectorActionButton : public QAbstractButton {
    Q_OBJECT
public:
    InspectorActionButton(bool isProminent, bool isDestructive, QWidget *parent = nullptr);

    bool isProminent() const { return m_isProminent; }
    bool isDestructive() const { return m_isDestructive; }
    void setSymbol(SymbolName name, const std::optional<QColor> &color);
    // Draws the padlock instead of a symbol.
    void setPadlock(bool closed, const QColor &color);
    SymbolName symbolName() const { return m_symbol; }
    std::optional<bool> padlockClosed() const { return m_padlockClosed; }
    QColor symbolColor() const;
    void setMetrics(double symbolSize, bool flexible, int width, int height);
    double symbolSize() const { return m_symbolSize; }
    // The colour of a title and of an icon without a colour of its own.
    QColor foreground() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isProminent;
    bool m_isDestructive;
    SymbolName m_symbol;
    std::optional<QColor> m_symbolColor;
    std::optional<bool> m_padlockClosed;
    double m_symbolSize = 13;
    bool m_flexible = false;
    QSize m_size{30, 36};
};

// The row at the bottom of the inspector: Paste and Copy, then Pin, Hide, Reveal in the file
// manager (an image whose source file is known) and Delete. It calls the actions it is given and
// does none itself; Copy confirms a made copy on its own tooltip.
class InspectorActionsBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onPaste;
        std::function<void(std::function<void(bool)>)> onCopy;
        std::function<void()> onTogglePin;
        std::function<void()> onToggleHidden;
        std::function<void()> onDelete;
        // Shows the item's files in the file manager; its answer is not used.
        std::function<bool(const ClipboardItem &)> revealInFinder;
    };

    static constexpr double copyFeedbackSeconds = 1.2;

    // Sizes at a text-size offset: title and icon, padlock, every button's height, an icon
    // button's width.
    static double symbolSize(double offset);
    static double padlockSize(double offset);
    static int buttonHeight(double offset);
    static int iconButtonWidth(double offset);
    // Whether Reveal in Finder is offered for the item.
    static bool offersReveal(const ClipboardItem &item);

    InspectorActionsBar(const ClipboardItem &item, bool isSessionUnlocked, Actions actions, ClipboardManager &manager,
                        AppSettings &settings, QWidget *parent = nullptr);

    // Another item drops a pending copy and its confirmation.
    void setItem(const ClipboardItem &item, bool isSessionUnlocked);
    const ClipboardItem &item() const { return m_item; }

    InspectorActionButton *pasteButton() const { return m_paste; }
    InspectorActionButton *copyButton() const { return m_copy; }
    InspectorActionButton *pinButton() const { return m_pin; }
    InspectorActionButton *hideButton() const { return m_hide; }
    InspectorActionButton *revealButton() const { return m_reveal; }
    InspectorActionButton *deleteButton() const { return m_delete; }
    const std::optional<TooltipFeedback> &copyFeedback() const { return m_copyFeedback; }
    const std::optional<QUuid> &copyRequestID() const { return m_copyRequestID; }
    // The tooltip text of a button as attached.
    static QString tooltipText(const QWidget *button);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void copySelectedItem();
    void copyFinished(const QUuid &request, bool ok);
    void refresh();
    void attachTooltip(QWidget *button, const QString &text, const std::optional<TooltipFeedback> &feedback = {});
    void resetCopyState();

    ClipboardItem m_item;
    bool m_isSessionUnlocked;
    Actions m_actions;
    ClipboardManager &m_manager;
    AppSettings &m_settings;
    std::optional<TooltipFeedback> m_copyFeedback;
    std::optional<QUuid> m_copyRequestID;

    InspectorActionButton *m_paste;
    InspectorActionButton *m_copy;
    QWidget *m_separator;
    InspectorActionButton *m_pin;
    InspectorActionButton *m_hide;
    InspectorActionButton *m_reveal;
    InspectorActionButton *m_delete;
};

} // namespace vanto
