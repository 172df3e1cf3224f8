#pragma once

class QMessageBox;

namespace vanto {

// The room a message box's title needs in its window frame.
class MessageBoxTitle {
public:
    // The width that shows the whole title: the window manager writes it, with the application's
    // name that Qt appends, in its own (often larger, bold) face between the window's icon and its
    // buttons. A box only as wide as its message shows that title cut in the middle.
    static int wholeWidth(const QMessageBox &box);
    // Keeps `box` at least that wide: a message box sizes itself from its layout's minimum width,
    // so a spacer goes across its bottom row.
    static void reserveWholeWidth(QMessageBox &box);
};

} // namespace vanto
