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
// Every handler has the signature `void handler(SimModule& m, const CmdArgs& a)`. The
// dispatcher reads the parameters that the entry's `params` signature lists, in order, into
// the record `a`; the handler runs on the firmware thread, acts on the module record and
// answers with sim_reply / sim_reply_bytes. Only a command whose length follows from its
// own values (picture data after a size, a number text after a channel) reads that rest
// itself with the readers of sim_reader.h. A handler never blocks except through those
// readers and sim_sleep_ms, which all return promptly (reading zeros) once a reset or quit
// is pending, so any handler finishes quickly then.
//
// Entries that the engine does not carry out point to cmd_nothing: the dispatcher still
// reads their parameters, so the input stays in step. Signature characters (slot i of the
// record holds the i-th):
//   b  one parameter byte           w  one 16-bit parameter (word models)
//   p  a point (x y)                r  a rectangle (two points, in order)
//   l  a letter (sim_fetch_letter)  s  a text string up to its end (0, CR or LF)
//   z  a text string up to a 0 byte (LOM436 family)
//   n  a count byte, then that many parameter bytes
// A signature holds at most one of s, z and n: their bytes go to the record's `data`, the
// count of n to its slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/display/disp_state.h"
#include "engine/sim_reader.h"

struct SimModule;

constexpr int CMD_PARAMS_MAX = 8;
// Bytes kept of a text parameter (s or z); the rest of a longer text is read and dropped.
constexpr size_t CMD_TEXT_MAX = 1024;

// The parameters of one command, read from its entry's signature.
struct CmdArgs {
    uint8_t sub = 0;                    // the sub-letter (folded); 0 for a group without one
    int count = 0;                      // signature characters read
    int value[CMD_PARAMS_MAX] = {};     // b, w, l, and the count of n
    SimRect area[CMD_PARAMS_MAX] = {};  // p (x1 y1) and r
    std::vector<uint8_t> data;          // the bytes of n, the text of s and z

    uint8_t byte(int i) const { return uint8_t(value[i]); }
    int word(int i) const { return value[i]; }
    SimPoint point(int i) const { return SimPoint{area[i].x1, area[i].y1}; }
    DispRect rect(int i) const { return DispRect{area[i].x1, area[i].y1, area[i].x2, area[i].y2}; }
    // The text or bytes, at most max of them.
    std::span<const uint8_t> text(size_t max = CMD_TEXT_MAX) const
    {
        return std::span<const uint8_t>(data).first(data.size() < max ? data.size() : max);
    }
};

using CmdHandler = void (*)(SimModule& m, const CmdArgs& a);

// One sub-command of a group.
struct CmdSub {
    uint8_t letter;  // upper case
    CmdHandler run;
    const char* params;  // parameter signature (above)
};

// One command group.
struct CmdGroup {
    uint8_t letter;                  // '!'..'Z'
    CmdHandler direct = nullptr;     // group without a sub-letter
    std::span<const CmdSub> subs{};  // group with sub-letters
    const char* params = "";         // parameter signature of a direct group
};

// The group of a letter (already folded), or null.
const CmdGroup* cmd_find_group(std::span<const CmdGroup> groups, uint8_t letter);

// The sub-command of a letter (already folded), or null.
const CmdSub* cmd_find_sub(const CmdGroup& group, uint8_t letter);

// Runs one command whose introducer and group letter have been read (m.current holds the
// letter): the dispatch rules above.
void cmd_dispatch(SimModule& m);

// Reads the parameters of a signature into a (after what it holds already).
void cmd_read_args(SimModule& m, const char* params, CmdArgs& a);
