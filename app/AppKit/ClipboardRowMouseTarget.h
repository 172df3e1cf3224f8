#pragma once

#include <QUuid>

#include <optional>

namespace vanto {

// The clicks of the history rows, told apart from Qt's own selection and double-click handling:
// every press on a row's covered area selects it (the caller does that), and the release that
// ends a press with a click count of exactly 2, inside the same row's covered area, pastes it.
// A release without a press on a row, a release elsewhere and a third click paste nothing.
class ClipboardRowMouseTarget {
public:
    // A press on the covered area of the row `row` with the press's click count (1, or 2 for the
    // second press of a double click).
    void mouseDown(const QUuid &row, int clickCount);
    // The release; `rowUnderPointer` is the row whose covered area holds the release point, if
    // any. Gives the row to paste.
    std::optional<QUuid> mouseUp(const std::optional<QUuid> &rowUnderPointer);
    // A press elsewhere (the actions button, empty space) ends the current click.
    void cancel();

    std::optional<int> pressedClickCount() const { return m_pressedClickCount; }

private:
    std::optional<int> m_pressedClickCount;
    QUuid m_pressedRow;
};

} // namespace vanto
