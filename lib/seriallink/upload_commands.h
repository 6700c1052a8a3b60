// Reading a stream's commands where they start, and a number's digits, inline for the loops of
// the readings (upload_fill.cpp, upload_window.cpp). Not for callers.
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
inline UploadCommand upload_memory_command(std::span<const uint8_t> s, size_t start, size_t at)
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
inline UploadCommand upload_esc_command(std::span<const uint8_t> s, size_t start)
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

// The end of the decimal digits from `from` on (before `stop`), 64 and eight bytes at a time
// as long as all of them are digits (each byte 0x30 to 0x39: its high half 3, its low half no
// more than 9).
inline size_t upload_digits_from(std::span<const uint8_t> s, size_t from, size_t stop)
{
    constexpr uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, LOW = 0x0F0F0F0F0F0F0F0F;
    constexpr uint64_t THREES = 0x3030303030303030, SIXES = 0x0606060606060606;
    // Not 0 where a byte of w is no digit.
    const auto others = [](uint64_t w) {
        return ((w & HIGH) ^ THREES) | (((w & LOW) + SIXES) & HIGH);
    };
    const uint8_t* const bytes = s.data();
    size_t q = from;
    // Sixteen bytes a vector: a byte less '0' above 9 is no digit.
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    for (; q + 64 <= stop; q += 64) {
        Bytes16 v[4];
        std::memcpy(v, bytes + q, sizeof v);
        const Bytes16 no =
            ((v[0] - '0') > 9) | ((v[1] - '0') > 9) | ((v[2] - '0') > 9) | ((v[3] - '0') > 9);
        uint64_t halves[2];
        std::memcpy(halves, &no, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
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

// What each byte is to a '#' command's numbers: a decimal digit, a hexadecimal letter, '$', ',',
// a byte that ends the command before it (a line's end, ESC, '#') or ';', which ends it after it.
constexpr uint8_t UPLOAD_HASH_DIGIT = 1, UPLOAD_HASH_LETTER = 2, UPLOAD_HASH_DOLLAR = 4,
                  UPLOAD_HASH_COMMA = 8, UPLOAD_HASH_END = 16, UPLOAD_HASH_LAST = 32;
inline constexpr std::array<uint8_t, 256> UPLOAD_HASH_BYTE = [] {
    std::array<uint8_t, 256> kind{};
    for (int b = '0'; b <= '9'; ++b)
        kind[size_t(b)] = UPLOAD_HASH_DIGIT;
    for (int b = 'A'; b <= 'F'; ++b)
        kind[size_t(b)] = kind[size_t(b + 'a' - 'A')] = UPLOAD_HASH_LETTER;
    kind['$'] = UPLOAD_HASH_DOLLAR;
    kind[','] = UPLOAD_HASH_COMMA;
    for (const uint8_t b : {uint8_t('\r'), uint8_t('\n'), UPLOAD_ESC, uint8_t('#')})
        kind[b] = UPLOAD_HASH_END;
    kind[';'] = UPLOAD_HASH_LAST;
    return kind;
}();

// Reads the numbers of '#' command c that begin at q up to its end (after its ';', or at the byte
// that ends it before): how many it has (one more than its commas), and whether a place inside it
// ends inside a number's digits (a place after a decimal digit, or after a hexadecimal letter of
// a '$' number, with a byte of the command after it). A number's further digits (from the third)
// are passed over many at a time.
inline void upload_hash_numbers(std::span<const uint8_t> s, size_t q, UploadCommand& c)
{
    const uint8_t* const bytes = s.data();
    const size_t size = s.size();
    size_t n = 1;
    bool hex = false, after = false, ends = false;  // after: the place after the last byte
    for (; q < size; ++q) {
        const uint8_t k = UPLOAD_HASH_BYTE[bytes[q]];
        if (k & (UPLOAD_HASH_END | UPLOAD_HASH_LAST)) {
            if (k & UPLOAD_HASH_LAST) {
                ends = ends || after;
                ++q;
            }
            break;
        }
        ends = ends || after;
        n += k & UPLOAD_HASH_COMMA ? 1 : 0;
        after = (k & UPLOAD_HASH_DIGIT) || (hex && (k & UPLOAD_HASH_LETTER));
        hex = (k & UPLOAD_HASH_DOLLAR) || (hex && after);
        if ((k & UPLOAD_HASH_DIGIT) && q + 2 < size && upload_digit(bytes[q + 1]) &&
            upload_digit(bytes[q + 2])) {
            ends = true;
            const size_t to = upload_digits_from(s, q + 2, size);
            if (to - q > c.digits_to - c.digits_from) {
                c.digits_from = q;
                c.digits_to = to;
            }
            q = to - 1;
        }
    }
    c.end = q;
    c.numbers = std::min(n, UPLOAD_HASH_NUMBERS_MAX);
    c.ends = ends;
}

// The newest series' file write: "#FWD", the byte count in decimal and ',', then that many
// bytes of the file (a record whose head is text). False when start holds none.
bool upload_file_write_command(std::span<const uint8_t> s, size_t start, UploadCommand& out);

// '#', its letters (one for a group without subs, else two), then numbers separated by ',' up
// to ';' when a number follows (after spaces).
inline UploadCommand upload_hash_command(std::span<const uint8_t> s, size_t start)
{
    const size_t size = s.size();
    const uint8_t group = start + 1 < size ? s[start + 1] : 0;
    if (start + 1 < size && group == '&')
        return upload_memory_command(s, start, start + 2);
    UploadCommand c;
    if (upload_upper(group) == 'F' && upload_file_write_command(s, start, c))
        return c;
    const uint8_t sub = start + 2 < size ? s[start + 2] : 0;
    bool has_sub = true;
    if (upload_esc_params(group, sub, has_sub) < 0)
        has_sub = true;
    const size_t letters = std::min(start + 2 + (has_sub ? 1 : 0), size);
    c = UploadCommand{.kind = UploadKind::HASH,
                      .start = start,
                      .end = letters,
                      .data = letters,
                      .letters = letters};
    size_t q = letters;
    while (q < size && s[q] == ' ')
        ++q;
    if (q < size && (upload_digit(s[q]) || s[q] == '$' || s[q] == '-')) {
        c.lead = upload_lead_of(group);
        upload_hash_numbers(s, q, c);
    }
    c.next = c.end;
    return c;
}

// The command that starts at s[at], an ESC or a '#' (upload_command_at).
inline UploadCommand upload_command_read(std::span<const uint8_t> s, size_t at)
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
    return upload_hash_command(s, at);
}
