// The terminal's settings file (beside the program, named after it with ".INI") and its
// command line.
//
//   [Postion]      width, height, top, left, State (0 normal, 2 maximized; 1 reads as 0),
//                  pnl_widht_ver, pnl_height_ver (pane ratios, decimal fractions)
//   [Settings]     port (COM number, 0 none), baud, SmallProt (1/0)
//   [View]         win (bit 2 rx pane, 1 tx pane, 0 both pane), FontSize (1..TERM_FONT_SIZE_MAX),
//                  character (bit 3 ASCII, 2 DEC, 1 HEX, 0 Custom)
//   [Font custom]  "0" .. "255": the custom glyph base of each byte value
//
// The names are those the files have always had, misspellings included. Every key is read
// on its own with its default: one bad value never costs the others (the custom glyph table
// above all). Sizes and places are kept within what a window system takes
// (platform/window_place.h); the window brings them onto the screen.
//
// Command line: an argument with "-c" sets the port text to "COM " and what follows; "-b"
// the baud text; "-p" switches the small protocol on (a packet size after it is not used),
// except "-p0", which switches it off: raw, for a module that does not speak it. Like the
// box, the choice is kept at close. Any argument at all makes the terminal connect at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini.h"

constexpr int TERM_WIN_RX = 4, TERM_WIN_TX = 2, TERM_WIN_BOTH = 1;
constexpr int TERM_FONT_SIZE_MAX = 72;  // points: larger is no terminal font
constexpr int TERM_CHAR_ASCII = 8, TERM_CHAR_DEC = 4, TERM_CHAR_HEX = 2, TERM_CHAR_CUSTOM = 1;

struct TermSettings {
    int width = 700;
    int height = 650;
    std::optional<int> top;  // none: centred
    std::optional<int> left;
    int state = 0;  // 0 normal, 2 maximized
    int port = 0;
    int baud = 115200;
    bool small_protocol = true;
    int win = TERM_WIN_RX | TERM_WIN_TX | TERM_WIN_BOTH;
    float ratio_width = 0.5f;   // transmit pane width / pane area width
    float ratio_height = 0.5f;  // both pane height / pane area height
    int font_size = 14;
    int character = TERM_CHAR_ASCII;
    std::array<uint16_t, 256> custom;

    TermSettings() { custom.fill(0xE300); }
};

void settings_read(TermSettings& s, const IniFile& ini);
void settings_write(const TermSettings& s, IniFile& ini);

// A ratio as the file keeps it: the shortest decimal text that reads back the same float.
std::string settings_ratio_text(float ratio);

struct TermCommandLine {
    std::optional<std::string> port_text;  // "COM 5"
    std::optional<std::string> baud_text;  // "9600"
    std::optional<bool> small_protocol;    // none: the stored choice stands
    bool connect = false;
};

TermCommandLine cmdline_parse(const std::vector<std::string>& args);

// The COM number in a port box's text ("COM5", "COM 5", "USB Serial (COM5)" after the
// pick): the number after the first "COM", 0 when there is none.
int port_number_from_text(const std::string& text);

// A rate box's text as a rate: the number truncated; 0 when the text is not a number.
int baud_from_text(const std::string& text);
