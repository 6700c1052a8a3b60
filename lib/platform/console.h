// The text console of the console programs: colours and cursor positions (ANSI sequences,
// sent only when the output is a terminal), raw key input (termios, restored at exit and on
// SIGINT, SIGTERM and SIGHUP), a non-blocking key check, and line input that never blocks
// when the input is not a terminal.
//
// Every wait for a key also ends when one of those signals is noted (a SignalWatch of
// platform/signals.h is active for it), also one noted just before the wait began: a program
// that watches them ends from any wait for a key. A signal that is not watched ends the
// program as usual, after its terminal's settings were put back.
//
// Colours are given as Windows console text attributes, as the programs use them: bit 0 blue,
// bit 1 green, bit 2 red, bit 3 bright; the same four bits shifted left by 4 for the
// background. 7 (grey on black) is the terminal's normal colours and 15 (white on black) the
// same in bold: text in them reads on a light terminal as well as on a dark one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

constexpr uint16_t CON_NORMAL = 7;
constexpr uint16_t CON_BRIGHT = 15;
constexpr uint16_t CON_LIGHT_RED = 12;

// Windows virtual-key codes of the keys that are not plain characters.
enum ConVk : uint16_t {
    CON_VK_BACK = 0x08,
    CON_VK_TAB = 0x09,
    CON_VK_RETURN = 0x0D,
    CON_VK_ESCAPE = 0x1B,
    CON_VK_PRIOR = 0x21,
    CON_VK_NEXT = 0x22,
    CON_VK_END = 0x23,
    CON_VK_HOME = 0x24,
    CON_VK_LEFT = 0x25,
    CON_VK_UP = 0x26,
    CON_VK_RIGHT = 0x27,
    CON_VK_DOWN = 0x28,
    CON_VK_INSERT = 0x2D,
    CON_VK_DELETE = 0x2E,
    CON_VK_F1 = 0x70,  // F2 to F12 follow
};

enum ConMod : uint8_t { CON_SHIFT = 1, CON_CTRL = 2, CON_ALT = 4 };

// One key press: its virtual-key code (letters 'A'-'Z' and digits '0'-'9' as themselves, 0
// for other characters), the byte it types (0 for keys that type none) and the modifiers.
struct ConKey {
    uint16_t vk = 0;
    uint8_t ch = 0;
    uint8_t mods = 0;
    bool operator==(const ConKey&) const = default;
};

// One console: its input and output descriptors and its raw-input state. con_stdio() is the
// program's; tests make their own on a pseudo-terminal.
struct Console {
    int in_fd = 0;
    int out_fd = 1;
    bool raw = false;
    termios saved{};      // the input's settings before raw mode
    std::string pending;  // input bytes read but not yet taken as keys
};

Console& con_stdio();

// True when the console's output (input) is a terminal that takes our sequences.
bool con_out_is_terminal(const Console& con);
bool con_in_is_terminal(const Console& con);

// The sequence that selects a Windows text attribute.
std::string con_color_sequence(uint16_t attr);

// Writes bytes as they are (after flushing stdio's buffer when the output is stdout).
void con_write(Console& con, std::string_view text);

// Colour, cursor position (column x, row y, from 0), screen clearing and the window title;
// each does nothing when the output is not a terminal. Control bytes in a title are dropped.
void con_set_color(Console& con, uint16_t attr);
void con_goto(Console& con, int x, int y);
void con_clear(Console& con);
void con_set_title(Console& con, std::string_view title);

// The terminal's size in columns and rows; 80 x 25 when it cannot be told.
void con_size(const Console& con, int* cols, int* rows);

// How raw input treats the keys that raise signals.
struct ConRawMode {
    // True: CTRL+C, CTRL+\ and CTRL+Z raise their signals, as in a shell. False: they are
    // typed characters (03, 1C, 1A), as on a console without processed input.
    bool signal_keys = true;
};

// Raw input: keys arrive at once, without echo. The input's settings from before are
// restored by con_raw_end, at exit and when SIGINT, SIGTERM or SIGHUP ends the program.
// False when the input is not a terminal.
bool con_raw_begin(Console& con, const ConRawMode& mode = {});
void con_raw_end(Console& con);

// What ended a wait for a key.
enum class ConRead {
    KEY,     // a key was read
    NONE,    // none came within the time given
    ENDED,   // the input ended (or is not a terminal): no key will come
    SIGNAL,  // an ending signal was noted (signal_noted()): the program is to end
};

// True when a key can be read within timeout_ms (0: do not wait); false at once when an
// ending signal is noted.
bool con_key_available(Console& con, int timeout_ms);

// Reads one key, waiting up to timeout_ms (negative: for good). Keys already taken in come
// first; a wait ends as soon as an ending signal is noted.
ConRead con_read_key(Console& con, ConKey* key, int timeout_ms);

// Decodes the key at the start of bytes; the number of bytes it takes, or 0 when the bytes
// may be the start of a longer sequence and more_may_follow is set. Unknown sequences are
// taken whole and give a key with vk and ch 0.
size_t con_decode_key(std::string_view bytes, bool more_may_follow, ConKey* key);

// Waits for one key when the input is a terminal, someone can press it; returns at once
// otherwise (ENDED). Raw mode is switched on for the wait and back as it was. KEY, ENDED, or
// SIGNAL when an ending signal ended the wait.
ConRead con_wait_key(Console& con);

// Reads one line with echo, on raw keys: typed characters go into the line, Backspace takes
// the last one back, Enter ends the line; Esc or Ctrl+C cancel it (nullopt), and so does an
// ending signal (signal_noted() tells the two apart). Other keys are ignored. When the input
// is not a terminal it returns def at once; when the input ends before anything was typed,
// def too. Raw mode is as it was afterwards.
std::optional<std::string> con_read_line(Console& con, std::string_view def);

// Writes the prompt, then con_read_line; without a terminal the default taken is shown.
std::optional<std::string> con_prompt(Console& con, std::string_view prompt, std::string_view def);
