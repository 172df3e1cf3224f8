// platform/dialogs: which window a dialog of ours stands over. May include base.

#pragma once

class QWidget;

namespace vanto::DialogOwner {

// The window a dialog should be a child of (and so transient for, which keeps it above that
// window): `requested`'s window; else the active window; else the visible window of ours that
// stays on top (the panel, when a menu or the tray asked); none when there is none. Main thread.
QWidget *windowFor(QWidget *requested);

} // namespace vanto::DialogOwner
