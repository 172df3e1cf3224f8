#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace vanto {

// Tells a preview's owner whether one of the preview's focusable controls holds the keyboard
// focus: true each time focus lands on one (also when it moves from one to another), false when
// it leaves them or when the view is hidden. Driven by the application's focus changes.
class PreviewFocusReporter : public QObject {
    Q_OBJECT
public:
    // `isTarget` picks the controls that count; the reporter lives as the view's child.
    PreviewFocusReporter(QWidget *view, std::function<bool(const QWidget *)> isTarget);

    bool isFocused() const { return m_focused; }

signals:
    void focusChanged(bool focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMoved(QWidget *now);

    QWidget *m_view;
    std::function<bool(const QWidget *)> m_isTarget;
    bool m_focused = false;
};

} // namespace vanto
