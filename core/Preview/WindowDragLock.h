#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QVariant>

#include <optional>


namespace vanto {

// Keeps the window that holds a widget from moving by its background while locked, and gives the
// window its setting back afterwards. The colour palette locks it while the pointer is over its
// colour field, so that a drag there picks a colour. It follows the widget into another window,
// releases when the widget leaves its window or goes, and forgets a window that went.
class WindowDragLock : public QObject {
    Q_OBJECT
public:
    explicit WindowDragLock(QWidget &host);
    ~WindowDragLock() override;

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    // Applies the lock to the host's window now.
    void updateWindowPolicy();

    QWidget *lockedWindow() const { return m_lockedWindow; }
    // The window's setting as it was before the lock; none while nothing is locked.
    std::optional<QVariant> originalMovableByBackground() const { return m_original; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    QPointer<QWidget> m_host;
    bool m_locked = false;
    QPointer<QWidget> m_lockedWindow;
    std::optional<QVariant> m_original;
};

} // namespace vanto
