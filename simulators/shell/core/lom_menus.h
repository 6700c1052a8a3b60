// The menu items the LOM programs share: the Reset submenu of the 320-pixel modules, the File
// items after the resets, their two zooms, the View items of the panels, and after the LCD
// variants the COM port and its rate, the touch beep and Help; lom_menu_join puts a program's
// menu together from such parts. Also the keyboard panels the LOM programs share.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "shell/core/sim_description.h"

// The keyboard panels: the LOM436 family's key grid has its columns on the output lines and its
// rows on the input lines, the LOM450 models' matrix the other way round.
constexpr ShellPanel lom_keyboard_panel(char column_lines, char row_lines)
{
    return {.kind = ShellPanelKind::Keyboard,
            .caption = "Keyboard",
            .leds = 0,
            .leds_complement = false,
            .column_lines = column_lines,
            .row_lines = row_lines};
}
inline constexpr ShellPanel LOM436_KEYBOARD_PANEL = lom_keyboard_panel('O', 'I');
inline constexpr ShellPanel LOM450_KEYBOARD_PANEL = lom_keyboard_panel('I', 'O');

inline constexpr ShellMenuItem LOM_MENU_RESETS[] = {
    {"&File/&Reset", 110, "&PowerOn", "", ShellAction::Reset, 0, false},
    {"&File/&Reset", 111, "&Hardware", "", ShellAction::Reset, 1, false},
    {"&File/&Reset", 112, "&Watchdog", "", ShellAction::Reset, 2, false},
};

inline constexpr ShellMenuItem LOM_MENU_ZOOMS[] = {
    {"&View", 210, "&Normal", "Ctrl+1", ShellAction::Zoom, 1, true},
    {"&View", 211, "&Zoom", "Ctrl+2", ShellAction::Zoom, 2, true},
};

inline constexpr ShellMenuItem LOM_MENU_FILE[] = {
    {"&File", 130, "&Demo", "", ShellAction::Demo, 0, false},
    {"&File", 140, "&Open", "Ctrl+O", ShellAction::Open, 0, false},
    {"&File", 150, "&BMP->Clipboard", "Ctrl+C", ShellAction::Clipboard, 0, false},
    {"&File", 160, "LCD &Terminal", "", ShellAction::Terminal, 0, false},
    {"&File", 0, "", "", ShellAction::Separator, 0, false},
    {"&File", 170, "E&xit", "Alt+F4", ShellAction::Exit, 0, false},
};

inline constexpr ShellMenuItem LOM_MENU_PANELS[] = {
    {"&View", 0, "", "", ShellAction::Separator, 0, false},
    {"&View", 220, "Always &On Top", "", ShellAction::OnTop, 0, true},
    {"&View", 230, "I/O &Ports", "", ShellAction::Panel, int(ShellPanelKind::IoPorts), true},
    {"&View", 240, "&Keyboard", "", ShellAction::Panel, int(ShellPanelKind::Keyboard), true},
    {"&View", 0, "", "", ShellAction::Separator, 0, false},
};

// The character-display panel of the LOM450 modules.
inline constexpr ShellMenuItem LOM_MENU_DOTMATRIX[] = {
    {"&View", 260, "&Dotmatrix", "", ShellAction::Panel, int(ShellPanelKind::Dotmatrix), true},
};

inline constexpr ShellMenuItem LOM_MENU_LINK[] = {
    {"&Options/&COM", 310, "&None", "", ShellAction::Com, 0, true},
    {"&Options/&COM", 311, "COM&1", "", ShellAction::Com, 1, true},
    {"&Options/&COM", 312, "COM&2", "", ShellAction::Com, 2, true},
    {"&Options/&COM", 313, "COM&3", "", ShellAction::Com, 3, true},
    {"&Options/&COM", 314, "COM&4", "", ShellAction::Com, 4, true},
    {"&Options/&COM", 315, "COM&5", "", ShellAction::Com, 5, true},
    {"&Options/&COM", 316, "COM&6", "", ShellAction::Com, 6, true},
    {"&Options/&COM", 317, "COM&7", "", ShellAction::Com, 7, true},
    {"&Options/&COM", 318, "COM&8", "", ShellAction::Com, 8, true},
    {"&Options/&Baudrate", 320, "  &1200", "", ShellAction::Baud, 0, true},
    {"&Options/&Baudrate", 321, "  &2400", "", ShellAction::Baud, 1, true},
    {"&Options/&Baudrate", 322, "  &4800", "", ShellAction::Baud, 2, true},
    {"&Options/&Baudrate", 323, "  &9600", "", ShellAction::Baud, 3, true},
    {"&Options/&Baudrate", 324, " 1920&0", "", ShellAction::Baud, 4, true},
    {"&Options/&Baudrate", 325, " 3&8400", "", ShellAction::Baud, 5, true},
    {"&Options/&Baudrate", 326, " 5&7600", "", ShellAction::Baud, 6, true},
    {"&Options/&Baudrate", 327, "11&5200", "", ShellAction::Baud, 7, true},
};

inline constexpr ShellMenuItem LOM_MENU_TOUCH_BEEP[] = {
    {"&Options", 330, "&Touch-Beep", "", ShellAction::TouchBeep, 0, true},
};

inline constexpr ShellMenuItem LOM_MENU_HELP[] = {
    {"&Help", 510, "&Overview", "Shift+F1", ShellAction::Help, 0, false},
    {"&Help", 520, "&About", "", ShellAction::About, 0, false},
};

// The parts one after the other.
template <size_t... N>
constexpr std::array<ShellMenuItem, (N + ...)> lom_menu_join(const ShellMenuItem (&... parts)[N])
{
    std::array<ShellMenuItem, (N + ...)> out{};
    size_t i = 0;
    for (std::span<const ShellMenuItem> part : {std::span<const ShellMenuItem>(parts)...})
        for (const ShellMenuItem& item : part)
            out[i++] = item;
    return out;
}
