// Reading a stream's commands where they start, inline: the window's table reads them command
// after command in its loop, and the reader (upload_fill.cpp) one at a time. Not for callers.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>

#include "upload_fill_internal.h"

// The most numbers a '#' command of the stream is taken to have (a bound for odd text).
constexpr size_t UPLOAD_HASH_NUMBERS_MAX = 255;

// Each byte with its lower-case letter made upper-case (read from a table: the commands' letters
// are looked at command after command).
inline constexpr std::array<uint8_t, 256> UPLOAD_UPPER = [] {
    std::array<uint8_t, 256> upper{};
    for (int b = 0; b < 256; ++b)
        upper[size_t(b)] = uint8_t(b >= 'a' && b <= 'z' ? b & ~0x20 : b);
    return upper;
}();

inline uint8_t upload_upper(uint8_t b)
{
    return UPLOAD_UPPER[b];
}

inline bool upload_digit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

inline bool upload_hex_digit(uint8_t b)
{
    return upload_digit(b) || (upload_upper(b) >= 'A' && upload_upper(b) <= 'F');
}

// The width of a memory area's address and length fields; 0 for a letter that is none.
inline int upload_area_width(uint8_t letter)
{
    switch (upload_upper(letter)) {
    case 'E':
    case 'O': return 2;
    case 'D':
    case 'X': return 3;
    default: return 0;
    }
}

// The binary parameters of the ESC commands of the suite's upload files, after the group
// letter (and the sub letter where the group has subs); -1 for a command not known.
inline int upload_esc_params(uint8_t group, uint8_t sub, bool& has_sub)
{
    has_sub = true;
    switch (upload_upper(group)) {
    case 'B':
        switch (upload_upper(sub)) {
        case 'A': return 2;                  // bar, value
        case 'R': return 8;                  // bar, x1, y1, x2, y2, start, end, step
        default: has_sub = false; return 2;  // bar, value: the bar's number in the place of a sub
        }
    case 'R':
        switch (upload_upper(sub)) {
        case 'O': return 5;
        case 'I': return 4;
        default: return -1;
        }
    case 'Q': return upload_upper(sub) == 'C' ? 1 : -1;
    case 'Z': return upload_upper(sub) == 'T' ? 0 : -1;  // a text follows as plain characters
    case 'O': has_sub = false; return 2;
    case 'X':
    case '+':
    case '!': has_sub = false; return 1;
    case '?': has_sub = false; return 0;
    default: return -1;
    }
}

// What the first parameter of a group is to the module, when its 0xFF or 0 would do harm.
inline UploadLead upload_lead_of(uint8_t group)
{
    switch (upload_upper(group)) {
    case 'X': return UploadLead::WAIT;
    case '+': return UploadLead::RATE;
    default: return UploadLead::NONE;
    }
}

// A memory record (or the touch-firmware block) whose letter stands at `at`, the command
// starting at start.
[[gnu::always_inline]] inline UploadCommand upload_memory_command(std::span<const uint8_t> s,
                                                                  size_t start, size_t at)
{
    UploadCommand c{.kind = UploadKind::RECORD, .start = start, .letters = at + 1};
    const uint8_t letter = at < s.size() ? s[at] : 0;
    if (s[start] == '#' && upload_upper(letter) == 'C' && at + 1 < s.size() &&
        upload_upper(s[at + 1]) == 'F') {
        c.letters = at + 2;
        c.data = at + 2;
        c.end = c.data + UPLOAD_TOUCH_FIRMWARE_BYTES;
    } else if (const int w = upload_area_width(letter); w > 0) {
        c.data = at + 1 + 2 * size_t(w) + 1;
        size_t length = 0;
        const size_t field = at + 1 + size_t(w);
        if (c.data <= s.size()) {
            // The head whole (as the uploads hold it): its length field, low byte first.
            length = size_t(s[field]) | size_t(s[field + 1]) << 8;
            if (w == 3)
                length |= size_t(s[field + 2]) << 16;
        } else {
            for (int i = 0; i < w && field + size_t(i) < s.size(); ++i)
                length |= size_t(s[field + size_t(i)]) << (8 * i);
        }
        const size_t mode = c.data - 1;
        c.end = c.data + (mode < s.size() && upload_upper(s[mode]) == 'W' ? length : 0);
    } else {
        c.kind = UploadKind::PARAMS;  // no area: the command ends at its letter
        c.data = c.end = at + 1;
    }
    c.end = std::min(c.end, s.size());
    c.data = std::min(c.data, c.end);
    c.letters = std::min(c.letters, c.end);
    c.next = c.end;
    return c;
}

// The ESC command that starts at s[start].
[[gnu::always_inline]] inline UploadCommand upload_esc_command(std::span<const uint8_t> s,
                                                               size_t start)
{
    const size_t at = start + 1;
    if (at < s.size() && s[at] == '&')
        return upload_memory_command(s, start, at + 1);
    UploadCommand c{.kind = UploadKind::PARAMS, .start = start};
    bool has_sub = false;
    const uint8_t group = at < s.size() ? s[at] : 0;
    const uint8_t sub = at + 1 < s.size() ? s[at + 1] : 0;
    const int params = upload_esc_params(group, sub, has_sub);
    if (params < 0) {
        // Not known: it may wait for some bytes; reading goes on after its letter.
        c.letters = at + 1;
        c.end = at + 1 + UPLOAD_UNKNOWN_PARAMS;
        c.next = at + 1;
    } else {
        c.letters = at + 1 + (has_sub ? 1 : 0);
        c.end = c.next = c.letters + size_t(params);
        c.lead = params > 0 ? upload_lead_of(group) : UploadLead::NONE;
        c.lead_at = c.letters;
    }
    // Parameters past the stream's end are still waited for.
    c.next = std::min(c.next, s.size());
    c.data = c.end;
    return c;
}

// ---- '#' commands

// The end of the decimal digits from `from` on (before `stop`), sixteen and eight bytes at a
// time as long as all of them are digits (each byte 0x30 to 0x39: its high half 3, its low half
// no more than 9).
[[gnu::noinline]] inline size_t upload_digits_from(std::span<const uint8_t> s, size_t from,
                                                   size_t stop)
{
    constexpr uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, LOW = 0x0F0F0F0F0F0F0F0F;
    constexpr uint64_t THREES = 0x3030303030303030, SIXES = 0x0606060606060606;
    // Not 0 where a byte of w is no digit.
    const auto others = [](uint64_t w) {
        return ((w & HIGH) ^ THREES) | (((w & LOW) + SIXES) & HIGH);
    };
    const uint8_t* const bytes = s.data();
    size_t q = from;
    for (uint64_t w, v; q + 16 <= stop; q += 16) {
        std::memcpy(&w, bytes + q, 8);
        std::memcpy(&v, bytes + q + 8, 8);
        if ((others(w) | others(v)) != 0)
            break;
    }
    for (uint64_t w; q + 8 <= stop; q += 8) {
        std::memcpy(&w, bytes + q, 8);
        if (others(w) != 0)
            break;
    }
    while (q < stop && upload_digit(bytes[q]))
        ++q;
    return q;
}

// What each byte does to a '#' command's numbers, where a '$' number goes on (the second 256
// steps) or not (the first): whether the place after it ends inside a number's digits (a decimal
// digit always does, a hexadecimal letter where a '$' number goes on), whether it is a decimal
// digit, a byte that ends the command before it (a line's end, ESC, '#') or ';', which ends it
// after it, where the next byte's step stands (UPLOAD_HASH_HEX: a '$' number goes on), and
// whether it is ','.
constexpr uint16_t UPLOAD_HASH_AFTER = 1, UPLOAD_HASH_DIGIT = 2, UPLOAD_HASH_END = 4,
                   UPLOAD_HASH_LAST = 8, UPLOAD_HASH_HEX = 256, UPLOAD_HASH_COMMA = 0x8000;
inline constexpr std::array<uint16_t, 512> UPLOAD_HASH_STEP = [] {
    std::array<uint16_t, 512> step{};
    for (int hex = 0; hex < 2; ++hex) {
        for (int b = 0; b < 256; ++b) {
            const bool decimal = b >= '0' && b <= '9';
            const bool letter = (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
            uint16_t& k = step[size_t(hex * 256 + b)];
            if (decimal)
                k = UPLOAD_HASH_DIGIT | UPLOAD_HASH_AFTER | (hex ? UPLOAD_HASH_HEX : 0);
            else if (letter && hex)
                k = UPLOAD_HASH_AFTER | UPLOAD_HASH_HEX;
            else if (b == '$')
                k = UPLOAD_HASH_HEX;
            else if (b == ',')
                k = UPLOAD_HASH_COMMA;
            else if (b == '\r' || b == '\n' || b == UPLOAD_ESC || b == '#')
                k = UPLOAD_HASH_END;
            else if (b == ';')
                k = UPLOAD_HASH_LAST;
        }
    }
    return step;
}();

// Reading a '#' command's numbers byte after byte: how many it has (one more than its commas),
// whether a place inside it ends inside a number's digits (a place after a byte that does, once
// a byte follows it within the command), and whether a byte ended the command.
struct UploadHashNumbers {
    size_t numbers = 1;
    bool ends = false;
    bool ended = false;
    uint16_t state = 0;  // what the last byte taken does (UPLOAD_HASH_STEP)

    uint16_t step(uint8_t b) const { return UPLOAD_HASH_STEP[(state & UPLOAD_HASH_HEX) + b]; }
    // A byte whose step is k, which neither ends the command nor is its last.
    void take(uint16_t k)
    {
        ends = ends || (state & UPLOAD_HASH_AFTER);
        numbers += k & UPLOAD_HASH_COMMA ? 1 : 0;
        state = k;
    }
    // The byte that ends it: ';' is its last byte, the others come after it.
    void take_last(uint16_t k)
    {
        ends = ends || ((k & UPLOAD_HASH_LAST) && (state & UPLOAD_HASH_AFTER));
        ended = true;
    }

    // Takes the bytes from q on, up to limit or the command's end; where it got to (after the
    // command's last byte where it ended). With skip, a number's further digits (which change
    // nothing) are passed over eight at a time where there are many: for a stretch with no bound
    // but the stream's.
    template <bool skip> size_t scan(std::span<const uint8_t> s, size_t q, size_t limit)
    {
        const uint8_t* const bytes = s.data();
        size_t n = numbers;
        unsigned after = ends ? UPLOAD_HASH_AFTER : 0;  // the steps taken, or'ed
        unsigned st = state;
        while (q < limit) {
            const unsigned k = UPLOAD_HASH_STEP[(st & UPLOAD_HASH_HEX) + bytes[q]];
            if (k & (UPLOAD_HASH_END | UPLOAD_HASH_LAST)) {
                if (k & UPLOAD_HASH_LAST) {
                    after |= st;
                    ++q;
                }
                ended = true;
                break;
            }
            after |= st;
            n += k / UPLOAD_HASH_COMMA;
            st = k;
            ++q;
            if (skip && (k & UPLOAD_HASH_DIGIT) && q < limit && upload_digit(bytes[q])) {
                after |= UPLOAD_HASH_AFTER;
                q = upload_digits_from(s, q + 1, limit);
            }
        }
        numbers = n;
        ends = (after & UPLOAD_HASH_AFTER) != 0;
        state = uint16_t(st);
        return q;
    }
};

// The newest series' file write: "#FWD", the byte count in decimal and ',', then that many
// bytes of the file (a record whose head is text). False when start holds none.
bool upload_file_write_command(std::span<const uint8_t> s, size_t start, UploadCommand& out);

// The rest of a '#' command c (its lead known) found long at q, h having read the bytes before:
// what its places need, kept as marks in read from its letters on (the bytes before q walked
// again once); c gets its end and numbers.
void upload_hash_long(std::span<const uint8_t> s, UploadCommand& c, size_t q, UploadHashNumbers& h,
                      UploadHashRead& read);

// Where a '#' command (neither a record nor a file write) that starts at start has read its
// letters (one for a group without subs, else two), and where its numbers begin after spaces;
// `numbers` false where none follows (the command ends at its letters).
struct UploadHashHead {
    size_t letters = 0;
    size_t first = 0;
    bool numbers = false;
};
[[gnu::always_inline]] inline UploadHashHead upload_hash_head(std::span<const uint8_t> s,
                                                              size_t start)
{
    const size_t size = s.size();
    const uint8_t group = start + 1 < size ? s[start + 1] : 0;
    const uint8_t sub = start + 2 < size ? s[start + 2] : 0;
    bool has_sub = true;
    if (upload_esc_params(group, sub, has_sub) < 0)
        has_sub = true;
    UploadHashHead h{.letters = std::min(start + 2 + (has_sub ? 1 : 0), size)};
    size_t q = h.letters;
    while (q < size && s[q] == ' ')
        ++q;
    h.first = q;
    h.numbers = q < size && (upload_digit(s[q]) || s[q] == '$' || s[q] == '-');
    return h;
}

// '#', its letters, then numbers separated by ',' up to ';' when a number follows. With read,
// also what its places need, in the same pass (a long command's first UPLOAD_HASH_SHORT bytes
// walked again once it is found long).
[[gnu::always_inline]] inline UploadCommand upload_hash_command(std::span<const uint8_t> s,
                                                                size_t start, UploadHashRead* read)
{
    const size_t size = s.size();
    const uint8_t group = start + 1 < size ? s[start + 1] : 0;
    if (start + 1 < size && group == '&')
        return upload_memory_command(s, start, start + 2);
    UploadCommand c;
    if (upload_upper(group) == 'F' && upload_file_write_command(s, start, c))
        return c;
    const UploadHashHead head = upload_hash_head(s, start);
    c = UploadCommand{.kind = UploadKind::HASH,
                      .start = start,
                      .end = head.letters,
                      .data = head.letters,
                      .letters = head.letters};
    if (head.numbers) {
        UploadHashNumbers h;
        c.lead = upload_lead_of(group);
        // Up to where a command is found long, at once.
        const size_t q =
            read ? h.scan<false>(s, head.first, std::min(size, c.letters + UPLOAD_HASH_SHORT))
                 : h.scan<true>(s, head.first, size);
        if (!h.ended && q < size) {
            upload_hash_long(s, c, q, h, *read);
        } else {
            c.end = q;
            c.numbers = std::min(h.numbers, UPLOAD_HASH_NUMBERS_MAX);
        }
        if (read)
            read->ends = h.ends;
    }
    c.next = c.end;
    return c;
}

// The command that starts at s[at], an ESC or a '#' (upload_command_at).
[[gnu::always_inline]] inline UploadCommand upload_command_read(std::span<const uint8_t> s,
                                                                size_t at, UploadHashRead* read)
{
    if (s[at] == UPLOAD_ESC)
        return upload_esc_command(s, at);
    if (at + 1 < s.size() && s[at + 1] == '#') {
        // A '#' as it stands: the module waits for its second '#' only.
        return UploadCommand{.kind = UploadKind::PARAMS,
                             .start = at,
                             .end = at + 2,
                             .data = at + 2,
                             .next = at + 2,
                             .letters = at + 2};
    }
    // (Every command's letters end after its start: its introducer is read.)
    return upload_hash_command(s, at, read);
}
