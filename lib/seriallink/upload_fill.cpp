// Reading a run of display commands for what a module waits for after a cut.
#include "seriallink/upload_fill.h"

#include <algorithm>
#include <string>

#include "seriallink/baud_rates.h"
#include "upload_commands.h"

namespace {

using enum UploadKind;
using Command = UploadCommand;
using HashState = UploadHashState;

constexpr uint8_t ESC = UPLOAD_ESC;
// The rates a module's baud command names: its index covers the first eight.
constexpr int RATE_INDEXES = 8;

// Whether a '#' command walked to state ends inside a number's digits.
bool hash_ends_number(const HashState& state)
{
    return state.digits != UploadDigits::NONE && !state.bare;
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
        upload_hash_walk(s, state, n);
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

UploadFill open_most(std::span<const uint8_t> s, const Open& o, size_t lo, size_t hi)
{
    return upload_command_most(s, o.c, o.hash, lo, hi);
}

}  // namespace

void upload_hash_walk(std::span<const uint8_t> s, HashState& state, size_t n)
{
    using enum UploadDigits;
    for (; state.read_to < n; ++state.read_to) {
        if (state.digits == DECIMAL) {
            // A decimal number's further digits change nothing: passed over many at a time.
            const size_t q = upload_digits_from(s, state.read_to, n);
            state.bare = state.bare && q == state.read_to;
            if ((state.read_to = q) == n)
                break;
        }
        const uint8_t b = s[state.read_to];
        const bool goes_on = state.digits == DECIMAL       ? upload_digit(b)
                             : state.digits == HEXADECIMAL ? upload_hex_digit(b)
                                                           : false;
        if (goes_on) {
            state.bare = false;
            continue;
        }
        state.digits = NONE;
        state.bare = false;
        if (upload_digit(b) || b == '$') {
            ++state.begun;
            state.digits = b == '$' ? HEXADECIMAL : DECIMAL;
            state.bare = b == '$';
        }
    }
}

UploadFill upload_hash_most(std::span<const uint8_t> s, const Command& c, const HashState& hash,
                            size_t from, size_t z)
{
    // The numbers begun only grow from place to place: the first place needs the most numbers
    // and is the one a lead may be asked at. A number's end may be asked at any: the places are
    // walked until one asks for it.
    HashState state = hash;
    upload_hash_walk(s, state, from);
    UploadFill f = hash_fill(c, state);
    while (!f.ends_number && state.read_to < z) {
        upload_hash_walk(s, state, state.read_to + 1);
        f.ends_number = hash_ends_number(state);
    }
    return f;
}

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
            const Command c = upload_command_read(s_, scan_);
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
                upload_hash_walk(s_, o.hash, std::min(std::max(lo, o.c.letters), o.c.end));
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

UploadCommand upload_command_at(std::span<const uint8_t> s, size_t at)
{
    return upload_command_read(s, at);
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
