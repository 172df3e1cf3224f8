#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>


namespace vanto {

// The window property that says whether a press and drag on the window's background moves it.
// Windows that move by their background declare it; a drag lock turns it off for a while.
inline constexpr const char *movableByBackgroundProperty = "movableByBackground";

// Moves a top-level widget when the user presses on its background and drags: a press that no
// control took reaches the window itself. Only while the window's movableByBackground property
// is true. The window manager moves the window where it offers to (startSystemMove, from the
// press); where none answers, the window is moved here once the pointer has travelled the drag
// distance, following it. Main thread only.
class WindowBackgroundDrag : public QObject {
    Q_OBJECT
public:
    explicit WindowBackgroundDrag(QWidget &window);

    static bool isMovableByBackground(const QWidget &window);

    // The window manager was asked to move the window at the last press on its background. It
    // grabs the keyboard while the button is held, so the window loses the focus until the move
    // ends; that loss is no reason to close it. Qt sees no release of that press: the state ends
    // with the next activation, press or hiding of the window, or endWindowManagerMove().
    bool isMovingByWindowManager() const { return m_phase == Phase::byWindowManager; }
    void endWindowManagerMove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { idle, pressed, byWindowManager, byUs };

    QPointer<QWidget> m_window;
    Phase m_phase = Phase::idle;
    QPoint m_pressPosition;
    QPoint m_startPosition;
};

} // namespace vanto
