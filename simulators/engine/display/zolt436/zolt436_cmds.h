// The Zolt436-D's display commands as handlers of its command table, and its device's hooks
// of the firmware (power-on, terminal output, idle events, tick, picture import). Each
// handler gets its parameters read and draws while it holds the display memory's lock, so
// the view never waits for input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimModule;
struct CmdArgs;

// Hooks of the device.
void zolt436_power_on(SimModule& m);
// Terminal output: drawn in the terminal window, and passed on to the observer.
void zolt436_plain_char(SimModule& m, uint8_t byte);
void zolt436_idle(SimModule& m);
bool zolt436_picture_import(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                            std::vector<uint8_t>& command, std::string& error);

// Groups 'B' (bars), 'C' (clipboard), 'Q' (blinking),
// 'T' (terminal), 'U' (pictures), 'Y' (port, backlight, beep),
// 'Z' (strings): one handler per group, by the sub-letter.
void disp_cmd_bar(SimModule& m, const CmdArgs& a);
void disp_cmd_clip(SimModule& m, const CmdArgs& a);
void disp_cmd_blink(SimModule& m, const CmdArgs& a);
void disp_cmd_terminal(SimModule& m, const CmdArgs& a);
void disp_cmd_picture(SimModule& m, const CmdArgs& a);
void disp_cmd_port(SimModule& m, const CmdArgs& a);
void disp_cmd_string(SimModule& m, const CmdArgs& a);
