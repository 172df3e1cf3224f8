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
// is true. Nothing moves until the pointer has travelled the platform's drag distance with the
// button held, so a click, however short, stays a click; from there the window follows the
// pointer, the grip staying under it. The window is moved here, not by the window manager: its
// move would grab the pointer and the keyboard (a panel that closes when the keyboard leaves
// would close) and, asked late, could wait for a release that came before its grab. Main
// thread only.
class WindowBackgroundDrag : public QObject {
    Q_OBJECT
public:
    explicit WindowBackgroundDrag(QWidget &window);

    static bool isMovableByBackground(const QWidget &window);

    // The pointer has passed the drag distance since the press and the window follows it.
    bool isMoving() const { return m_phase == Phase::moving; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { idle, pressed, moving };

    QPointer<QWidget> m_window;
    Phase m_phase = Phase::idle;
    QPoint m_pressPosition;
    QPoint m_startPosition;
};

} // namespace vanto
