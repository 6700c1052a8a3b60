// Reading a run of display commands for what a module waits for after a cut.
#include "seriallink/upload_fill.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "seriallink/baud_rates.h"
#include "upload_commands.h"

namespace {

using enum UploadKind;
using Command = UploadCommand;

constexpr uint8_t ESC = UPLOAD_ESC;
// The rates a module's baud command names: its index covers the first eight.
constexpr int RATE_INDEXES = 8;

// Where a '#' command's numbers have been read to, for a reader that asks place after place.
enum Digits : uint8_t { NO_NUMBER, DECIMAL, HEXADECIMAL };

bool digit(uint8_t b)
{
    return upload_digit(b);
}

bool hex_digit(uint8_t b)
{
    return upload_hex_digit(b);
}

// What a '#' command's numbers have come to by a place: the numbers begun and whether the last
// is in its digits, kept with the open command while the reader goes on.
struct HashState {
    size_t read_to = 0;
    size_t begun = 0;
    Digits digits = NO_NUMBER;
    bool bare = false;  // the last number is a '$' without a digit yet
};

// Takes the next byte of a '#' command's numbers into state.
void hash_step(HashState& state, uint8_t b)
{
    const bool goes_on = state.digits == DECIMAL       ? digit(b)
                         : state.digits == HEXADECIMAL ? hex_digit(b)
                                                       : false;
    if (goes_on) {
        state.bare = false;
        return;
    }
    state.digits = NO_NUMBER;
    state.bare = false;
    if (digit(b) || b == '$') {
        ++state.begun;
        state.digits = b == '$' ? HEXADECIMAL : DECIMAL;
        state.bare = b == '$';
    }
}

// Walks a '#' command's numbers on to place n (never back).
void hash_walk(std::span<const uint8_t> s, HashState& state, size_t n)
{
    for (; state.read_to < n; ++state.read_to)
        hash_step(state, s[state.read_to]);
}

// Whether a '#' command walked to state ends inside a number's digits.
bool hash_ends_number(const HashState& state)
{
    return state.digits != NO_NUMBER && !state.bare;
}

// The numbers a '#' command walked to state has begun, a '$' without digits not counted (it
// takes the fill's number as its digits: the rate's index or a wait of 0 read in hexadecimal
// are the same digits).
size_t hash_begun(const HashState& state)
{
    return state.begun - (state.bare ? 1 : 0);
}

// What a '#' command c waits for where it has begun `begun` numbers, the last in its digits
// when ends.
UploadFill hash_need(const Command& c, size_t begun, bool ends)
{
    UploadFill f;
    f.numbers = c.numbers - std::min(begun, c.numbers);
    f.ends_number = ends;
    if (begun == 0 && f.numbers > 0)
        f.lead = c.lead;
    return f;
}

// Where a '#' command's numbers have come to after each byte, kept as marks of where what its
// places need changes (UploadHashRead): numbers begun beyond the most a command is taken to have
// all leave none to wait for.
class HashMarks {
public:
    HashMarks(std::vector<UploadMark>& marks, size_t letters) : marks_(marks)
    {
        marks_.push_back({.at = letters, .fill = {.numbers = 0}});
    }
    // Byte b, the place after it at.
    void step(uint8_t b, size_t at)
    {
        hash_step(state_, b);
        const size_t begun = std::min(hash_begun(state_), UPLOAD_HASH_NUMBERS_MAX + 1);
        const bool ends = hash_ends_number(state_);
        if (begun != marks_.back().fill.numbers || ends != marks_.back().fill.ends_number)
            marks_.push_back({.at = at, .fill = {.numbers = begun, .ends_number = ends}});
    }
    // Each mark gets what its places wait for (c's numbers counted); the place after the last
    // byte is none of the command's.
    void finish(const Command& c)
    {
        if (marks_.back().at >= c.end)
            marks_.pop_back();
        for (UploadMark& m : marks_)
            m.fill = hash_need(c, m.fill.numbers, m.fill.ends_number);
    }

private:
    std::vector<UploadMark>& marks_;
    HashState state_;
};

Command command_at(std::span<const uint8_t> s, size_t at, UploadHashRead* read = nullptr)
{
    return upload_command_read(s, at, read);
}

// What a '#' command c still waits for where its numbers have come to state.
UploadFill hash_fill(const Command& c, const HashState& state)
{
    return hash_need(c, hash_begun(state), hash_ends_number(state));
}

// The point fill of c for a module that took exactly the first n bytes of s (c.start < n <
// c.end), with a '#' command's numbers walked on from state.
UploadFill fill_inside(std::span<const uint8_t> s, const Command& c, size_t n, HashState& state)
{
    UploadFill f;
    if (n < c.letters) {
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

// A command a place asked for may lie in, with where its numbers stand.
struct Open {
    Command c;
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
    if (a < c.letters)
        f.bytes = 1;
    const size_t from = std::max(a, c.letters);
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

}  // namespace

// The newest series' file write: "#FWD", the byte count in decimal and ',', then that many
// bytes of the file (a record whose head is text). False when start holds none.
bool upload_file_write_command(std::span<const uint8_t> s, size_t start, UploadCommand& out)
{
    constexpr char WORD[] = "FWD";
    size_t p = start + 1;
    for (const char* w = WORD; *w; ++w, ++p)
        if (p >= s.size() || upload_upper(s[p]) != uint8_t(*w))
            return false;
    const size_t digits = p;
    size_t length = 0;
    for (; p < s.size() && upload_digit(s[p]); ++p)
        length = std::min(length * 10 + size_t(s[p] - '0'), s.size());  // past the end: the rest
    if (p == digits || p >= s.size() || s[p] != ',')
        return false;
    // Its head is text: a cut in it is completed with as many bytes as it has left.
    out = UploadCommand{
        .kind = UploadKind::RECORD, .start = start, .data = p + 1, .letters = start + 1};
    out.end = std::min(out.data + length, s.size());
    out.next = out.end;
    return true;
}

// The rest of a long '#' command: from q on, what its places need kept as marks from its letters
// on (the bytes read before q walked again once); c gets its end and numbers.
void upload_hash_long(std::span<const uint8_t> s, UploadCommand& c, size_t q, UploadHashNumbers& h,
                      UploadHashRead& read)
{
    std::optional<HashMarks> marks;
    for (; !h.ended && q < s.size(); ++q) {
        const uint8_t b = s[q];
        const uint16_t k = h.step(b);
        if (k & (UPLOAD_HASH_END | UPLOAD_HASH_LAST)) {
            q += k & UPLOAD_HASH_LAST ? 1 : 0;
            h.take_last(k);
            break;
        }
        h.take(k);
        if (!marks) {
            marks.emplace(read.marks, c.letters);
            for (size_t p = c.letters; p < q; ++p)
                marks->step(s[p], p + 1);
        }
        marks->step(b, q + 1);
        if ((k & UPLOAD_HASH_DIGIT) && q + 1 < s.size() && digit(s[q + 1])) {
            h.ends = true;
            q = upload_digits_from(s, q + 1, s.size()) - 1;
        }
    }
    c.end = q;
    c.numbers = std::min(h.numbers, UPLOAD_HASH_NUMBERS_MAX);
    if (marks)
        marks->finish(c);
}

// The reader's work on its open commands.
struct UploadReader::Reading {
    explicit Reading(std::span<const uint8_t> s) : s_(s) {}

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
            const Command c = command_at(s_, scan_);
            if (c.end > c.start + 1) {
                const Open o{.c = c, .hash = {.read_to = c.letters}};
                if (most)
                    *most = upload_fill_max(*most, command_most(o, lo, n));
                // One that has ended by n is none of the asked place's.
                if (c.end > n)
                    open_.push_back(o);
            }
            scan_ = std::max(c.next, scan_ + 1);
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
                f = upload_fill_max(f, fill_inside(s_, o.c, n, o.hash));
        return f;
    }

    // The most over [lo, hi]: command after command, each for its places there.
    UploadFill fill_over(size_t lo, size_t hi)
    {
        read_to(lo);
        UploadFill f;
        for (Open& o : open_) {
            // The places asked only move on: a '#' command's numbers are walked on to lo once.
            if (o.c.kind == HASH)
                hash_walk(s_, o.hash, std::min(std::max(lo, o.c.letters), o.c.end));
            f = upload_fill_max(f, command_most(o, lo, hi));
        }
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

UploadCommand upload_command_at(std::span<const uint8_t> s, size_t at, UploadHashRead* read)
{
    return command_at(s, at, read);
}

UploadFill upload_command_most(std::span<const uint8_t> s, const UploadCommand& c, size_t a,
                               size_t z)
{
    return open_most(s, Open{.c = c, .hash = {.read_to = c.letters}}, a, z);
}

size_t upload_command_more(std::span<const uint8_t> s, const UploadCommand& c, size_t after,
                           const UploadFill& f)
{
    Open o{.c = c, .hash = {.read_to = c.letters}};
    const size_t end = std::min(c.end, s.size() + 1);
    for (size_t n = std::max(after + 1, c.start + 1); n < end; ++n) {
        const UploadFill g = fill_inside(s, o.c, n, o.hash);
        if (g.bytes > f.bytes || g.numbers > f.numbers || (g.ends_number && !f.ends_number) ||
            g.lead > f.lead)
            return n;
    }
    return end;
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
