// Tool windows (top-level windows that belong to another window: a dialog's character
// overview, colour windows, a preview) shown so that the window manager keeps them in front of
// their owner.
//
// A window manager ties a tool window to its owner when it takes the tool window on, and only
// when it already manages the owner then: a tool window mapped before its owner (shown from
// the owner's show event, or while the program starts) is left as an ordinary window, and the
// owner, once clicked or activated, covers it.
#pragma once

#include <functional>

class QWidget;

// Shows tool once its owner (its parent's window) is on the screen: at once when it is, else
// when the owner is first exposed. place (when given) runs just before the tool is shown, when
// the owner's frame is known. The tool does not take the keyboard from the owner. Nothing is
// shown when the tool is destroyed first.
void tool_window_show(QWidget* tool, std::function<void()> place = {});
