// Where the desktop shows the terminal window the user works in: the window a terminal
// emulator names in WINDOWID, else the desktop's active window (_NET_ACTIVE_WINDOW), which is
// the terminal while its user has just pressed a key there. Its inside's corner on the
// screen and its size; nothing without an X display or when neither window can be found.
#pragma once

#include <optional>

#include "hardcopy/core/hc_place.h"

std::optional<HcRect> hc_terminal_window();
