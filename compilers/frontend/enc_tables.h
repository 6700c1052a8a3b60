// The data that makes one compiler's display-command encoder and macro kinds: which commands
// exist, the signature of each (its steps of bytes, words and texts) or its own handler, on
// which module rows it exists, how byte lists are written, and which macro kinds fill which
// part of the macro directory. A compiler's profile points
// at its own tables; the encoder (enc_command.h) and the macro directory (macro_directory.h)
// read nothing else.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "frontend/module_rows.h"

struct CommandRule;
struct CompileContext;

// One step of a command's parameters, read in order by the step's reader.
enum class EncStepKind : uint8_t {
    BYTES,      // exactly count bytes (byte list)
    MIN_BYTES,  // count bytes or more
    WORDS,      // exactly count 16-bit words, low byte first
    LONGS,      // exactly count 32-bit values, low byte first
    TEXT,       // a text ended by one zero byte, at most count bytes with it (0: the module
                // row's text limit)
};

struct EncStep {
    EncStepKind kind;
    uint16_t count;
    bool bounded = false;  // read with count as its limit even as the signature's last step
};

// The steps of a command. Each step must give its count; the last reads up to the dialect's
// list limit (unless bounded), so items left over make the count wrong.
struct EncSignature {
    std::array<EncStep, 4> steps{};
    uint8_t count = 0;
};

constexpr EncStep enc_bytes(uint16_t n)
{
    return {EncStepKind::BYTES, n};
}
constexpr EncStep enc_min_bytes(uint16_t n)
{
    return {EncStepKind::MIN_BYTES, n};
}
constexpr EncStep enc_words(uint16_t n, bool bounded = false)
{
    return {EncStepKind::WORDS, n, bounded};
}
constexpr EncStep enc_longs(uint16_t n)
{
    return {EncStepKind::LONGS, n};
}
constexpr EncStep enc_text(uint16_t limit = 0)
{
    return {EncStepKind::TEXT, limit};
}
constexpr EncSignature enc_sig(std::initializer_list<EncStep> steps)
{
    EncSignature sig;
    for (const EncStep& step : steps)
        if (sig.count < sig.steps.size())
            sig.steps[sig.count++] = step;
    return sig;
}

// A command that reads and appends by itself (send bytes, counted lists, pictures ...): the
// command holds ESC and its letters; true when it appended, false after a reported error.
using EncHandler = bool (*)(CompileContext& ctx, std::vector<uint8_t>& command,
                            const CommandRule& rule);

// One row of a command table: a group letter and the second letters that share one rule.
// Rows are tried in table order; the first row that holds the letters and is available for
// the selected module row decides.
struct CommandRule {
    char group;           // upper case; '@' for the character 0x40
    const char* seconds;  // second letters (upper case); nullptr: the group has none
    EncSignature sig;
    uint64_t only_rows = 0;        // bits of the module rows it is available for; 0 = all
    uint64_t not_rows = 0;         // bits of the module rows it is not available for
    EncHandler special = nullptr;  // reads and appends instead of the signature's readers
    bool any_second = false;       // any character is a second letter of the group
    // Without second letters (seconds nullptr) in a group that has them: the group's command
    // when the character behind the group letter is none of them (it is not consumed).
    bool other_second = false;
};

// How parameter lists are written in a build's sources.
struct EncDialect {
    bool braces = true;              // {hex pairs}
    const char* escaped = "~&@|\\";  // bytes of a {hex} list that get a '\' byte in front
    bool brace_pair_ends = false;    // a '}' as a pair's second digit ends the group (else it is
                                     // taken as the second half and pairs go on)
    bool string_constants = true;    // !NAME! and !FN(...)! references
    bool bytes_saturate = false;     // a byte value outside 0..255 is stored as 255 (else its
                                     // low 8 bits)
    size_t command_limit = 272;      // bytes one command may hold (ESC, letters, parameters)
    size_t list_limit = 999;         // items one parameter list reads at most
    // A text keeps the bytes as read: a zero byte is appended unless the text already ends
    // in one (else trailing zero, CR and LF bytes are dropped and one zero appended).
    bool text_kept = false;
    // Bytes of one piece of a file sent by the send-bytes command (256 counts as 0).
    size_t file_piece = 255;
};

// One macro kind: its directory entries and the counter group it adds to. A paged kind has
// pages of (largest + 1) entries one behind the other; number n of page p is entry
// base + p * (largest + 1) + n. Headers of a paged kind take a page in square brackets.
struct MacroKind {
    const char* name;   // kind name of exports ("Macro", "TouchMacro" ...)
    int32_t base;       // directory entry of number 0 (on page 0)
    int32_t fixed;      // the number a kind without numbers always opens; -1: numbered kind
    int32_t largest;    // largest number of a numbered kind
    int32_t group;      // index of the counter group (see MacroStats)
    int32_t pages = 1;  // pages of the kind (MACRO_PAGES for the paged kinds)
};

constexpr int32_t MACRO_PAGES = 16;
