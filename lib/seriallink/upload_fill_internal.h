// Pieces the readings of an upload stream share (upload_fill.cpp, upload_window.cpp); not for
// callers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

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
    bool ends = false;  // HASH: a place of it ends inside a number's digits
    // HASH: its longest run of decimal digits, [digits_from, digits_to), as its reading found it.
    size_t digits_from = 0, digits_to = 0;
};

// Where a '#' command's numbers have been read to: the numbers begun before `read_to` and
// whether the last is in its digits.
enum class UploadDigits : uint8_t { NONE, DECIMAL, HEXADECIMAL };
struct UploadHashState {
    size_t read_to = 0;
    size_t begun = 0;
    UploadDigits digits = UploadDigits::NONE;
    bool bare = false;  // the last number is a '$' without a digit yet
};

// The command that starts at s[at] (an ESC or a '#').
UploadCommand upload_command_at(std::span<const uint8_t> s, size_t at);

// Walks a '#' command's numbers on to place n (never back).
void upload_hash_walk(std::span<const uint8_t> s, UploadHashState& state, size_t n);

// The most '#' command c needs at its places from `from` (its letters or later) to z, its numbers
// walked on from state (read no further than from).
UploadFill upload_hash_most(std::span<const uint8_t> s, const UploadCommand& c,
                            const UploadHashState& state, size_t from, size_t z);

// The most command c needs at its places from lo to hi: its first place there needs the most
// bytes (the letters' one byte aside); a '#' command's numbers walked on from state (read to its
// letters, or to a place no later than lo's).
[[gnu::always_inline]] inline UploadFill upload_command_most(std::span<const uint8_t> s,
                                                             const UploadCommand& c,
                                                             const UploadHashState& state,
                                                             size_t lo, size_t hi)
{
    const size_t a = std::max(lo, c.start + 1);
    const size_t z = std::min({hi, c.end - 1, s.size()});
    UploadFill f;
    if (a > z)
        return f;
    if (a < c.letters)
        f.bytes = 1;
    const size_t from = std::max(a, c.letters);
    if (from > z)
        return f;
    switch (c.kind) {
    case UploadKind::RECORD:
        if (from < c.data)
            f.bytes = std::max(f.bytes, c.data - from);
        if (z >= c.data)
            f.bytes = std::max(f.bytes, c.end - std::max(from, c.data));
        break;
    case UploadKind::PARAMS:
        f.bytes = std::max(f.bytes, c.end - from);
        if (c.lead_at >= from && c.lead_at <= z)
            f.lead = c.lead;
        break;
    case UploadKind::HASH:
        // All its numbers' places: as its reading found them.
        if (from == c.letters && z == std::min(c.end - 1, s.size())) {
            f.numbers = c.numbers;
            f.ends_number = c.ends;
            f.lead = c.numbers > 0 ? c.lead : UploadLead::NONE;
        } else {
            f = upload_fill_max(f, upload_hash_most(s, c, state, from, z));
        }
        break;
    }
    return f;
}
