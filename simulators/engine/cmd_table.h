// Command tables: which handler runs for each command of a model.
//
// After an introducer (ESC, or '#' on the models that have it) the interpreter reads the
// group letter (folded to upper case) and looks it up in the groups of the model's device
// (sim_device.h). A group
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

// The group of a letter (already folded), or null.
const CmdGroup* cmd_find_group(std::span<const CmdGroup> groups, uint8_t letter);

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
