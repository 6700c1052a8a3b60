// Command tables: which handler runs for each command of a model.
//
// After an introducer (ESC, or '#' on the models that have it) the interpreter reads the
// group letter (folded to upper case) and looks it up in the model's CommandTable. A group
// either runs one handler directly (groups without a sub-letter such as '?', '&', 'X') or
// reads a sub-letter (also folded) and runs the handler of that entry. A group letter the
// table does not list follows the model's unknown-letter rule; a sub-letter the group does
// not list ends the command, and the bytes after it are read as new input.
//
// Handlers
// --------
// Every handler has the signature `void handler(SimModule& m)`. It runs on the firmware
// thread after the letters have been read, reads its parameters in order with the readers
// of sim_reader.h (sim_param_byte, sim_param_word, sim_read_point, sim_read_rect,
// sim_wait_byte for raw bytes, sim_fetch_letter), acts on the module record, and answers
// with sim_reply / sim_reply_bytes. A handler never blocks except through those readers
// and sim_sleep_ms, which all return promptly (reading zeros) once a reset or quit is
// pending, so any handler finishes quickly then.
//
// Entries that the engine does not carry out yet point to cmd_skip: it reads the
// parameters that the entry's `params` signature lists and does nothing else, so the input
// stays in step. Signature characters:
//   b  one parameter byte           w  one 16-bit parameter (word models)
//   p  a point (x y)                r  a rectangle (two points)
//   l  a letter (sim_fetch_letter)  s  a text string up to its end (0, CR or LF)
//   z  a text string up to a 0 byte (LOM436 family)
//   n  a count byte, then that many parameter bytes
//   N  a count byte (0 means 256), then that many raw bytes
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SimModule;

using CmdHandler = void (*)(SimModule& m);

// One sub-command of a group.
struct CmdSub {
    uint8_t letter;  // upper case
    CmdHandler run;
    const char* params;  // parameter signature for cmd_skip (documentation elsewhere)
};

// One command group.
struct CmdGroup {
    uint8_t letter;                  // '!'..'Z'
    CmdHandler direct = nullptr;     // group without a sub-letter
    std::span<const CmdSub> subs{};  // group with sub-letters
    const char* params = "";         // signature of a direct group run by cmd_skip
};

// Work of the display and I/O layers that the firmware thread calls. Any may be null.
struct ModelHooks {
    // Power-on of the display layer: clear display memory, reset drawing settings.
    void (*power_on)(SimModule& m) = nullptr;
    // A byte that starts no command (terminal output). Null: the byte goes to the
    // observer's on_plain_char.
    void (*plain_char)(SimModule& m, uint8_t byte) = nullptr;
    // Background work of an idle pass (touch, ports, terminal cursor), run before the macro
    // processes and the automatic macro.
    void (*idle_events)(SimModule& m) = nullptr;
    // The display layer's share of the 100 ms tick (timers, blinking, backlight); runs on
    // the thread that calls sim_tick (the window's timer).
    void (*tick)(SimModule& m) = nullptr;
    // A picture file dropped on the display at x, y becomes the model's load-picture
    // command; false with a message when the picture is refused.
    bool (*picture_import)(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                           std::vector<uint8_t>& command, std::string& error) = nullptr;
};

struct CommandTable {
    std::span<const CmdGroup> groups;
    ModelHooks hooks;
    // The current byte goes to the terminal when the group letter is unknown (Zolt436-D,
    // LOM450-E, LOM450K-E); otherwise the command is dropped silently.
    bool unknown_letter_shown;
};

// The tables of the four lineages (the LOM436 family shares one; its members' missing
// groups are listed in their model rows).
extern const CommandTable CMD_TABLE_ZOLT436;
extern const CommandTable CMD_TABLE_LOM450;
extern const CommandTable CMD_TABLE_LOM450K;
extern const CommandTable CMD_TABLE_LOM436;

// The group of a letter (already folded), or null.
const CmdGroup* cmd_find_group(const CommandTable& table, uint8_t letter);

// The sub-command of a letter (already folded), or null.
const CmdSub* cmd_find_sub(const CmdGroup& group, uint8_t letter);

// Runs one command whose introducer and group letter have been read (m.current holds the
// letter): the dispatch rules above.
void cmd_dispatch(SimModule& m);

// Reads the parameters of a signature and drops them.
void cmd_skip_params(SimModule& m, const char* params);

// The handler of entries that only keep the input in step (see above). It reads the
// signature of the entry being run.
void cmd_skip(SimModule& m);
