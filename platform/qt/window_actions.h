// What the window manager offers to do with a window of ours.
#pragma once

class QWidget;

namespace teishutsu {

// Tells the window manager that `window`, a box or dialog over a screen that
// waits for it, is neither minimised nor maximised: no such buttons on its
// title bar, and neither in the actions it lists for the window (the
// _NET_WM_ALLOWED_ACTIONS that task bars and tools read). Call it while the
// window is created and not yet mapped (its show event), and again after a
// change of its window flags, which rewrites what Qt tells the manager.
// Does nothing where the window system has no such hint.
void OfferNeitherMinimiseNorMaximise(QWidget& window);

// Lets `window`, which places itself (a box over the screen that asks, a
// dialog at the screen's centre), come up where it asked: a window transient
// for another one is placed by some managers by their own rule (weston's
// anywhere on the desktop). It is made transient for its whole program
// instead, which keeps it above the program's other windows. Call it while
// the window is created and not yet mapped (its show event).
void KeepTheAskedPlace(QWidget& window);

}  // namespace teishutsu
