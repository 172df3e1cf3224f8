#pragma once

#include "core/Preview/PreviewActionDescriptor.h"
#include "core/Preview/PreviewKind.h"
#include "core/Preview/PreviewStyle.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vanto {

class PreviewFocusReporter;

// The header strip above an item's preview: the kind's symbol, the title, an optional accessory,
// and one compact button per offered action, open and open-with joined into one split control.
// It never runs an action itself: a chosen control emits actionTriggered.
class PreviewToolbar : public QWidget {
    Q_OBJECT
public:
    PreviewToolbar(PreviewKind kind, const QString &title, const QList<PreviewActionDescriptor> &actions,
                   const PreviewStyle &style, QWidget *titleAccessory = nullptr, QWidget *parent = nullptr);

    // A change of the caller's descriptors redraws the controls.
    void setActions(const QList<PreviewActionDescriptor> &actions);
    void setTitle(const QString &title);

    QLabel *titleLabel() const { return m_title; }
    QLabel *symbolLabel() const { return m_symbol; }
    // The controls in order; the split control's menu button follows its open button.
    QList<QToolButton *> controls() const { return m_controls; }
    QToolButton *control(PreviewAction action) const;

signals:
    void actionTriggered(PreviewAction action);
    // Whether one of the action controls holds the keyboard focus.
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *makeButton(const PreviewActionDescriptor &descriptor);
    QToolButton *makeOpenWithMenu(const PreviewActionDescriptor &openWith);
    void styleControl(QToolButton *button) const;

    PreviewStyle m_style;
    QLabel *m_symbol;
    QLabel *m_title;
    QHBoxLayout *m_actionsLayout;
    QList<QToolButton *> m_controls;
    QList<QWidget *> m_actionWidgets;
    PreviewFocusReporter *m_focus;
};

} // namespace vanto
