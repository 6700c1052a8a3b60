// Reading a run of display commands for what a module waits for after a cut.
#include "seriallink/upload_fill.h"

#include <algorithm>

namespace {

constexpr uint8_t ESC = 0x1B;
// The most numbers a '#' command of the stream is taken to have (a bound for odd text).
constexpr size_t HASH_NUMBERS_MAX = 255;

enum class Kind {
    RECORD,  // a memory record or the touch-firmware block: head, then data
    PARAMS,  // an ESC command with binary parameters
    HASH,    // a '#' command: letters, then numbers
};

// One command of the stream: [start, end); a module that took the bytes up to a position
// inside it waits for the rest.
struct Command {
    Kind kind = Kind::PARAMS;
    size_t start = 0;
    size_t end = 0;
    size_t data = 0;     // RECORD: the first data byte; HASH: the first byte after the letters
    size_t numbers = 0;  // HASH: how many
    size_t next = 0;     // where reading goes on (a command not known may end before end)
};

uint8_t upper(uint8_t b)
{
    return b >= 'a' && b <= 'z' ? uint8_t(b & ~0x20) : b;
}

bool digit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

// The width of a memory area's address and length fields; 0 for a letter that is none.
int area_width(uint8_t letter)
{
    switch (upper(letter)) {
    case 'E':
    case 'O': return 2;
    case 'D':
    case 'X': return 3;
    default: return 0;
    }
}

// The binary parameters of the ESC commands of the suite's upload files, after the group
// letter (and the sub letter where the group has subs); -1 for a command not known.
int esc_params(uint8_t group, uint8_t sub, bool& has_sub)
{
    has_sub = true;
    switch (upper(group)) {
    case 'B':
        switch (upper(sub)) {
        case 'A': return 2;                  // bar, value
        case 'R': return 8;                  // bar, x1, y1, x2, y2, start, end, step
        default: has_sub = false; return 2;  // bar, value: the bar's number in the place of a sub
        }
    case 'R':
        switch (upper(sub)) {
        case 'O': return 5;
        case 'I': return 4;
        default: return -1;
        }
    case 'Q': return upper(sub) == 'C' ? 1 : -1;
    case 'Z': return upper(sub) == 'T' ? 0 : -1;  // a text follows as plain characters
    case 'O': has_sub = false; return 2;
    case 'X':
    case '+':
    case '!': has_sub = false; return 1;
    case '?': has_sub = false; return 0;
    default: return -1;
    }
}

// A memory record (or the touch-firmware block) whose letter stands at `at`, the command
// starting at start.
Command memory_command(std::span<const uint8_t> s, size_t start, size_t at)
{
    Command c{.kind = Kind::RECORD, .start = start};
    const uint8_t letter = at < s.size() ? s[at] : 0;
    if (s[start] == '#' && upper(letter) == 'C' && at + 1 < s.size() && upper(s[at + 1]) == 'F') {
        c.data = at + 2;
        c.end = c.data + UPLOAD_TOUCH_FIRMWARE_BYTES;
    } else if (const int w = area_width(letter); w > 0) {
        c.data = at + 1 + 2 * size_t(w) + 1;
        size_t length = 0;
        const size_t field = at + 1 + size_t(w);
        for (int i = 0; i < w && field + size_t(i) < s.size(); ++i)
            length |= size_t(s[field + size_t(i)]) << (8 * i);
        const size_t mode = c.data - 1;
        c.end = c.data + (mode < s.size() && upper(s[mode]) == 'W' ? length : 0);
    } else {
        c.kind = Kind::PARAMS;  // no area: the command ends at its letter
        c.data = c.end = at + 1;
    }
    c.end = std::min(c.end, s.size());
    c.data = std::min(c.data, c.end);
    c.next = c.end;
    return c;
}

Command esc_command(std::span<const uint8_t> s, size_t start)
{
    const size_t at = start + 1;
    if (at < s.size() && s[at] == '&')
        return memory_command(s, start, at + 1);
    Command c{.kind = Kind::PARAMS, .start = start};
    bool has_sub = false;
    const uint8_t group = at < s.size() ? s[at] : 0;
    const uint8_t sub = at + 1 < s.size() ? s[at + 1] : 0;
    const int params = esc_params(group, sub, has_sub);
    if (params < 0) {
        // Not known: it may wait for some bytes; reading goes on after its letter.
        c.end = at + 1 + UPLOAD_UNKNOWN_PARAMS;
        c.next = at + 1;
    } else {
        c.end = c.next = at + 1 + (has_sub ? 1 : 0) + size_t(params);
    }
    // Parameters past the stream's end are still waited for.
    c.next = std::min(c.next, s.size());
    c.data = c.end;
    return c;
}

// The newest series' file write: "#FWD", the byte count in decimal and ',', then that many
// bytes of the file (a record whose head is text). False when start holds none.
bool file_write_command(std::span<const uint8_t> s, size_t start, Command& c)
{
    constexpr char WORD[] = "FWD";
    size_t p = start + 1;
    for (const char* w = WORD; *w; ++w, ++p)
        if (p >= s.size() || upper(s[p]) != uint8_t(*w))
            return false;
    const size_t digits = p;
    size_t length = 0;
    for (; p < s.size() && digit(s[p]); ++p)
        length = std::min(length * 10 + size_t(s[p] - '0'), s.size());  // past the end: the rest
    if (p == digits || p >= s.size() || s[p] != ',')
        return false;
    c = Command{.kind = Kind::RECORD, .start = start, .data = p + 1};
    c.end = std::min(c.data + length, s.size());
    c.next = c.end;
    return true;
}

// '#', two letters, then numbers separated by ',' up to ';' when a number follows.
Command hash_command(std::span<const uint8_t> s, size_t start)
{
    Command c{.kind = Kind::HASH, .start = start};
    if (start + 1 < s.size() && s[start + 1] == '&')
        return memory_command(s, start, start + 2);
    if (file_write_command(s, start, c))
        return c;
    c.data = std::min(start + 3, s.size());
    size_t p = c.data;
    while (p < s.size() && s[p] == ' ')
        ++p;
    c.end = c.data;
    if (p < s.size() && (digit(s[p]) || s[p] == '$' || s[p] == '-')) {
        c.numbers = 1;
        for (; p < s.size(); ++p) {
            const uint8_t b = s[p];
            if (b == ';') {
                ++p;
                break;
            }
            if (b == '\r' || b == '\n' || b == ESC || b == '#')
                break;
            if (b == ',')
                ++c.numbers;
        }
        c.end = p;
        c.numbers = std::min(c.numbers, HASH_NUMBERS_MAX);
    }
    c.next = c.end;
    return c;
}

// Calls visit for each command of s that ends after lo and starts before hi.
template <class Visit>
void each_command(std::span<const uint8_t> s, size_t lo, size_t hi, Visit visit)
{
    for (size_t at = 0; at < s.size() && at < hi;) {
        const uint8_t b = s[at];
        if (b == '#' && at + 1 < s.size() && s[at + 1] == '#') {
            // A '#' as it stands: the module waits for its second '#' only.
            const Command c{.kind = Kind::PARAMS, .start = at, .end = at + 2, .data = at + 2};
            if (c.end > lo)
                visit(c);
            at += 2;
            continue;
        }
        if (b != ESC && b != '#') {
            ++at;
            continue;
        }
        const Command c = b == ESC ? esc_command(s, at) : hash_command(s, at);
        if (c.end > lo)
            visit(c);
        at = std::max(c.next, at + 1);
    }
}

// What completes c for a module that took the bytes of s up to any position from a to b, both
// inside c (after its first byte, before its end).
UploadFill fill_inside(std::span<const uint8_t> s, const Command& c, size_t a, size_t b)
{
    UploadFill f;
    if (a < c.data)
        f.bytes = c.data - a;  // a record's head: the fill's mode letter ends it
    switch (c.kind) {
    case Kind::RECORD:
    case Kind::PARAMS:
        if (b >= c.data)
            f.bytes = std::max(f.bytes, c.end - std::max(a, c.data));
        break;
    case Kind::HASH: {
        // The numbers not yet ended by their ',' or ';' at the earliest position.
        size_t ended = 0;
        for (size_t p = c.data; p < a && p < c.end; ++p)
            ended += s[p] == ',' || s[p] == ';';
        f.numbers = c.numbers - std::min(ended, c.numbers);
        break;
    }
    }
    return f;
}

}  // namespace

UploadFill upload_fill_max(const UploadFill& a, const UploadFill& b)
{
    return {std::max(a.bytes, b.bytes), std::max(a.numbers, b.numbers)};
}

UploadFill upload_fill_for(std::span<const uint8_t> stream, size_t lo, size_t hi)
{
    lo = std::min(lo, stream.size());
    hi = std::min(hi, stream.size());
    UploadFill fill;
    if (lo > hi)
        return fill;
    each_command(stream, lo, hi, [&](const Command& c) {
        const size_t a = std::max(lo, c.start + 1), b = std::min(hi, c.end - 1);
        if (c.end > c.start + 1 && a <= b)
            fill = upload_fill_max(fill, fill_inside(stream, c, a, b));
    });
    return fill;
}

size_t upload_command_end(std::span<const uint8_t> stream, size_t n)
{
    size_t at = std::min(n, stream.size());
    while (at < stream.size()) {
        size_t end = at;
        each_command(stream, at, at + 1, [&](const Command& c) {
            if (c.start < at && at < c.end && !fill_inside(stream, c, at, at).empty())
                end = std::max(end, c.end);
        });
        if (end == at)
            break;
        at = std::min(end, stream.size());  // the end may lie inside a command begun before it
    }
    return at;
}

UploadFill upload_fill_most(std::span<const uint8_t> stream)
{
    return upload_fill_for(stream, 0, stream.size());
}

std::vector<uint8_t> upload_fill_bytes(const UploadFill& fill)
{
    std::vector<uint8_t> out(fill.bytes, UPLOAD_FILL_BYTE);
    for (size_t i = 0; i < fill.numbers; ++i)
        out.insert(out.end(), std::begin(UPLOAD_FILL_NUMBER), std::end(UPLOAD_FILL_NUMBER));
    return out;
}
