/*
 * Pairs each release with the latest press; mouseUp() and cancel() both use up its count.
 */
#include "app/AppKit/ClipboardRowMouseTarget.h"

namespace vanto {

void ClipboardRowMouseTarget::mouseDown(const QUuid &row, int clickCount)
{
    m_pressedClickCount = clickCount;
    m_pressedRow = row;
}

std::optional<QUuid> ClipboardRowMouseTarget::mouseUp(const std::optional<QUuid> &rowUnderPointer)
{
    const std::optional<int> count = m_pressedClickCount;
    m_pressedClickCount.reset();
    if (count == 2 && rowUnderPointer && *rowUnderPointer == m_pressedRow)
        return m_pressedRow;
    return std::nullopt;
}

void ClipboardRowMouseTarget::cancel()
{
    // m_pressedRow keeps its old value, which mouseUp() doesn't read without a count.
    m_pressedClickCount.reset();
}

} // namespace vanto
