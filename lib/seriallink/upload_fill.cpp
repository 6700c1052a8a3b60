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

// What a '#' command c still waits for where its numbers have come to state.
UploadFill hash_fill(const Command& c, const HashState& state)
{
    UploadFill f;
    // A '$' without digits takes the fill's number as its digits (the rate's index or a
    // wait of 0 read in hexadecimal are the same digits).
    const size_t begun = state.begun - (state.bare ? 1 : 0);
    f.numbers = c.numbers - std::min(begun, c.numbers);
    f.ends_number = state.digits != NO_NUMBER && !state.bare;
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

    // The most that command o needs at its places from lo to hi: its first place there needs
    // the most bytes (the letters' one byte aside) and numbers; a number's end and a lead may
    // be asked at any.
    UploadFill command_most(const Open& o, size_t lo, size_t hi) const
    {
        const Command& c = o.c;
        const size_t a = std::max(lo, c.start + 1);
        const size_t z = std::min({hi, c.end - 1, s_.size()});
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
            hash_walk(s_, state, from);
            f = upload_fill_max(f, hash_fill(c, state));
            for (size_t n = from + 1; n <= z && !f.ends_number; ++n) {
                hash_walk(s_, state, n);
                f.ends_number = hash_fill(c, state).ends_number;
            }
            break;
        }
        }
        return f;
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

void UploadWindow::push(Marks& m, const Mark& mark)
{
    // A piece before that needs no more than this one counts no more: every window that holds
    // any of its places holds this one's first place too.
    while (m.marks.size() > m.first && m.marks.back().value <= mark.value)
        m.marks.pop_back();
    // What went out of the window goes once it is half the marks (no more moved than went).
    if (m.first > 0 && 2 * m.first >= m.marks.size()) {
        m.marks.erase(m.marks.begin(), m.marks.begin() + std::ptrdiff_t(m.first));
        m.first = 0;
    }
    m.marks.push_back(mark);
}

size_t UploadWindow::most(Marks& m, size_t lo)
{
    while (m.first < m.marks.size() && m.marks[m.first].end <= lo)
        ++m.first;
    if (m.first == m.marks.size())
        return 0;
    // The first piece may have lo inside it; every later one lies after lo whole.
    const Mark& front = m.marks[m.first];
    size_t value = front.value - (front.decays && lo > front.at ? lo - front.at : 0);
    if (m.first + 1 < m.marks.size())
        value = std::max(value, m.marks[m.first + 1].value);
    return value;
}

UploadFill UploadWindow::fill(size_t lo, size_t hi)
{
    lo = std::min(lo, size_);
    hi = std::max(std::min(hi, size_), lo);
    // Nothing new taken in and lo short of where the answer may change: the last answer.
    if (next_ > hi && lo < settled_to_)
        return last_;
    while (next_ <= hi) {
        const UploadReader::Piece p = reader_.piece_at(next_);
        push(bytes_, {.at = next_, .end = p.end, .value = p.fill.bytes, .decays = p.decays});
        push(numbers_, {.at = next_, .end = p.end, .value = p.fill.numbers, .decays = false});
        if (p.fill.ends_number)
            ends_at_ = p.end;
        if (p.fill.lead == UploadLead::WAIT)
            wait_at_ = p.end;
        if (p.fill.lead == UploadLead::RATE)
            rate_at_ = p.end;
        next_ = p.end;
    }
    last_ = {.bytes = most(bytes_, lo),
             .numbers = most(numbers_, lo),
             .ends_number = ends_at_ > lo,
             .lead = rate_at_ > lo   ? UploadLead::RATE
                     : wait_at_ > lo ? UploadLead::WAIT
                                     : UploadLead::NONE};
    // The answer holds until lo leaves a first piece, passes a flag's last place, or (where a
    // first piece counts down and needs the most) moves inside it.
    settled_to_ = SIZE_MAX;
    for (const Marks* m : {&bytes_, &numbers_}) {
        if (m->first == m->marks.size())
            continue;
        const Mark& front = m->marks[m->first];
        settled_to_ = std::min(settled_to_, front.end);
        const size_t second = m->first + 1 < m->marks.size() ? m->marks[m->first + 1].value : 0;
        if (front.decays && front.value - (lo > front.at ? lo - front.at : 0) > second)
            settled_to_ = std::min(settled_to_, std::max(lo, front.at) + 1);
    }
    for (const size_t at : {ends_at_, wait_at_, rate_at_})
        if (at > lo)
            settled_to_ = std::min(settled_to_, at);
    return last_;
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
