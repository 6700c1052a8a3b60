// What the terminal's window decides from its controls' texts: the port and address entries,
// the save dialog's choice and the window titles. Texts are UTF-16, as the controls hold them.
#pragma once

#include <cstdint>
#include <string>

#include "zoltterminal/core/term_logs.h"

// A port list entry "<name> (COMn)" gives "COMn"; other texts stay as they are.
std::u16string form_port_entry_text(const std::u16string& entry);

// A scan entry "12: QV Zolt 450 ..." is shown from the series word on ("12:Zolt 450 ..."):
// the four characters before the first "Zolt" go (nothing when fewer precede it).
std::u16string form_rs485_shown(const std::u16string& item);

// The address an RS-485 entry selects: the digits before its first colon (the whole text
// without one), as typed. ok is false when they are no number (none, or too many for an
// int); address is the number's low 8 bits.
struct Rs485Pick {
    std::u16string digits;
    bool ok = false;
    uint8_t address = 0;
};
Rs485Pick form_rs485_pick(const std::u16string& item);

// The save dialog's filter (1 received, 2 sent, 3 both; anything else: received).
LogChoice form_log_choice(int filter);

// Window titles.
std::string form_title_connected(int port, const std::string& baud_text);
std::string form_title_handed_over(bool for_compiler);
