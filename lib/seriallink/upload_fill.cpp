// Reading a run of display commands for what a module waits for after a cut.
#include "seriallink/upload_fill.h"

#include <algorithm>
#include <string>

#include "seriallink/baud_rates.h"

namespace {

constexpr uint8_t ESC = 0x1B;
// The most numbers a '#' command of the stream is taken to have (a bound for odd text).
constexpr size_t HASH_NUMBERS_MAX = 255;
// The rates a module's baud command names: its index covers the first eight.
constexpr int RATE_INDEXES = 8;

enum Kind : uint8_t {
    RECORD,  // a memory record or the touch-firmware block: letters, head, then data
    PARAMS,  // an ESC command with binary parameters (or none)
    HASH,    // a '#' command: letters, then numbers
};

// Where a '#' command's numbers have been read to, for a reader that asks place after place.
enum Digits : uint8_t { NO_NUMBER, DECIMAL, HEXADECIMAL };

// One command of the stream: [start, end); a module that took the bytes up to a place inside it
// waits for the rest. `data` is a record's first data byte (PARAMS: its end; HASH: the first
// byte after the letters); `next` is where reading goes on (a command not known may end before
// its end); its first parameter (at lead_at) or first number may be one that needs `lead`.
struct Command {
    Kind kind = PARAMS;
    size_t start = 0;
    size_t end = 0;
    size_t data = 0;
    size_t numbers = 0;  // HASH: how many
    size_t next = 0;
    UploadLead lead = UploadLead::NONE;
    size_t lead_at = 0;
};

// A command and where its letters end: the module has read the introducer's letters (and a
// record's area letter) there; a cut before that is ended by one byte.
struct Parsed {
    Command c;
    size_t letters = 0;
};

uint8_t upper(uint8_t b)
{
    return b >= 'a' && b <= 'z' ? uint8_t(b & ~0x20) : b;
}

bool digit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

bool hex_digit(uint8_t b)
{
    return digit(b) || (upper(b) >= 'A' && upper(b) <= 'F');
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

// What the first parameter of a group is to the module, when its 0xFF or 0 would do harm.
UploadLead lead_of(uint8_t group)
{
    switch (upper(group)) {
    case 'X': return UploadLead::WAIT;
    case '+': return UploadLead::RATE;
    default: return UploadLead::NONE;
    }
}

// A memory record (or the touch-firmware block) whose letter stands at `at`, the command
// starting at start.
Parsed memory_command(std::span<const uint8_t> s, size_t start, size_t at)
{
    Parsed p{.c = {.kind = RECORD, .start = start}, .letters = at + 1};
    Command& c = p.c;
    const uint8_t letter = at < s.size() ? s[at] : 0;
    if (s[start] == '#' && upper(letter) == 'C' && at + 1 < s.size() && upper(s[at + 1]) == 'F') {
        p.letters = at + 2;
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
        c.kind = PARAMS;  // no area: the command ends at its letter
        c.data = c.end = at + 1;
    }
    c.end = std::min(c.end, s.size());
    c.data = std::min(c.data, c.end);
    p.letters = std::min(p.letters, c.end);
    c.next = c.end;
    return p;
}

Parsed esc_command(std::span<const uint8_t> s, size_t start)
{
    const size_t at = start + 1;
    if (at < s.size() && s[at] == '&')
        return memory_command(s, start, at + 1);
    Parsed p{.c = {.kind = PARAMS, .start = start}};
    Command& c = p.c;
    bool has_sub = false;
    const uint8_t group = at < s.size() ? s[at] : 0;
    const uint8_t sub = at + 1 < s.size() ? s[at + 1] : 0;
    const int params = esc_params(group, sub, has_sub);
    if (params < 0) {
        // Not known: it may wait for some bytes; reading goes on after its letter.
        p.letters = at + 1;
        c.end = at + 1 + UPLOAD_UNKNOWN_PARAMS;
        c.next = at + 1;
    } else {
        p.letters = at + 1 + (has_sub ? 1 : 0);
        c.end = c.next = p.letters + size_t(params);
        c.lead = params > 0 ? lead_of(group) : UploadLead::NONE;
        c.lead_at = p.letters;
    }
    // Parameters past the stream's end are still waited for.
    c.next = std::min(c.next, s.size());
    c.data = c.end;
    return p;
}

// The newest series' file write: "#FWD", the byte count in decimal and ',', then that many
// bytes of the file (a record whose head is text). False when start holds none.
bool file_write_command(std::span<const uint8_t> s, size_t start, Parsed& out)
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
    // Its head is text: a cut in it is completed with as many bytes as it has left.
    out = Parsed{.c = {.kind = RECORD, .start = start, .data = p + 1}, .letters = start + 1};
    out.c.end = std::min(out.c.data + length, s.size());
    out.c.next = out.c.end;
    return true;
}

// '#', its letters (one for a group without subs, else two), then numbers separated by ','
// up to ';' when a number follows.
Parsed hash_command(std::span<const uint8_t> s, size_t start)
{
    if (start + 1 < s.size() && s[start + 1] == '&')
        return memory_command(s, start, start + 2);
    Parsed p;
    if (file_write_command(s, start, p))
        return p;
    Command& c = p.c;
    c = Command{.kind = HASH, .start = start};
    const uint8_t group = start + 1 < s.size() ? s[start + 1] : 0;
    const uint8_t sub = start + 2 < s.size() ? s[start + 2] : 0;
    bool has_sub = true;
    if (esc_params(group, sub, has_sub) < 0)
        has_sub = true;
    p.letters = std::min(start + 2 + (has_sub ? 1 : 0), s.size());
    c.data = p.letters;
    size_t q = c.data;
    while (q < s.size() && s[q] == ' ')
        ++q;
    c.end = c.data;
    if (q < s.size() && (digit(s[q]) || s[q] == '$' || s[q] == '-')) {
        c.numbers = 1;
        for (; q < s.size(); ++q) {
            const uint8_t b = s[q];
            if (b == ';') {
                ++q;
                break;
            }
            if (b == '\r' || b == '\n' || b == ESC || b == '#')
                break;
            if (b == ',')
                ++c.numbers;
        }
        c.end = q;
        c.numbers = std::min(c.numbers, HASH_NUMBERS_MAX);
        c.lead = lead_of(group);
    }
    c.next = c.end;
    return p;
}

Parsed command_at(std::span<const uint8_t> s, size_t at)
{
    if (s[at] == '#' && at + 1 < s.size() && s[at + 1] == '#') {
        // A '#' as it stands: the module waits for its second '#' only.
        return Parsed{
            .c = {.kind = PARAMS, .start = at, .end = at + 2, .data = at + 2, .next = at + 2},
            .letters = at + 2};
    }
    return s[at] == ESC ? esc_command(s, at) : hash_command(s, at);
}

// What a '#' command's numbers have come to by a place: the numbers begun and whether the last
// is in its digits, kept with the open command while the reader goes on.
struct HashState {
    size_t read_to = 0;
    size_t begun = 0;
    Digits digits = NO_NUMBER;
    bool bare = false;  // the last number is a '$' without a digit yet
};

// Walks a '#' command's numbers on to place n (never back).
void hash_walk(std::span<const uint8_t> s, HashState& state, size_t n)
{
    for (; state.read_to < n; ++state.read_to) {
        const uint8_t b = s[state.read_to];
        const bool goes_on = state.digits == DECIMAL       ? digit(b)
                             : state.digits == HEXADECIMAL ? hex_digit(b)
                                                           : false;
        if (goes_on) {
            state.bare = false;
            continue;
        }
        state.digits = NO_NUMBER;
        state.bare = false;
        if (digit(b) || b == '$') {
            ++state.begun;
            state.digits = b == '$' ? HEXADECIMAL : DECIMAL;
            state.bare = b == '$';
        }
    }
}

// Whether a '#' command walked to state ends inside a number's digits.
bool hash_ends_number(const HashState& state)
{
    return state.digits != NO_NUMBER && !state.bare;
}

// What a '#' command c still waits for where its numbers have come to state.
UploadFill hash_fill(const Command& c, const HashState& state)
{
    UploadFill f;
    // A '$' without digits takes the fill's number as its digits (the rate's index or a
    // wait of 0 read in hexadecimal are the same digits).
    const size_t begun = state.begun - (state.bare ? 1 : 0);
    f.numbers = c.numbers - std::min(begun, c.numbers);
    f.ends_number = hash_ends_number(state);
    if (begun == 0 && f.numbers > 0)
        f.lead = c.lead;
    return f;
}

// The point fill of c for a module that took exactly the first n bytes of s (c.start < n <
// c.end), with a '#' command's numbers walked on from state.
UploadFill fill_inside(std::span<const uint8_t> s, const Command& c, size_t letters, size_t n,
                       HashState& state)
{
    UploadFill f;
    if (n < letters) {
        f.bytes = 1;  // a letter no command has ends it
        return f;
    }
    switch (c.kind) {
    case RECORD: f.bytes = n < c.data ? c.data - n : c.end - n; break;
    case PARAMS:
        f.bytes = c.end - n;
        if (n == c.lead_at)
            f.lead = c.lead;
        break;
    case HASH:
        hash_walk(s, state, n);
        f = hash_fill(c, state);
        break;
    }
    return f;
}

// A command a place asked for may lie in, with where its letters end and its numbers stand.
struct Open {
    Command c;
    size_t letters;
    HashState hash;
};

// The most that command o needs at its places from lo to hi: its first place there needs
// the most bytes (the letters' one byte aside) and numbers; a number's end and a lead may
// be asked at any.
UploadFill open_most(std::span<const uint8_t> s, const Open& o, size_t lo, size_t hi)
{
    const Command& c = o.c;
    const size_t a = std::max(lo, c.start + 1);
    const size_t z = std::min({hi, c.end - 1, s.size()});
    UploadFill f;
    if (a > z)
        return f;
    if (a < o.letters)
        f.bytes = 1;
    const size_t from = std::max(a, o.letters);
    if (from > z)
        return f;
    switch (c.kind) {
    case RECORD:
        if (from < c.data)
            f.bytes = std::max(f.bytes, c.data - from);
        if (z >= c.data)
            f.bytes = std::max(f.bytes, c.end - std::max(from, c.data));
        break;
    case PARAMS:
        f.bytes = std::max(f.bytes, c.end - from);
        if (c.lead_at >= from && c.lead_at <= z)
            f.lead = c.lead;
        break;
    case HASH: {
        // The numbers begun only grow from place to place: the first place needs the most
        // numbers and is the one a lead may be asked at. A number's end may be asked at any:
        // the places are walked until one asks for it.
        HashState state = o.hash;
        hash_walk(s, state, from);
        f = upload_fill_max(f, hash_fill(c, state));
        for (size_t n = from + 1; n <= z && !f.ends_number; ++n) {
            hash_walk(s, state, n);
            f.ends_number = hash_ends_number(state);
        }
        break;
    }
    }
    return f;
}

// The commands of s one after the other, each once, from `scan` on (read_to opens the same):
// false at the stream's end.
bool next_command(std::span<const uint8_t> s, size_t& scan, Open& out)
{
    while (scan < s.size()) {
        const uint8_t b = s[scan];
        if (b != ESC && b != '#') {
            ++scan;
            continue;
        }
        const Parsed p = command_at(s, scan);
        scan = std::max(p.c.next, scan + 1);
        if (p.c.end > p.c.start + 1) {
            out = Open{.c = p.c,
                       .letters = std::max(p.letters, p.c.start + 1),
                       .hash = {.read_to = p.letters}};
            return true;
        }
    }
    return false;
}

}  // namespace

UploadFill upload_fill_max(const UploadFill& a, const UploadFill& b)
{
    return {.bytes = std::max(a.bytes, b.bytes),
            .numbers = std::max(a.numbers, b.numbers),
            .ends_number = a.ends_number || b.ends_number,
            .lead = std::max(a.lead, b.lead)};
}

// The reader's work on its open commands.
struct UploadReader::Reading {
    using Piece = UploadReader::Piece;

    explicit Reading(std::span<const uint8_t> s) : s_(s) {}

    // Opens every command that starts before n and drops those that end by n.
    // Opens every command that starts before n and drops those that end by n; with most, adds
    // what each command it passes or keeps needs at its places from lo to n (lo <= n).
    void read_to(size_t n, UploadFill* most = nullptr, size_t lo = 0)
    {
        while (scan_ < s_.size() && scan_ < n) {
            const uint8_t b = s_[scan_];
            if (b != ESC && b != '#') {
                ++scan_;
                continue;
            }
            const Parsed p = command_at(s_, scan_);
            if (p.c.end > p.c.start + 1) {
                const Open o{.c = p.c,
                             .letters = std::max(p.letters, p.c.start + 1),
                             .hash = {.read_to = p.letters}};
                if (most)
                    *most = upload_fill_max(*most, command_most(o, lo, n));
                // One that has ended by n is none of the asked place's.
                if (p.c.end > n)
                    open_.push_back(o);
            }
            scan_ = std::max(p.c.next, scan_ + 1);
        }
        std::erase_if(open_, [n](const Open& o) { return o.c.end <= n; });
    }

    UploadFill command_most(const Open& o, size_t lo, size_t hi) const
    {
        return open_most(s_, o, lo, hi);
    }
    UploadFill fill_at(size_t n)
    {
        read_to(n);
        UploadFill f;
        for (Open& o : open_)
            if (o.c.start < n && n < o.c.end)
                f = upload_fill_max(f, fill_inside(s_, o.c, o.letters, n, o.hash));
        return f;
    }

    // The places from n (at most the stream's size) on that need one fill, or one that counts
    // down: a run of plain text, a command's letters, a record's head and data, parameters, a
    // stretch of a '#' command's numbers; one place where commands overlap. (What it reads on
    // beyond n is the same for every place of the piece: any of them may be asked next.)
    Piece piece(size_t n)
    {
        read_to(n);
        const size_t size = s_.size();
        if (open_.empty()) {
            // Nothing is open: no place needs anything up to the next command's start (the
            // module has not taken its introducer there yet). What lies before it is no
            // command: the reading goes on from there.
            scan_ = std::max(scan_, n);
            while (scan_ < size && s_[scan_] != ESC && s_[scan_] != '#')
                ++scan_;
            return {.fill = {}, .end = scan_ + 1, .decays = false};
        }
        if (open_.size() > 1)
            return {.fill = fill_at(n), .end = n + 1, .decays = false};
        Open& o = open_.front();
        const Command& c = o.c;
        // A command that starts inside this one (in an unknown command's parameters) ends
        // the piece at its start.
        size_t stop = c.end;
        for (size_t q = std::max(scan_, n); q < std::min(stop, size); ++q)
            if (s_[q] == ESC || s_[q] == '#')
                stop = q + 1;
        if (n < o.letters)
            return {.fill = {.bytes = 1}, .end = std::min(stop, o.letters), .decays = false};
        switch (c.kind) {
        case RECORD: {
            const size_t to = n < c.data ? c.data : c.end;
            return {.fill = {.bytes = to - n}, .end = std::min(stop, to), .decays = true};
        }
        case PARAMS:
            if (n == c.lead_at && c.lead != UploadLead::NONE)
                return {.fill = fill_at(n), .end = n + 1, .decays = false};
            if (n < c.lead_at)
                stop = std::min(stop, c.lead_at);
            return {.fill = {.bytes = c.end - n}, .end = stop, .decays = true};
        case HASH: {
            hash_walk(s_, o.hash, n);
            const UploadFill f = hash_fill(c, o.hash);
            size_t end = n + 1;
            for (; end < stop; ++end) {
                HashState next = o.hash;
                hash_walk(s_, next, end);
                if (!(hash_fill(c, next) == f))
                    break;
                o.hash = next;
            }
            return {.fill = f, .end = end, .decays = false};
        }
        }
        return {.fill = fill_at(n), .end = n + 1, .decays = false};
    }

    // The most over [lo, hi]: command after command, each for its places there.
    UploadFill fill_over(size_t lo, size_t hi)
    {
        read_to(lo);
        UploadFill f;
        for (const Open& o : open_)
            f = upload_fill_max(f, command_most(o, lo, hi));
        read_to(hi, &f, lo);
        return f;
    }

    size_t command_end(size_t n)
    {
        size_t at = std::min(n, s_.size());
        for (;;) {
            if (at >= s_.size())
                return s_.size();
            if (fill_at(at).empty())
                return at;
            // The end of every command that still waits there (it may lie inside a command
            // begun before it: that one is asked next).
            size_t end = at;
            for (const Open& o : open_)
                if (o.c.start < at && at < o.c.end)
                    end = std::max(end, o.c.end);
            at = std::min(end, s_.size());
        }
    }

    std::span<const uint8_t> s_;
    size_t scan_ = 0;
    std::vector<Open> open_;
};

UploadReader::UploadReader(std::span<const uint8_t> stream)
    : s_(stream), r_(std::make_unique<Reading>(stream))
{
}
UploadReader::~UploadReader() = default;

UploadReader::Reading& UploadReader::from(size_t n)
{
    if (n < asked_)
        r_ = std::make_unique<Reading>(s_);
    asked_ = n;
    return *r_;
}

UploadFill UploadReader::fill_at(size_t n)
{
    return n > s_.size() ? UploadFill{} : from(n).fill_at(n);
}

UploadFill UploadReader::fill_over(size_t lo, size_t hi)
{
    lo = std::min(lo, s_.size());
    hi = std::min(hi, s_.size());
    if (lo > hi)
        return {};
    UploadFill f = from(lo).fill_over(lo, hi);
    asked_ = hi;
    return f;
}

size_t UploadReader::command_end(size_t n)
{
    n = std::min(n, s_.size());
    // Every place from the last one asked to the end found for it lies in the same commands.
    if (n >= ended_from_ && n <= ended_at_ && ended_at_ > 0)
        return ended_at_;
    const size_t end = from(n).command_end(n);
    asked_ = end;
    ended_from_ = n;
    ended_at_ = end;
    return end;
}

UploadReader::Piece UploadReader::piece_at(size_t n)
{
    n = std::min(n, s_.size());
    Piece p = from(n).piece(n);
    p.end = std::min(p.end, s_.size() + 1);
    return p;
}

// The window's commands: taken in as hi moves on, in order of their start, with what each needs
// at all its places (`full`). Three stretches of them: [first, mid) begin before lo (lo may lie
// inside them: they are asked for lo to hi each time); [mid, done) lie whole from lo to hi (their
// most, kept in order of need, gives theirs at once); [done, taken) reach beyond hi (asked each
// time). Fewer than a few of the first and the last at any time: commands overlap only in an
// unknown command's few parameters.
struct UploadWindow::Commands {
    struct Entry {
        Open o;
        UploadFill full;
    };
    // An index in order of need: each entry's value is less than the one before.
    struct Order {
        std::vector<size_t> at;
        size_t front = 0;
    };

    explicit Commands(std::span<const uint8_t> stream) : s(stream) {}

    std::span<const uint8_t> s;
    size_t scan = 0;          // where the reading goes on
    size_t base = 0;          // the index of list's first entry
    std::vector<Entry> list;  // the commands read (those before `base` gone)
    bool kept_all = false;    // the list holds the whole stream's (read by most)
    size_t first = 0, mid = 0, done = 0, taken = 0;                     // the stretches, as indexes
    Order bytes, numbers;                                               // of [mid, done)
    size_t ends_at = SIZE_MAX, wait_at = SIZE_MAX, rate_at = SIZE_MAX;  // its last with each

    Entry& at(size_t i) { return list[i - base]; }
    size_t end() const { return base + list.size(); }

    // Reads one command more; false at the stream's end.
    bool read_one()
    {
        Entry& e = list.emplace_back();
        if (!next_command(s, scan, e.o)) {
            list.pop_back();
            return false;
        }
        e.full = open_most(s, e.o, 0, SIZE_MAX);
        return true;
    }
    // The list's entry i, read when it is not yet; false beyond the stream's commands.
    bool have(size_t i) { return i < end() || (i == end() && read_one()); }

    // Takes entry i into the order of the values `Value` of those from mid on.
    template <size_t UploadFill::*Value> void push(Order& order, size_t i)
    {
        if (order.at.size() > order.front && order.at.back() < mid)
            order.front = order.at.size();  // every one in it is gone before mid
        // One before that needs no more than this one counts no more: it leaves first.
        const size_t value = at(i).full.*Value;
        while (order.at.size() > order.front && order.at.back() >= mid &&
               at(order.at.back()).full.*Value <= value)
            order.at.pop_back();
        if (order.front > 0 && 2 * order.front >= order.at.size()) {
            order.at.erase(order.at.begin(), order.at.begin() + std::ptrdiff_t(order.front));
            order.front = 0;
        }
        order.at.push_back(i);
    }
    // The first of order still from mid on: the one whose need is the most there; SIZE_MAX
    // when none is.
    size_t most(Order& order)
    {
        while (order.front < order.at.size() && order.at[order.front] < mid)
            ++order.front;
        return order.front < order.at.size() ? order.at[order.front] : SIZE_MAX;
    }
    // Drops the entries before `first` once they are half the list (none when it is kept whole).
    void trim()
    {
        if (kept_all || first - base < 64 || 2 * (first - base) < list.size())
            return;
        list.erase(list.begin(), list.begin() + std::ptrdiff_t(first - base));
        base = first;
    }
};

UploadWindow::UploadWindow(std::span<const uint8_t> stream)
    : c_(std::make_unique<Commands>(stream)), size_(stream.size())
{
}

UploadWindow::~UploadWindow() = default;

UploadFill UploadWindow::most()
{
    Commands& c = *c_;
    UploadFill f;
    // Before the window begins, its commands are kept as they are read, unless the stream holds
    // far more of them than an upload does (one in 16 bytes): then the window reads them once
    // more, so that what is kept stays small.
    size_t scan = c.scan;
    if (c.end() == 0 && c.scan == 0) {
        c.kept_all = true;
        c.list.reserve(size_ / 128 + 16);  // an upload's commands, about
        while (c.kept_all && c.read_one()) {
            f = upload_fill_max(f, c.list.back().full);
            if (c.list.size() > size_ / 16 + 1024) {
                scan = c.scan;
                c = Commands(c.s);
            }
        }
        if (c.kept_all)
            return f;
    }
    for (Open o; next_command(c.s, scan, o);)
        f = upload_fill_max(f, open_most(c.s, o, 0, SIZE_MAX));
    return f;
}

UploadFill UploadWindow::fill(size_t lo, size_t hi)
{
    lo = std::min(lo, size_);
    hi = std::max(std::min(hi, size_), lo);
    // Nothing new taken in and lo short of where the answer may change: the last answer.
    if (hi < held_hi_ && lo < held_lo_ && hi >= hi_ && lo >= lo_)
        return last_;
    // A window after the one before (a frame after a frame): what it holds is asked for whole,
    // nothing is kept in order for the windows after.
    const bool stepped = lo >= hi_;
    lo_ = lo;
    hi_ = hi;
    Commands& c = *c_;
    const auto start = [&c](size_t i) { return c.at(i).o.c.start; };
    while (c.have(c.taken) && start(c.taken) < hi)
        ++c.taken;
    while (c.mid < c.taken && start(c.mid) + 1 < lo)
        ++c.mid;
    c.done = std::max(c.done, c.mid);
    while (c.first < c.mid && c.at(c.first).o.c.end <= lo)
        ++c.first;
    if (stepped) {
        // Each of its few commands asked for the window; it holds for no other.
        UploadFill f;
        for (size_t i = c.first; i < c.taken; ++i)
            f = upload_fill_max(f, open_most(c.s, c.at(i).o, lo, hi));
        c.trim();
        held_lo_ = lo + 1;
        held_hi_ = hi + 1;
        return last_ = f;
    }
    while (c.done < c.taken && c.at(c.done).o.c.end - 1 <= hi) {
        const UploadFill& full = c.at(c.done).full;
        c.push<&UploadFill::bytes>(c.bytes, c.done);
        c.push<&UploadFill::numbers>(c.numbers, c.done);
        if (full.ends_number)
            c.ends_at = c.done;
        if (full.lead == UploadLead::WAIT)
            c.wait_at = c.done;
        if (full.lead == UploadLead::RATE)
            c.rate_at = c.done;
        ++c.done;
    }
    c.trim();

    // Those whole from lo to hi.
    UploadFill f;
    const size_t by_bytes = c.most(c.bytes), by_numbers = c.most(c.numbers);
    const bool ends = c.ends_at != SIZE_MAX && c.ends_at >= c.mid;
    const bool rate = c.rate_at != SIZE_MAX && c.rate_at >= c.mid;
    const bool wait = c.wait_at != SIZE_MAX && c.wait_at >= c.mid;
    if (by_bytes != SIZE_MAX)
        f.bytes = c.at(by_bytes).full.bytes;
    if (by_numbers != SIZE_MAX)
        f.numbers = c.at(by_numbers).full.numbers;
    f.ends_number = ends;
    f.lead = rate ? UploadLead::RATE : wait ? UploadLead::WAIT : UploadLead::NONE;
    // Those lo or hi lies inside: asked for the stretch.
    std::vector<std::pair<size_t, UploadFill>>& edge = edge_;
    edge.clear();
    const auto ask = [&](size_t i) {
        const UploadFill e = open_most(c.s, c.at(i).o, lo, hi);
        edge.emplace_back(i, e);
        f = upload_fill_max(f, e);
    };
    for (size_t i = c.first; i < c.mid; ++i)
        ask(i);
    for (size_t i = c.done; i < c.taken; ++i)
        ask(i);
    last_ = f;

    // Where the answer may change as lo moves on: once one whole from lo to hi whose need is the
    // most (or the last that asks for a number's end, a wait or a rate) begins before lo, and at
    // once where one lo lies inside gives the answer anything. And as hi moves on: inside one
    // that reaches beyond hi and may need more than the answer, where a place of it does (a
    // record's letters and data, a parameter that is a wait or a rate, a number's end), and at
    // the start of the next command that may need more (looked for a few commands ahead while
    // lo may stay).
    const auto more = [&f](const UploadFill& g) {
        return g.bytes > f.bytes || g.numbers > f.numbers || (g.ends_number && !f.ends_number) ||
               g.lead > f.lead;
    };
    held_lo_ = SIZE_MAX;
    held_hi_ = SIZE_MAX;
    for (const size_t i : {by_bytes, by_numbers, ends ? c.ends_at : SIZE_MAX,
                           rate ? c.rate_at : SIZE_MAX, wait ? c.wait_at : SIZE_MAX})
        if (i != SIZE_MAX)
            held_lo_ = std::min(held_lo_, start(i) + 2);
    for (const auto& [i, e] : edge) {
        const Open& o = c.at(i).o;
        const Command& k = o.c;
        if (hi < std::min(k.end - 1, size_) && more(c.at(i).full)) {
            size_t change = hi + 1;
            if (hi < o.letters)
                change = o.letters;
            else if (k.kind == RECORD)
                change = hi < k.data ? k.data : SIZE_MAX;
            else if (k.kind == PARAMS)
                change = hi < k.lead_at && k.lead != UploadLead::NONE ? k.lead_at : SIZE_MAX;
            else if (e.ends_number)
                change = SIZE_MAX;
            held_hi_ = std::min(held_hi_, change);
        }
        const bool gives = (e.bytes > 0 && e.bytes == f.bytes) ||
                           (e.numbers > 0 && e.numbers == f.numbers) || e.ends_number ||
                           (e.lead != UploadLead::NONE && e.lead == f.lead);
        if (gives)
            held_lo_ = std::min(held_lo_, i < c.mid ? lo + 1 : k.start + 2);
    }
    size_t next = c.taken;
    for (int ahead = 0; ahead < 8 && held_lo_ > lo + 1 && c.have(next) && !more(c.at(next).full);
         ++ahead)
        ++next;
    if (c.have(next))
        held_hi_ = std::min(held_hi_, start(next) + 1);
    return f;
}

UploadFill UploadWindow::fill_at(size_t n)
{
    // Where the window got to, or behind it: a reader from the start.
    if (n >= lo_ && n >= hi_)
        return fill(n, n);
    return UploadReader(c_->s).fill_at(n);
}

UploadFill upload_fill_for(std::span<const uint8_t> stream, size_t lo, size_t hi)
{
    return UploadReader(stream).fill_over(lo, hi);
}

UploadFill upload_fill_most(std::span<const uint8_t> stream, size_t limit)
{
    UploadFill f = upload_fill_for(stream, 0, stream.size());
    if (limit > 0)
        f.bytes = std::min(f.bytes, limit);
    return f;
}

std::vector<uint8_t> upload_fill_bytes(const UploadFill& fill, int rate)
{
    int lead = -1;  // the value of the first byte and number, -1: as all others
    if (fill.lead == UploadLead::WAIT)
        lead = 0;
    else if (fill.lead == UploadLead::RATE) {
        const int index = baud_index(rate);
        lead = index >= 0 && index < RATE_INDEXES ? index : -1;
    }
    std::vector<uint8_t> out(fill.bytes, UPLOAD_FILL_BYTE);
    if (!out.empty() && lead >= 0)
        out[0] = uint8_t(lead);
    if (out.empty() && fill.ends_number)
        out.push_back(UPLOAD_FILL_NUMBER_END);
    for (size_t i = 0; i < fill.numbers; ++i) {
        if (i == 0 && lead >= 0) {
            const std::string digits = std::to_string(lead);
            out.insert(out.end(), digits.begin(), digits.end());
            out.push_back(UPLOAD_FILL_NUMBER[1]);
        } else {
            out.insert(out.end(), std::begin(UPLOAD_FILL_NUMBER), std::end(UPLOAD_FILL_NUMBER));
        }
    }
    return out;
}
