// The fill of the stretches a send asks for as it goes (UploadWindow): the stream read once into
// runs of places, with the most of blocks and groups of runs.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "seriallink/upload_fill.h"
#include "upload_commands.h"

namespace {

// Runs a block holds, and runs a group holds: a stretch's most is read from the runs at its ends
// and the blocks and groups between them.
constexpr size_t BLOCK_RUNS = 32;
constexpr size_t GROUP_RUNS = 32 * BLOCK_RUNS;
// How many runs, blocks or groups a window looks at beyond its answer for where it changes.
constexpr size_t HELD_LOOK = 64;
// How many runs a question steps over from the last one before it looks the place up, and
// takes one by one before it takes blocks of them.
constexpr size_t STEPS_ON = 16;

// Whether g needs more than f in any part.
bool needs_more(const UploadFill& g, const UploadFill& f)
{
    return g.bytes > f.bytes || g.numbers > f.numbers || (g.ends_number && !f.ends_number) ||
           g.lead > f.lead;
}

enum class RunKind : uint8_t {
    SAME,  // each place needs the run's fill
    DOWN,  // the first needs the run's fill (bytes alone), each later one a byte less
    HASH,  // places of a short '#' command: the run's fill is their most, read again when asked
           // in part (a longer one is a run for each change of what its places need)
    HEAD,  // places of a command's letters and of the bytes it waits for then: those before
           // `letters` (after start) need one byte, each later one the bytes to the run's end
};

// The places from start to end (excluded) that need something; those between runs need
// nothing.
struct Run {
    size_t start = 0;
    size_t end = 0;
    size_t bytes = 0;  // the run's fill
    uint8_t numbers = 0;
    bool ends_number = false;
    UploadLead lead = UploadLead::NONE;
    RunKind kind = RunKind::SAME;
    // HASH: the command's start lies `back` before start, its letters end `letters` after its
    // start, and it has `command_numbers` numbers, the first needing `command_lead`. HEAD: its
    // letters end `letters` after start, and the run's fill is the first place's after them.
    uint8_t back = 0;
    uint8_t letters = 0;
    uint8_t command_numbers = 0;
    UploadLead command_lead = UploadLead::NONE;

    UploadFill fill() const
    {
        return {.bytes = bytes, .numbers = numbers, .ends_number = ends_number, .lead = lead};
    }
};

Run run_of(size_t start, size_t end, const UploadFill& f, RunKind kind)
{
    return {.start = start,
            .end = end,
            .bytes = f.bytes,
            .numbers = uint8_t(f.numbers),
            .ends_number = f.ends_number,
            .lead = f.lead,
            .kind = kind};
}

// The '#' command a HASH run is of.
UploadCommand command_of(const Run& r)
{
    const size_t start = r.start - r.back;
    return {.kind = UploadKind::HASH,
            .start = start,
            .end = r.end,
            .data = start + r.letters,
            .numbers = r.command_numbers,
            .next = r.end,
            .lead = r.command_lead,
            .letters = start + r.letters};
}

// A most kept part by part.
struct Most {
    size_t bytes = 0, numbers = 0;
    bool ends_number = false;
    UploadLead lead = UploadLead::NONE;

    void add(const Run& r)
    {
        bytes = std::max(bytes, r.bytes);
        numbers = std::max(numbers, size_t(r.numbers));
        ends_number = ends_number || r.ends_number;
        lead = std::max(lead, r.lead);
    }
    void add(const UploadFill& f)
    {
        bytes = std::max(bytes, f.bytes);
        numbers = std::max(numbers, f.numbers);
        ends_number = ends_number || f.ends_number;
        lead = std::max(lead, f.lead);
    }
    UploadFill fill() const
    {
        return {.bytes = bytes, .numbers = numbers, .ends_number = ends_number, .lead = lead};
    }
};

// Writes the runs of a stream's places, command after command, each byte read once.
class RunWriter {
public:
    RunWriter(std::span<const uint8_t> s, std::vector<Run>& runs) : s_(s), runs_(runs) {}

    // Reads the whole stream; the bytes it went over.
    size_t write_all()
    {
        const size_t size = s_.size();
        const uint8_t* const bytes = s_.data();
        size_t scan = 0;
        while (scan < size) {
            const uint8_t b = bytes[scan];
            if (b != UPLOAD_ESC && b != '#') {
                ++scan;
                continue;
            }
            if (open_.empty() && quick(scan))
                continue;
            // The places up to the command's start are those of the commands before it (all
            // of an open '#' command's: it ends where another begins at the latest).
            if (!open_.empty())
                cover(scan + 1);
            hash_.ends = false;
            hash_.marks.clear();
            const UploadCommand c = upload_command_read(s_, scan, &hash_);
            scan = std::max(c.next, scan + 1);
            if (c.end <= c.start + 1)
                continue;
            // One that a later one may begin inside (an unknown ESC command's parameters), or
            // that begins inside one, goes place by place where they overlap.
            if (c.next < c.end || !open_.empty()) {
                open_.push_back({.c = c});
                continue;
            }
            // Alone over its places (it ends within the stream): its runs at once.
            whole_runs(c);
            pos_ = c.end;
        }
        cover(size + 1);
        return scan;
    }

    // The most any place needs.
    UploadFill most() const { return most_.fill(); }

private:
    struct Open {
        UploadCommand c;
        size_t mark = 0;  // a long '#' command's mark in hand
    };

    // Where no command is open, those an upload is made of are read and written as runs at once
    // (as upload_command_read reads them and whole_runs writes them): a memory record whose head
    // is whole, an ESC command with its binary parameters whole, and a '#' command of numbers.
    // False for any other, at left where it is.
    bool quick(size_t& at)
    {
        const size_t size = s_.size(), start = at;
        if (size - start < 3)
            return false;
        const uint8_t* const p = s_.data() + start;
        size_t end = 0;
        if (p[0] == UPLOAD_ESC && p[1] == '&') {
            // ESC '&', the area's letter, address and length fields, the mode letter.
            const int width = upload_area_width(p[2]);
            const size_t head = 4 + 2 * size_t(width);
            if (width == 0 || size - start < head)
                return false;
            const uint8_t* const length = p + 3 + width;
            const size_t n = size_t(length[0]) | size_t(length[1]) << 8 |
                             (width == 3 ? size_t(length[2]) << 16 : 0);
            const size_t data = start + head;
            end = upload_upper(p[head - 1]) == 'W' ? std::min(data + n, size) : data;
            add_head(start + 1, start + 3, data);
            add_down(data, end);
        } else if (p[0] == UPLOAD_ESC) {
            bool has_sub = false;
            const int params = upload_esc_params(p[1], p[2], has_sub);
            const size_t letters = start + 2 + (has_sub ? 1 : 0);
            end = letters + size_t(params);
            if (params < 0 || end > size)
                return false;
            const UploadLead lead = params > 0 ? upload_lead_of(p[1]) : UploadLead::NONE;
            if (lead != UploadLead::NONE) {
                put_bytes(start + 1, letters, 1, RunKind::SAME);
                put(letters, letters + 1, {.bytes = end - letters, .lead = lead}, RunKind::SAME);
                add_down(letters + 1, end);
            } else {
                add_head(start + 1, letters, end);
            }
        } else {
            const uint8_t group = p[1];
            if (group == '#' || group == '&' || upload_upper(group) == 'F')
                return false;
            const UploadHashHead head = upload_hash_head(s_, start);
            end = head.letters;
            if (!head.numbers) {
                put_bytes(start + 1, end, 1, RunKind::SAME);  // a letter ends it
            } else {
                UploadHashNumbers h;
                end = h.scan<false>(s_, head.first, std::min(size, end + UPLOAD_HASH_SHORT));
                const UploadLead lead = upload_lead_of(group);
                if (!h.ended && end < size) {
                    // Long: as upload_command_read reads it, on from there.
                    UploadCommand c{.kind = UploadKind::HASH,
                                    .start = start,
                                    .data = head.letters,
                                    .lead = lead,
                                    .letters = head.letters};
                    hash_.marks.clear();
                    upload_hash_long(s_, c, end, h, hash_);
                    hash_.ends = h.ends;
                    whole_runs(c);
                    end = c.end;
                } else {
                    // Short: one run from its letters on, its most as read.
                    const size_t numbers = std::min(h.numbers, UPLOAD_HASH_NUMBERS_MAX);
                    add_hash({.kind = UploadKind::HASH,
                              .start = start,
                              .end = end,
                              .numbers = numbers,
                              .lead = lead,
                              .letters = head.letters},
                             h.ends);
                }
            }
        }
        pos_ = at = end;
        return true;
    }

    // What the places of short '#' command c's numbers need, as read.
    static UploadFill hash_most(const UploadCommand& c, bool ends_number)
    {
        return {.numbers = c.numbers,
                .ends_number = ends_number,
                .lead = c.numbers > 0 ? c.lead : UploadLead::NONE};
    }
    // The one run of short '#' command c, from its first letter on: a place among its letters
    // needs a byte besides (a letter ends it).
    [[gnu::always_inline]] void add_hash(const UploadCommand& c, bool ends_number)
    {
        UploadFill most = hash_most(c, ends_number);
        most.bytes = 1;
        add_hash_run(c, c.start + 1, c.end, most);
    }
    // The run of '#' command c from `from` to `to` (excluded), its first place needing most.
    [[gnu::always_inline]] void add_hash_run(const UploadCommand& c, size_t from, size_t to,
                                             const UploadFill& most)
    {
        Run r = run_of(from, to, most, RunKind::HASH);
        r.back = uint8_t(from - c.start);
        r.letters = uint8_t(c.letters - c.start);
        r.command_numbers = uint8_t(c.numbers);
        r.command_lead = c.lead;
        runs_.push_back(r);
        most_.add(most);
    }

    // The places from `from` to `to` (excluded), after those written, need f (each a byte
    // less than the one before, where the run counts down).
    void put(size_t from, size_t to, const UploadFill& f, RunKind kind)
    {
        if (to <= from || f.empty())
            return;
        // A run's first place needs its most.
        most_.add(f);
        if (!runs_.empty()) {
            Run& r = runs_.back();
            if (r.end == from && r.kind == kind &&
                (kind == RunKind::DOWN ? r.bytes == f.bytes + (from - r.start)
                                       : kind == RunKind::SAME && r.fill() == f)) {
                r.end = to;
                return;
            }
        }
        runs_.push_back(run_of(from, to, f, kind));
    }
    // The same for a fill of bytes alone.
    void put_bytes(size_t from, size_t to, size_t bytes, RunKind kind)
    {
        if (to <= from)
            return;
        most_.bytes = std::max(most_.bytes, bytes);
        if (!runs_.empty()) {
            Run& r = runs_.back();
            if (r.end == from && r.kind == kind &&
                (kind == RunKind::DOWN ? r.bytes == bytes + (from - r.start)
                                       : r.bytes == bytes && r.numbers == 0 && !r.ends_number &&
                                             r.lead == UploadLead::NONE)) {
                r.end = to;
                return;
            }
        }
        runs_.push_back({.start = from, .end = to, .bytes = bytes, .kind = kind});
    }
    // The places from `from` to `to` (excluded) need the bytes to `to`, after a run that does
    // not go on to `from` with them.
    void add_down(size_t from, size_t to)
    {
        if (to <= from)
            return;
        most_.bytes = std::max(most_.bytes, to - from);
        runs_.push_back({.start = from, .end = to, .bytes = to - from, .kind = RunKind::DOWN});
    }
    // The places from `from` to `to` (excluded) of a command whose letters end at mid: before it
    // a letter ends the command, from it the command waits for the bytes to `to`; after a run
    // that does not go on to `from`.
    [[gnu::always_inline]] void add_head(size_t from, size_t mid, size_t to)
    {
        if (mid <= from || mid >= to || mid - from > UINT8_MAX) {
            put_bytes(from, std::min(mid, to), 1, RunKind::SAME);
            add_down(std::max(from, mid), to);
            return;
        }
        most_.bytes = std::max(most_.bytes, to - mid);
        runs_.push_back({.start = from,
                         .end = to,
                         .bytes = to - mid,
                         .kind = RunKind::HEAD,
                         .letters = uint8_t(mid - from)});
    }
    // The places from x to y (excluded) of [lo, hi) need base less the place.
    void put_down(size_t x, size_t y, size_t lo, size_t hi, size_t base)
    {
        const size_t a = std::max(x, lo), b = std::min(y, hi);
        if (a < b)
            put(a, b, {.bytes = base - a}, RunKind::DOWN);
    }
    void put_same(size_t x, size_t y, size_t lo, size_t hi, const UploadFill& f)
    {
        put(std::max(x, lo), std::min(y, hi), f, RunKind::SAME);
    }

    // The runs of command c alone over its places from lo to hi (excluded); mark: a long '#'
    // command's mark in hand.
    void command_runs(const UploadCommand& c, size_t& mark, size_t lo, size_t hi)
    {
        put_same(c.start + 1, c.letters, lo, hi, {.bytes = 1});  // a letter ends it
        switch (c.kind) {
        case UploadKind::RECORD:
            put_down(c.letters, c.data, lo, hi, c.data);
            put_down(c.data, c.end, lo, hi, c.end);
            break;
        case UploadKind::PARAMS:
            if (c.lead != UploadLead::NONE && c.lead_at >= c.letters && c.lead_at < c.end) {
                put_down(c.letters, c.lead_at, lo, hi, c.end);
                put_same(c.lead_at, c.lead_at + 1, lo, hi,
                         {.bytes = c.end - c.lead_at, .lead = c.lead});
                put_down(c.lead_at + 1, c.end, lo, hi, c.end);
            } else {
                put_down(c.letters, c.end, lo, hi, c.end);
            }
            break;
        case UploadKind::HASH: hash_runs(c, mark, lo, hi); break;
        }
    }

    // command_runs over all the places of a command that no other overlaps, which ends within
    // the stream.
    // (Only its first run may go on from one before it: those of a command count down to
    // different ends.)
    void whole_runs(const UploadCommand& c)
    {
        switch (c.kind) {
        case UploadKind::RECORD:
            add_head(c.start + 1, c.letters, c.data);
            add_down(c.data, c.end);
            break;
        case UploadKind::PARAMS:
            if (c.lead != UploadLead::NONE && c.lead_at >= c.letters && c.lead_at < c.end) {
                put_bytes(c.start + 1, c.letters, 1, RunKind::SAME);  // a letter ends it
                add_down(c.letters, c.lead_at);
                put(c.lead_at, c.lead_at + 1, {.bytes = c.end - c.lead_at, .lead = c.lead},
                    RunKind::SAME);
                add_down(c.lead_at + 1, c.end);
            } else {
                add_head(c.start + 1, c.letters, c.end);
            }
            break;
        case UploadKind::HASH: {
            if (hash_.marks.empty() && c.letters < c.end && c.letters - c.start <= UINT8_MAX) {
                add_hash(c, hash_.ends);  // short: one run from its letters on
                break;
            }
            put_bytes(c.start + 1, c.letters, 1, RunKind::SAME);  // a letter ends it
            size_t mark = 0;
            hash_runs(c, mark, c.start + 1, c.end);
            break;
        }
        }
    }

    // The runs of '#' command c over its numbers' places from lo to hi (excluded).
    void hash_runs(const UploadCommand& c, size_t& mark, size_t lo, size_t hi)
    {
        const size_t from = std::max(lo, c.letters), to = std::min(hi, c.end);
        if (from >= to)
            return;
        if (hash_.marks.empty()) {
            // Short: one run, its most as read (or read again for a part of it).
            add_hash_run(c, from, to,
                         from == c.letters ? hash_most(c, hash_.ends)
                                           : upload_command_most(s_, c, from, to - 1));
            return;
        }
        // Mark after mark; one that goes on beyond hi stays in hand for the places after.
        const std::vector<UploadMark>& marks = hash_.marks;
        for (; mark < marks.size(); ++mark) {
            const size_t end = mark + 1 < marks.size() ? marks[mark + 1].at : c.end;
            put_same(marks[mark].at, end, lo, hi, marks[mark].fill);
            if (end > hi)
                break;
        }
    }

    // The places from pos_ to `to` (excluded), of the open commands.
    void cover(size_t to)
    {
        const auto ended = [this](const Open& o) { return o.c.end <= pos_; };
        while (pos_ < to) {
            std::erase_if(open_, ended);
            if (open_.empty()) {
                pos_ = to;
            } else if (open_.size() == 1) {
                Open& o = open_.front();
                const size_t stop = std::min(to, o.c.end);
                command_runs(o.c, o.mark, pos_, stop);
                pos_ = stop;
            } else {
                // Commands that overlap (what follows an unknown ESC command, in the bytes it may
                // take as parameters): place by place, the most of them.
                UploadFill f;
                for (Open& o : open_)
                    f = upload_fill_max(f, point(o, pos_));
                const bool bytes_alone =
                    f.numbers == 0 && !f.ends_number && f.lead == UploadLead::NONE;
                put(pos_, pos_ + 1, f, bytes_alone ? RunKind::DOWN : RunKind::SAME);
                ++pos_;
            }
        }
        std::erase_if(open_, ended);
    }

    // What place n needs of command o.
    UploadFill point(Open& o, size_t n)
    {
        const UploadCommand& c = o.c;
        if (n <= c.start || n >= c.end)
            return {};
        if (n < c.letters)
            return {.bytes = 1};
        switch (c.kind) {
        case UploadKind::RECORD: return {.bytes = n < c.data ? c.data - n : c.end - n};
        case UploadKind::PARAMS:
            return {.bytes = c.end - n, .lead = n == c.lead_at ? c.lead : UploadLead::NONE};
        case UploadKind::HASH: {
            const std::vector<UploadMark>& marks = hash_.marks;
            if (marks.empty())
                return upload_command_most(s_, c, n, n);
            while (o.mark + 1 < marks.size() && marks[o.mark + 1].at <= n)
                ++o.mark;
            return marks[o.mark].fill;
        }
        }
        return {};
    }

    std::span<const uint8_t> s_;
    std::vector<Run>& runs_;
    Most most_;
    size_t pos_ = 0;  // the places before it have their runs
    std::vector<Open> open_;
    // What reading the '#' command read last found: one is open at a time (a '#' command ends
    // where another command begins, at the latest).
    UploadHashRead hash_;
};

}  // namespace

struct UploadWindow::Table {
    explicit Table(std::span<const uint8_t> stream) : s(stream)
    {
        runs.reserve(s.size() / 64 + 16);  // an upload's runs, about
        RunWriter writer(s, runs);
        read = writer.write_all();
        most = writer.most();
    }

    // The most of blocks and groups of runs, made once a stretch spans more than a few runs.
    [[gnu::noinline]] void know_blocks()
    {
        if (!blocks.empty() || runs.empty())
            return;
        blocks.resize((runs.size() + BLOCK_RUNS - 1) / BLOCK_RUNS);
        groups.resize((runs.size() + GROUP_RUNS - 1) / GROUP_RUNS);
        for (size_t b = 0; b < blocks.size(); ++b) {
            Most m;
            for (size_t i = b * BLOCK_RUNS; i < std::min(runs.size(), (b + 1) * BLOCK_RUNS); ++i)
                m.add(runs[i]);
            blocks[b] = m.fill();
            groups[b * BLOCK_RUNS / GROUP_RUNS] =
                upload_fill_max(groups[b * BLOCK_RUNS / GROUP_RUNS], blocks[b]);
        }
        looked += runs.size();
    }

    std::span<const uint8_t> s;
    std::vector<Run> runs;           // in order of their places
    std::vector<UploadFill> blocks;  // the most of each BLOCK_RUNS runs (once known)
    std::vector<UploadFill> groups;  // and of each GROUP_RUNS
    UploadFill most{};
    size_t read = 0;    // the stream's bytes read
    size_t looked = 0;  // runs, blocks and groups looked at by the questions
    size_t at = 0;      // the run the last place looked up lies in (or before)

    // The last stretch asked for: the runs from first to last (none: no run lies in it, first
    // is the next one), its answer and, once asked, where it holds.
    size_t lo = 0, hi = 0, first = 0, last = 0;
    bool none = true;
    UploadFill answer{};
    bool held_known = false;
    size_t held_lo = 0, held_hi = 0;

    // The first run from `from` on that ends after place n (runs.size() when none does), looked
    // up.
    [[gnu::noinline]] size_t lookup(size_t n, size_t from)
    {
        looked += 16;
        const auto it = std::partition_point(runs.begin() + std::ptrdiff_t(from), runs.end(),
                                             [n](const Run& r) { return r.end <= n; });
        return size_t(it - runs.begin());
    }
    // The same, stepped on to from the run the last place was found in, or the last stretch's
    // last run (a send's stretches move on: the place is in it or a few runs on), else looked up.
    [[gnu::always_inline]] size_t locate(size_t n)
    {
        const Run* const r = runs.data();
        const size_t count = runs.size();
        size_t i = at;
        // A send's next frame begins where the last stretch ended, in its last run or after it.
        if (last > i && last < count && r[last].start <= n)
            i = last;
        if (i > count || (i > 0 && r[i - 1].end > n))
            return at = lookup(n, 0);  // behind
        const size_t stop = std::min(count, i + STEPS_ON);
        while (i < stop && r[i].end <= n)
            ++i;
        looked += i - at;
        if (i == stop && i < count && r[i].end <= n)
            i = lookup(n, i);
        return at = i;
    }

    // The most run i needs at its places from a to z.
    UploadFill part(size_t i, size_t a, size_t z)
    {
        const Run& r = runs[i];
        if (r.kind == RunKind::DOWN)
            return {.bytes = r.bytes - (a - r.start)};
        if (r.kind == RunKind::HEAD) {
            const size_t mid = r.start + r.letters;
            return {.bytes = z >= mid ? r.end - std::max(a, mid) : 1};
        }
        if (r.kind == RunKind::HASH && (a > r.start || z + 1 < r.end))
            return hash_part(r, a, z);
        return r.fill();
    }
    // A short '#' command's run in part: the command read again.
    [[gnu::noinline]] UploadFill hash_part(const Run& r, size_t a, size_t z)
    {
        looked += z + 1 - (r.start - r.back);
        return upload_command_most(s, command_of(r), a, z);
    }
    // What the first and the last run of the stretch need in it.
    UploadFill at_first()
    {
        return part(first, std::max(lo, runs[first].start), std::min(hi, runs[first].end - 1));
    }
    UploadFill at_last() { return part(last, runs[last].start, std::min(hi, runs[last].end - 1)); }

    // The most of runs a to b, whole (none when a > b).
    [[gnu::noinline]] UploadFill span_most(size_t a, size_t b)
    {
        know_blocks();
        Most m;
        while (a <= b) {
            ++looked;
            if (a % GROUP_RUNS == 0 && a + GROUP_RUNS - 1 <= b) {
                m.add(groups[a / GROUP_RUNS]);
                a += GROUP_RUNS;
            } else if (a % BLOCK_RUNS == 0 && a + BLOCK_RUNS - 1 <= b) {
                m.add(blocks[a / BLOCK_RUNS]);
                a += BLOCK_RUNS;
            } else {
                m.add(runs[a]);
                ++a;
            }
        }
        return m.fill();
    }

    // A stretch within the run the last one ended in, where each place needs a byte less than
    // the one before or each the same (one the window answered at once): asked as ask asks it,
    // without looking the run up. False for any other.
    [[gnu::always_inline]] bool ask_in_last(size_t from, size_t to)
    {
        if (last >= runs.size())
            return false;
        const Run& r = runs[last];
        if ((r.kind != RunKind::DOWN && r.kind != RunKind::SAME) || from < r.start || to >= r.end ||
            to < from)
            return false;
        lo = from;
        hi = to;
        held_known = false;
        first = last;
        none = false;
        answer =
            r.kind == RunKind::DOWN ? UploadFill{.bytes = r.bytes - (from - r.start)} : r.fill();
        return true;
    }

    // A stretch from within the run the last one ended in, which counts down, over whole runs
    // of other kinds into the next run that counts down (a send's frame from a record's data
    // over the next commands' heads into the next record's data): asked as ask asks it, from
    // those runs alone. False for any other.
    [[gnu::always_inline]] bool ask_on(size_t from, size_t to)
    {
        const size_t n = runs.size(), p = last;
        const Run* const r = runs.data();
        if (p >= n || r[p].kind != RunKind::DOWN || from < r[p].start || from >= r[p].end ||
            to < r[p].end)
            return false;
        Most m;
        m.bytes = r[p].bytes - (from - r[p].start);
        size_t j = p + 1;
        const size_t stop = std::min(n, j + STEPS_ON);
        for (; j < stop && r[j].kind != RunKind::DOWN && r[j].end <= to + 1; ++j)
            m.add(r[j]);
        if (j == stop || r[j].kind != RunKind::DOWN || r[j].start > to || to >= r[j].end)
            return false;
        m.bytes = std::max(m.bytes, r[j].bytes);
        lo = from;
        hi = to;
        held_known = false;
        none = false;
        first = at = p;
        last = j;
        looked += j - p;
        answer = m.fill();
        return true;
    }

    [[gnu::noinline]] void ask(size_t from, size_t to)
    {
        lo = from;
        hi = to;
        held_known = false;
        const size_t n = runs.size();
        const Run* const r = runs.data();
        // A send's next frame begins in the run the last one ended in.
        const bool on = last < n && r[last].start <= from && from < r[last].end;
        const size_t i = first = last = on ? (at = last) : locate(from);
        none = i == n || r[i].start > to;
        if (none) {
            answer = {};
            return;
        }
        const size_t a = std::max(from, r[i].start);
        if (r[i].end > to) {
            // The stretch lies in one run (a frame in a record's data, mostly).
            answer = r[i].kind == RunKind::DOWN ? UploadFill{.bytes = r[i].bytes - (a - r[i].start)}
                                                : part(i, a, to);
            return;
        }
        // The runs whole in the stretch: a few one by one (their bytes apart, as most need
        // nothing else), then by blocks; then the one that goes on beyond it.
        Most m;
        m.add(part(i, a, r[i].end - 1));
        size_t bytes = m.bytes;
        size_t j = i + 1;
        const size_t few = std::min(n, j + STEPS_ON), past = to + 1;
        for (; j < few && r[j].end <= past; ++j) {
            bytes = std::max(bytes, r[j].bytes);
            if ((r[j].numbers | uint8_t(r[j].ends_number) | uint8_t(r[j].lead)) != 0)
                m.add(r[j]);
        }
        m.bytes = bytes;
        looked += j - i;
        if (j < n && r[j].end <= past) {
            const size_t z = lookup(past, j);
            m.add(span_most(j, z - 1));
            j = z;
        }
        last = j - 1;
        if (j < n && r[j].start <= to) {
            last = j;
            m.add(r[j].kind == RunKind::DOWN ? UploadFill{.bytes = r[j].bytes} : at_last());
        }
        answer = m.fill();
    }

    // The first place beyond the stretch where a place needs more than its answer: in the last
    // run, when it is a '#' command's taken in part, else the first place of a run after it
    // (looked for HELD_LOOK runs, blocks or groups far).
    size_t find_held_hi()
    {
        const size_t n = runs.size();
        size_t j = first;
        if (!none) {
            const Run& r = runs[last];
            if (r.kind == RunKind::HASH && hi + 1 < r.end) {
                looked += r.end - (r.start - r.back);
                const size_t more = upload_command_more(s, command_of(r), hi, answer);
                if (more < r.end)
                    return more;
            }
            // After a command's letters, the first of the bytes it waits for needs the most.
            const size_t mid = r.start + r.letters;
            if (r.kind == RunKind::HEAD && hi < mid && r.end - mid > answer.bytes)
                return mid;
            j = last + 1;
        }
        const bool blocked = !blocks.empty();
        for (size_t steps = 0; j < n; ++steps) {
            ++looked;
            if (steps == HELD_LOOK)
                return runs[j].start;
            if (blocked && j % GROUP_RUNS == 0 && !needs_more(groups[j / GROUP_RUNS], answer))
                j += GROUP_RUNS;
            else if (blocked && j % BLOCK_RUNS == 0 && !needs_more(blocks[j / BLOCK_RUNS], answer))
                j += BLOCK_RUNS;
            else if (needs_more(runs[j].fill(), answer))
                return runs[j].start;
            else
                ++j;
        }
        return SIZE_MAX;
    }

    // How far lo may move on with the answer the same: for each part of the answer, the last run
    // of the stretch that gives it keeps giving it until lo passes its end (a run whose places
    // need the same) or its first place in the stretch (one whose places need less as they go).
    size_t find_held_lo()
    {
        if (none)
            return SIZE_MAX;
        const UploadFill& f = answer;
        bool bytes = f.bytes > 0, numbers = f.numbers > 0, ends = f.ends_number,
             lead = f.lead != UploadLead::NONE;
        const auto gives = [&](const UploadFill& g) {
            return (bytes && g.bytes == f.bytes) || (numbers && g.numbers == f.numbers) ||
                   (ends && g.ends_number) || (lead && g.lead == f.lead);
        };
        if (last - first > BLOCK_RUNS)
            know_blocks();
        const bool blocked = !blocks.empty();
        size_t limit = SIZE_MAX;
        for (size_t j = last; bytes || numbers || ends || lead; --j) {
            ++looked;
            // A whole group or block between the first run and the last that gives none of what
            // is still looked for is passed over.
            if (blocked && j < last && (j + 1) % GROUP_RUNS == 0 && j + 1 - GROUP_RUNS > first &&
                !gives(groups[(j + 1) / GROUP_RUNS - 1])) {
                j -= GROUP_RUNS - 1;
                continue;
            }
            if (blocked && j < last && (j + 1) % BLOCK_RUNS == 0 && j + 1 - BLOCK_RUNS > first &&
                !gives(blocks[(j + 1) / BLOCK_RUNS - 1])) {
                j -= BLOCK_RUNS - 1;
                continue;
            }
            const Run& r = runs[j];
            const UploadFill g = j == first ? at_first() : j == last ? at_last() : r.fill();
            if (gives(g)) {
                const size_t until = r.kind == RunKind::SAME ? r.end : std::max(r.start, lo) + 1;
                limit = std::min(limit, until);
                bytes = bytes && g.bytes != f.bytes;
                numbers = numbers && g.numbers != f.numbers;
                ends = ends && !g.ends_number;
                lead = lead && g.lead != f.lead;
            }
            if (j == first)
                break;
        }
        return limit;
    }

    void know_held()
    {
        if (held_known)
            return;
        held_lo = find_held_lo();
        held_hi = find_held_hi();
        held_known = true;
    }
};

UploadWindow::UploadWindow(std::span<const uint8_t> stream) : s_(stream) {}

UploadWindow::~UploadWindow() = default;

UploadWindow::Table& UploadWindow::table()
{
    if (!t_)
        t_ = std::make_unique<Table>(s_);
    return *t_;
}

UploadFill UploadWindow::most()
{
    return table().most;
}

UploadFill UploadWindow::look_up(size_t lo, size_t hi)
{
    Table& t = t_ ? *t_ : table();
    in_.held = false;
    if (!t.ask_on(lo, hi)) {
        const size_t size = s_.size();
        lo = std::min(lo, size);
        t.ask(lo, std::max(std::min(hi, size), lo));
    }
    const Run* const r = t.last < t.runs.size() ? &t.runs[t.last] : nullptr;
    if (r && (r->kind == RunKind::DOWN || r->kind == RunKind::SAME))
        in_ = {.start = r->start,
               .end = r->end,
               .top = r->start + r->bytes,
               .down = r->kind == RunKind::DOWN,
               .fill = r->fill()};
    else
        in_ = {};
    return t.answer;
}

void UploadWindow::catch_up()
{
    if (!in_.held)
        return;
    Table& t = table();
    if (!t.ask_in_last(in_.lo, in_.hi))
        t.ask(in_.lo, in_.hi);
    in_.held = false;
}

UploadFill UploadWindow::fill_at(size_t n)
{
    Table& t = table();
    if (n > s_.size())
        return {};
    const size_t i = t.locate(n);
    if (i == t.runs.size() || t.runs[i].start > n)
        return {};
    return t.part(i, n, n);
}

size_t UploadWindow::held_lo()
{
    catch_up();
    Table& t = table();
    t.know_held();
    return t.held_lo;
}

size_t UploadWindow::held_hi()
{
    catch_up();
    Table& t = table();
    t.know_held();
    return t.held_hi;
}

size_t UploadWindow::bytes_read() const
{
    return t_ ? t_->read : 0;
}

size_t UploadWindow::work() const
{
    return t_ ? t_->read + t_->looked : 0;
}
