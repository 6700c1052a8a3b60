// Pieces the readings of an upload stream share (upload_fill.cpp, upload_window.cpp); not for
// callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "seriallink/upload_fill.h"

constexpr uint8_t UPLOAD_ESC = 0x1B;

enum class UploadKind : uint8_t {
    RECORD,  // a memory record or the touch-firmware block: letters, head, then data
    PARAMS,  // an ESC command with binary parameters (or none)
    HASH,    // a '#' command: letters, then numbers
};

// One command of the stream: [start, end); a module that took the bytes up to a place inside it
// waits for the rest. The module has read the introducer's letters (and a record's area letter)
// at `letters` (after start); a cut before that is ended by one byte. `data` is a record's first
// data byte (PARAMS: its end; HASH: the first byte after the letters); `next` is where reading
// goes on (a command not known may end before its end); its first parameter (at lead_at) or
// first number may be one that needs `lead`.
struct UploadCommand {
    UploadKind kind = UploadKind::PARAMS;
    size_t start = 0;
    size_t end = 0;
    size_t data = 0;
    size_t numbers = 0;  // HASH: how many
    size_t next = 0;
    UploadLead lead = UploadLead::NONE;
    size_t lead_at = 0;
    size_t letters = 0;
};

// From `at` on (up to the next mark, or the command's end) the places of a '#' command's numbers
// need `fill`.
struct UploadMark {
    size_t at = 0;
    UploadFill fill{};
};

// A '#' command whose numbers take up to this many bytes is short: read again where its places
// are asked for one by one, it costs no more than its marks would.
constexpr size_t UPLOAD_HASH_SHORT = 64;

// What reading a '#' command's numbers found besides, when asked for (cleared by the caller):
// whether a place of them ends inside a number's digits and, for a command that is not short,
// where what its places need changes (the first mark at its letters' end; none for a short one).
struct UploadHashRead {
    bool ends = false;
    std::vector<UploadMark> marks;
};

// The command that starts at s[at] (an ESC or a '#'); with read, a '#' command's numbers are
// read once for both. (upload_commands.h reads it inline.)
UploadCommand upload_command_at(std::span<const uint8_t> s, size_t at,
                                UploadHashRead* read = nullptr);

// The most command c needs at its places from a to z, read again from its start: for a command
// short enough to be read again when asked.
UploadFill upload_command_most(std::span<const uint8_t> s, const UploadCommand& c, size_t a,
                               size_t z);
// The first of c's places after `after` that needs more than f; its end when none (read again
// from its start).
size_t upload_command_more(std::span<const uint8_t> s, const UploadCommand& c, size_t after,
                           const UploadFill& f);
