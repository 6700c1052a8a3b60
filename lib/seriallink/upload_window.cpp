// The fill of the stretches a send asks for as it goes (UploadWindow): the stream read once into
// blocks of places, each with the most its places need (and which of them need it), the places
// that count down at its end, and where a reading of the commands they lie in starts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "seriallink/upload_fill.h"
#include "upload_commands.h"

namespace {

using enum UploadKind;

// Places a block holds, and the blocks or groups a group of the next level holds.
constexpr size_t BLOCK = 128;
constexpr size_t FAN = 8;
// A '#' command whose reading takes more bytes than this is kept whole in the table (and how far
// its numbers have come at the first place of each block it is open at), not read again.
constexpr size_t LONG = 64;
// How many blocks or groups a window looks at for where its answer changes.
constexpr size_t HELD_LOOK = 64;
// The longest stream a table holds (its places are kept in 32 bits).
constexpr size_t TABLE_MAX = UINT32_MAX - 4 * BLOCK;

// Whether g needs more than f in any part.
bool needs_more(const UploadFill& g, const UploadFill& f)
{
    return g.bytes > f.bytes || g.numbers > f.numbers || (g.ends_number && !f.ends_number) ||
           g.lead > f.lead;
}

// The most some places need, kept small (a table holds a stream of less than 4 GiB).
struct Most {
    uint32_t bytes = 0;
    uint8_t numbers = 0;
    bool ends_number = false;
    UploadLead lead = UploadLead::NONE;

    bool operator==(const Most&) const = default;
    // Whether it needs more than m in what a '#' command or a lead asks (all but the bytes).
    bool asks_more(const Most& m) const
    {
        return numbers > m.numbers || (ends_number && !m.ends_number) || lead > m.lead;
    }
    static Most of(const UploadFill& f)
    {
        return {.bytes = uint32_t(f.bytes),
                .numbers = uint8_t(f.numbers),
                .ends_number = f.ends_number,
                .lead = f.lead};
    }
    UploadFill fill() const
    {
        return {.bytes = bytes, .numbers = numbers, .ends_number = ends_number, .lead = lead};
    }
    void add(const Most& m)
    {
        bytes = std::max(bytes, m.bytes);
        numbers = std::max(numbers, m.numbers);
        ends_number = ends_number || m.ends_number;
        lead = std::max(lead, m.lead);
    }
    void add(const UploadFill& f) { add(of(f)); }
};

// How far the long '#' command open at a block's first place (when one is) has come there.
// (And whether each of its places needs its most: whole blocks of a long number's digits.)
constexpr uint8_t HASH_HERE = 1, BARE = 2, DIGITS_SHIFT = 2, DIGITS = 3 << DIGITS_SHIFT, EVERY = 16;

struct Block {
    Most most;           // what its places need
    uint32_t back = 0;   // how far before its first place a reading meets every command a
                         // place of it lies in
    uint16_t begun = 0;  // the numbers the long '#' command has begun
    uint8_t hash = 0;
    // Its most's bytes, and the rest of it, are needed by the places up to its first + first[0]
    // (first[1]), and by those from its first + last[0] (last[1]) on.
    std::array<uint8_t, 2> first{}, last{BLOCK - 1, BLOCK - 1};
    // The places that count down (one command alone, each a byte less than the one before)
    // that hold its last place, [down_from, the end of its command) with place n needing
    // down_top - n (none: down_top 0); and whether other places of it count down.
    bool other_down = false;
    uint32_t down_from = 0, down_top = 0;

    // What places of it need, all of it needed by those up to its first + by and by those from
    // its first + from on.
    void add(const UploadFill& f, size_t by, size_t from)
    {
        const Most m = Most::of(f);
        if (needs_more(f, most.fill()))
            hash &= uint8_t(~EVERY);
        reach(0, m.bytes > most.bytes, m.bytes == most.bytes, by, from);
        const bool more = m.asks_more(most), less = most.asks_more(m);
        reach(1, more && !less, !more && !less, by, from);
        if (more && less) {
            first[1] = std::max(first[1], uint8_t(by));
            last[1] = std::min(last[1], uint8_t(from));
        }
        most.add(m);
    }
    void add_bytes(size_t bytes, size_t at)
    {
        if (bytes > most.bytes)
            hash &= uint8_t(~EVERY);
        reach(0, bytes > most.bytes, bytes == most.bytes, at, at);
        most.bytes = std::max(most.bytes, uint32_t(bytes));
    }
    void reach(size_t i, bool more, bool same, size_t by, size_t from)
    {
        if (more) {
            first[i] = uint8_t(by);
            last[i] = uint8_t(from);
        } else if (same) {
            first[i] = std::min(first[i], uint8_t(by));
            last[i] = std::max(last[i], uint8_t(from));
        }
    }
    // Adds to f the parts of its most that its places from its first + n on (up: up to its
    // first + n) are known to need; false when a part they may need is more than f's.
    bool known(size_t n, bool up, UploadFill& f) const
    {
        const auto needed = [&](size_t i) { return up ? n >= first[i] : n <= last[i]; };
        bool all = true;
        if (most.bytes > f.bytes) {
            if (needed(0))
                f.bytes = most.bytes;
            else
                all = false;
        }
        if (most.asks_more(Most::of(f))) {
            if (needed(1))
                f = upload_fill_max(
                    f,
                    {.numbers = most.numbers, .ends_number = most.ends_number, .lead = most.lead});
            else
                all = false;
        }
        return all;
    }

    void keep(const UploadHashState& h)
    {
        begun = uint16_t(std::min<size_t>(h.begun, UINT16_MAX));
        hash = uint8_t(HASH_HERE | (h.bare ? BARE : 0) | uint8_t(h.digits) << DIGITS_SHIFT);
    }
    UploadHashState kept(size_t p) const
    {
        return {.read_to = p,
                .begun = begun,
                .digits = UploadDigits((hash & DIGITS) >> DIGITS_SHIFT),
                .bare = (hash & BARE) != 0};
    }
};

// A command whose reading is long ('#' with many bytes of numbers, a file write's long head).
struct Long {
    uint32_t start = 0, end = 0, data = 0, letters = 0;
    uint8_t numbers = 0;
    UploadKind kind = HASH;
    UploadLead lead = UploadLead::NONE;
    bool ends = false;
};

}  // namespace

struct UploadWindow::Table {
    explicit Table(std::span<const uint8_t> stream) : s(stream)
    {
        const size_t size = s.size();
        if (size > TABLE_MAX)
            return;
        blocks.resize(size / BLOCK + 1);
        size_t scan = 0, reach = 0;
        while (scan < size) {
            if (s[scan] != UPLOAD_ESC && s[scan] != '#') {
                ++scan;
                continue;
            }
            const UploadCommand c = upload_command_at(s, scan);
            scan = std::max(c.next, scan + 1);
            if (c.end > c.start + 1) {
                spread(c, reach);
                reach = std::max(reach, c.end);
            }
        }
        read = scan;
        longs.shrink_to_fit();
        for (const Block& b : blocks)
            most.add(b.most);
    }

    // The levels of units of blocks, made once a question needs them.
    void know_levels()
    {
        if (!levels.empty() || blocks.size() < 2)
            return;
        for (size_t n = blocks.size(); n > 1; n = levels.back().size()) {
            std::vector<Most>& level = levels.emplace_back((n + FAN - 1) / FAN);
            for (size_t i = 0; i < n; ++i)
                level[i / FAN].add(levels.size() == 1 ? blocks[i].most : levels.end()[-2][i]);
        }
        looked += blocks.size();
    }

    // The most of the unit of level l (-1: a block) that block k begins.
    const Most& unit_most(int l, size_t k) const
    {
        return l < 0 ? blocks[k].most : levels[size_t(l)][k / unit_blocks(l)];
    }
    static size_t unit_blocks(int l)
    {
        size_t n = 1;
        for (int i = 0; i <= l; ++i)
            n *= FAN;
        return n;
    }
    // The highest level whose unit block k begins, within blocks up to `to` (excluded) and, with
    // keep, whose most keep takes.
    template <typename Keep> int unit_at(size_t k, size_t to, const Keep& keep) const
    {
        int l = -1;
        for (size_t n = FAN; size_t(l + 1) < levels.size() && k % n == 0 && k + n <= to &&
                             keep(levels[size_t(l + 1)][k / n]);
             n *= FAN)
            ++l;
        return l;
    }

    // Command c's places put to the blocks they lie in (none of its places that count down
    // before `reach`, where the commands before it end).
    void spread(const UploadCommand& c, size_t reach)
    {
        const bool hash = c.kind == HASH;
        const bool kept = s[c.start] == '#' && (hash ? c.end : c.data) - c.start > LONG;
        if (kept)
            longs.push_back({.start = uint32_t(c.start),
                             .end = uint32_t(c.end),
                             .data = uint32_t(c.data),
                             .letters = uint32_t(c.letters),
                             .numbers = uint8_t(c.numbers),
                             .kind = c.kind,
                             .lead = c.lead,
                             .ends = c.ends});
        const size_t a = c.start + 1, z = std::min(c.end - 1, s.size());
        if (hash) {
            spread_hash(c, kept, a, z);
            return;
        }
        // A record, or binary parameters (whose data is their end): a place needs a byte (before
        // the letters), the rest of the head, or the rest of the data; in a block, most at the
        // first place of one of those. The places that count down: the head's and the data's
        // (parameters: past the lead), unless commands begin inside.
        const size_t letters = c.letters, data = c.data, end = c.end, start = c.start;
        const auto need = [=](size_t n) { return n < letters ? 1 : n < data ? data - n : end - n; };
        const bool down = c.kind == RECORD || c.next >= std::min(end, s.size());
        const size_t head = std::max(c.lead != UploadLead::NONE ? c.lead_at + 1 : letters, reach);
        const size_t data_from = std::max(data, reach), data_end = std::min(end, s.size() + 1);
        for (size_t k = a / BLOCK; k <= z / BLOCK; ++k) {
            const size_t p = k * BLOCK, x = std::max(a, p), y = std::min(z, p + BLOCK - 1);
            Block& b = blocks[k];
            if (p > start)
                b.back = std::max(b.back, uint32_t(p - start));
            if (x >= data_from) {
                // All its places in the data, counting down: its first needs its most.
                b.add_bytes(end - x, x - p);
                if (p + BLOCK - 1 < data_end) {
                    b.down_from = uint32_t(data_from);
                    b.down_top = uint32_t(end);
                } else {
                    b.other_down = true;
                }
                continue;
            }
            size_t at = x;
            if (letters > x && letters <= y && need(letters) > need(at))
                at = letters;
            if (data > x && data <= y && need(data) > need(at))
                at = data;
            b.add_bytes(need(at), at - p);
            if (c.lead != UploadLead::NONE && c.lead_at >= x && c.lead_at <= y)
                b.add({.lead = c.lead}, c.lead_at - p, c.lead_at - p);
            if (!down)
                continue;
            for (const auto& [from, top] : {std::pair{head, data}, std::pair{data_from, end}}) {
                const size_t e = std::min(top, s.size() + 1);
                if (from >= e || from > y || e <= x)
                    continue;
                if (p + BLOCK - 1 < e) {
                    b.down_from = uint32_t(from);
                    b.down_top = uint32_t(top);
                } else {
                    b.other_down = true;
                }
            }
        }
    }

    // A '#' command's places put to the blocks they lie in.
    void spread_hash(const UploadCommand& c, bool kept, size_t a, size_t z)
    {
        if (a / BLOCK == z / BLOCK) {
            // Within one block (whose first place is its first, or one before it).
            Block& b = blocks[a / BLOCK];
            b.back = std::max(b.back, uint32_t(a % BLOCK == 0));
            b.add(upload_command_most(s, c, {.read_to = c.letters}, a, z), z % BLOCK, a % BLOCK);
            return;
        }
        UploadHashState state{.read_to = c.letters};
        for (size_t k = a / BLOCK; k <= z / BLOCK; ++k) {
            const size_t p = k * BLOCK;
            Block& b = blocks[k];
            if (p > c.start) {
                b.back = std::max(b.back, uint32_t(p - c.start));
                if (p >= c.letters) {
                    upload_hash_walk(s, state, p);
                    if (kept)
                        b.keep(state);
                }
            }
            const size_t x = std::max(a, p), y = std::min(z, p + BLOCK - 1);
            const UploadFill f = upload_command_most(s, c, state, x, y);
            b.add(f, y - p, x - p);
            // The blocks after it that lie within a long number's digits need what it does (their
            // places have begun the same numbers, each in the digits): at once, the digits read
            // once.
            if (kept && p > c.start && p >= c.letters && state.digits == UploadDigits::DECIMAL &&
                !state.bare) {
                // Places p to run in digits: from the run the command's reading found.
                const size_t run = p >= c.digits_from && p < c.digits_to
                                       ? std::min(c.digits_to, z)
                                       : upload_digits_from(s, p, z);
                for (; (k + 2) * BLOCK - 1 <= run; ++k) {
                    Block& next = blocks[k + 1];
                    next.back = std::max(next.back, uint32_t((k + 1) * BLOCK - c.start));
                    next.add(f, 0, BLOCK - 1);
                    next.keep(state);
                    next.hash |= EVERY;
                }
                state.read_to = std::max(state.read_to, std::min(run, (k + 1) * BLOCK));
            }
        }
    }

    // The command that starts at `at`: from the table where its reading is long, else read.
    UploadCommand command(size_t at)
    {
        ++looked;
        if (s[at] == '#' && !longs.empty()) {
            const auto it = std::partition_point(longs.begin(), longs.end(),
                                                 [at](const Long& l) { return l.start < at; });
            if (it != longs.end() && it->start == at)
                return {.kind = it->kind,
                        .start = at,
                        .end = it->end,
                        .data = it->data,
                        .numbers = it->numbers,
                        .next = it->end,
                        .lead = it->lead,
                        .letters = it->letters,
                        .ends = it->ends};
        }
        const UploadCommand c = upload_command_at(s, at);
        looked += (c.kind == HASH ? c.end : std::min(c.data, c.next)) - at;
        return c;
    }

    // The commands a place of block k lies in, read from its resume (the last two blocks' kept:
    // a send's next frame begins in the block the last one ended in).
    const std::vector<UploadCommand>& commands_in(size_t k)
    {
        Here& h = here[0].block == k ? here[0] : here[1].block == k ? here[1] : here[older];
        if (h.block == k) {
            older = &h == &here[0];
            return h.commands;
        }
        older = &h == &here[0];
        h.block = k;
        h.commands.clear();
        const size_t p = k * BLOCK, z = std::min(p + BLOCK - 1, s.size());
        for (size_t scan = p - blocks[k].back; scan < z && scan < s.size();) {
            if (s[scan] != UPLOAD_ESC && s[scan] != '#') {
                ++scan;
                ++looked;
                continue;
            }
            const UploadCommand c = command(scan);
            scan = std::max(c.next, scan + 1);
            if (c.end > c.start + 1 && c.end > p)
                h.commands.push_back(c);
        }
        return h.commands;
    }

    // The most the places from a to z (within one block) need.
    UploadFill exact(size_t a, size_t z)
    {
        const size_t p = a / BLOCK * BLOCK;
        const Block& b = blocks[a / BLOCK];
        UploadFill f;
        for (const UploadCommand& c : commands_in(a / BLOCK)) {
            if (c.end <= a || c.start >= z)
                continue;
            UploadHashState state{.read_to = c.letters};
            if (c.kind == HASH) {
                if ((b.hash & HASH_HERE) && c.start < p && c.letters <= p)
                    state = b.kept(p);
                looked += z - std::min(z, state.read_to);
            }
            f = upload_fill_max(f, upload_command_most(s, c, state, a, z));
        }
        return f;
    }

    // The places about x (from x's block on) that one command alone lies in and where each needs
    // a byte less than the one before and nothing else (a record's head or data, binary
    // parameters past a lead): [from, end) with place n needing top - n bytes, of the command
    // that starts at `start` (where from is not cut to x's block: from); from > x when none.
    struct Down {
        size_t from = 1, end = 0, top = 0, start = 0;
        bool flat = false;
        UploadFill same{};
    };

    // The places about x (from lo's block on, HELD_LOOK blocks before and past x's at most) that
    // each need the same, the most of x's block: whole blocks of a long number's digits; from > x
    // when none.
    Down same_about(size_t x, size_t lo) const
    {
        const size_t k = x / BLOCK;
        if (blocks.empty() || !(blocks[k].hash & EVERY))
            return {};
        const Most& m = blocks[k].most;
        const auto same = [&](size_t j) { return (blocks[j].hash & EVERY) && blocks[j].most == m; };
        size_t from = k, end = k + 1;
        while (from > lo / BLOCK && from + HELD_LOOK > k && same(from - 1))
            --from;
        while (end < blocks.size() && end < k + HELD_LOOK && same(end))
            ++end;
        return {.from = from * BLOCK,
                .end = std::min(end * BLOCK, s.size() + 1),
                .flat = true,
                .same = m.fill()};
    }
    Down down_about(size_t x)
    {
        if (blocks.empty())
            return {};
        // From the block's own: those that hold its last place, or none when no others.
        const Block& b = blocks[x / BLOCK];
        if (b.down_top != 0 && b.down_from <= x)
            return {.from = b.down_from,
                    .end = std::min<size_t>(b.down_top, s.size() + 1),
                    .top = b.down_top,
                    .start = b.down_from};
        if (!b.other_down)
            return {};
        const std::vector<UploadCommand>& in = commands_in(x / BLOCK);
        const UploadCommand* one = nullptr;
        for (const UploadCommand& c : in)
            if (c.start < x && x < c.end && std::exchange(one, &c) != nullptr)
                return {};  // two commands there
        if (!one || x < one->letters)
            return {};
        const UploadCommand& c = *one;
        Down d{.from = c.letters, .end = c.end, .top = c.end, .start = c.start};
        if (c.kind == RECORD && x < c.data)
            d.end = d.top = c.data;
        else if (c.kind == RECORD)
            d.from = c.data;
        else if (c.kind != PARAMS || c.next < std::min(c.end, s.size()))
            return {};  // a '#' command's, or parameters that commands begin inside
        else if (c.lead != UploadLead::NONE)
            d.from = c.lead_at + 1;
        // No other command's places among them: from past those of the commands before it.
        d.from = std::max(d.from, x / BLOCK * BLOCK);
        for (const UploadCommand& o : in)
            if (&o != one && o.start < c.start)
                d.from = std::max(d.from, o.end);
        d.end = std::min(d.end, s.size() + 1);
        return d.from <= x ? d : Down{};
    }

    // The most of blocks x to y (excluded), whole.
    UploadFill span_most(size_t x, size_t y)
    {
        if (y > x + FAN)
            know_levels();
        Most m;
        while (x < y) {
            ++looked;
            const int l = unit_at(x, y, [](const Most&) { return true; });
            m.add(unit_most(l, x));
            x += l < 0 ? 1 : unit_blocks(l);
        }
        return m.fill();
    }

    // The same, the places from a that lie in `known`, and then in those that count down at the
    // block's end, taken from them.
    UploadFill exact(size_t a, size_t z, const Down& known)
    {
        const Block& b = blocks[a / BLOCK];
        UploadFill f;
        for (const Down& d : {known, Down{.from = b.down_from,
                                     .end = std::min<size_t>(b.down_top, s.size() + 1),
                                     .top = b.down_top}}) {
            if (a < d.from || a >= d.end)
                continue;
            f.bytes = std::max(f.bytes, d.top - a);
            if (d.end > z)
                return f;
            a = d.end;
        }
        return upload_fill_max(f, exact(a, z));
    }

    // The stretch from a to z (a <= z <= the stream's size): its whole blocks' most, and its ends
    // read where their blocks need more (the places of `known` that count down, from it).
    UploadFill ask(size_t a, size_t z, const Down& known)
    {
        lo = a;
        hi = z;
        held_known = false;
        if (blocks.empty())
            return answer = UploadReader(s).fill_over(a, z);
        const size_t kl = a / BLOCK, kh = z / BLOCK;
        if (kl == kh)
            return answer = exact(a, z, known);
        // An end's block gives its most where the end takes in the places that need it, else
        // it is read where it may need more than the rest.
        const Block &bl = blocks[kl], &bh = blocks[kh];
        UploadFill f = span_most(kl + 1, kh);
        const bool lo_whole = bl.known(a % BLOCK, false, f);
        const bool hi_whole = bh.known(z % BLOCK, true, f);
        if (!lo_whole && needs_more(bl.most.fill(), f))
            f = upload_fill_max(f, exact(a, kl * BLOCK + BLOCK - 1, known));
        if (!hi_whole && needs_more(bh.most.fill(), f))
            f = upload_fill_max(f, exact(kh * BLOCK, z));
        return answer = f;
    }

    UploadFill at(size_t n) { return blocks.empty() ? UploadReader(s).fill_at(n) : exact(n, n); }

    // The first place past the stretch that needs more than its answer (looked for HELD_LOOK
    // blocks or groups far).
    size_t find_held_hi()
    {
        const size_t size = s.size();
        if (hi >= size)
            return SIZE_MAX;
        if (blocks.empty())
            return hi + 1;
        size_t k = (hi + 1) / BLOCK;
        if ((hi + 1) % BLOCK != 0) {
            if (needs_more(blocks[k].most.fill(), answer) &&
                needs_more(exact(hi + 1, std::min(k * BLOCK + BLOCK - 1, size)), answer))
                return hi + 1;
            ++k;
        }
        know_levels();
        const auto less = [this](const Most& m) { return !needs_more(m.fill(), answer); };
        for (size_t steps = 0; k < blocks.size(); ++steps) {
            ++looked;
            if (steps == HELD_LOOK)
                return k * BLOCK;
            const int l = unit_at(k, SIZE_MAX, less);
            if (l < 0 && !less(blocks[k].most))
                return k * BLOCK;
            k += l < 0 ? 1 : unit_blocks(l);
        }
        return SIZE_MAX;
    }

    // How far lo may move on with the answer the same: each part of it is given by a place of the
    // stretch, the last of which lo must not pass (one of hi's block's places, read; a block's
    // between, its first; lo's block's, lo).
    size_t find_held_lo()
    {
        const UploadFill& f = answer;
        bool bytes = f.bytes > 0, numbers = f.numbers > 0, ends = f.ends_number,
             lead = f.lead != UploadLead::NONE;
        const auto gives = [&](const UploadFill& g) {
            return (bytes && g.bytes == f.bytes) || (numbers && g.numbers == f.numbers) ||
                   (ends && g.ends_number) || (lead && g.lead == f.lead);
        };
        size_t limit = SIZE_MAX;
        const auto take = [&](const UploadFill& g, size_t until) {
            if (!gives(g))
                return;
            limit = std::min(limit, until);
            bytes = bytes && g.bytes != f.bytes;
            numbers = numbers && g.numbers != f.numbers;
            ends = ends && !g.ends_number;
            lead = lead && g.lead != f.lead;
        };
        const size_t kl = lo / BLOCK, kh = hi / BLOCK;
        if (!blocks.empty() && kh > kl) {
            know_levels();
            take(exact(kh * BLOCK, hi), kh * BLOCK + 1);
            // Back from hi's block: a unit that gives none of what is still looked for is
            // passed over whole.
            for (size_t k = kh, steps = 0; (bytes || numbers || ends || lead) && k > kl + 1;) {
                ++looked;
                if (++steps > HELD_LOOK)
                    return lo + 1;
                int l = -1;
                for (size_t n = FAN;
                     size_t(l + 1) < levels.size() && k % n == 0 && k >= kl + 1 + n &&
                     !gives(levels[size_t(l + 1)][k / n - 1].fill());
                     n *= FAN)
                    ++l;
                if (l >= 0) {
                    k -= unit_blocks(l);
                    continue;
                }
                --k;
                take(blocks[k].most.fill(), k * BLOCK + 1);
            }
        }
        if (bytes || numbers || ends || lead)
            limit = std::min(limit, lo + 1);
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

    std::span<const uint8_t> s;
    std::vector<Block> blocks;  // the places 0 to the stream's size, BLOCK a block
    // The most of each FAN blocks, of each FAN of those, and so on up to one for all.
    std::vector<std::vector<Most>> levels;
    std::vector<Long> longs;  // in order of their start
    Most most;
    // The commands a place of each of two blocks lies in, and which was asked for longer ago.
    struct Here {
        size_t block = SIZE_MAX;
        std::vector<UploadCommand> commands;
    } here[2];
    bool older = false;
    size_t read = 0;    // the stream's bytes read
    size_t looked = 0;  // bytes and blocks looked at by the questions
    // The last stretch asked for, its answer and, once asked, where it holds.
    size_t lo = 0, hi = 0;
    UploadFill answer{};
    bool held_known = false;
    size_t held_lo = 0, held_hi = 0;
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
    Table& t = table();
    return t.blocks.empty() ? upload_fill_most(s_) : t.most.fill();
}

UploadFill UploadWindow::look_up(size_t lo, size_t hi)
{
    Table& t = table();
    const size_t size = s_.size();
    lo = std::min(lo, size);
    hi = std::max(std::min(hi, size), lo);
    const UploadFill f =
        t.ask(lo, hi,
              down_.flat ? Table::Down{}
                         : Table::Down{.from = down_.from, .end = down_.end, .top = down_.top});
    // The places about hi that count down, or about lo where they hold the whole stretch: the
    // next stretches within them are answered at once (and this one, when it lies within them).
    Table::Down d = t.down_about(hi);
    // (Where they begin at hi's block, they may begin before it, in a command begun before lo.)
    if (d.from > lo && (d.end <= hi || (d.from == hi / BLOCK * BLOCK && d.start < lo))) {
        const Table::Down at_lo = t.down_about(lo);
        if (at_lo.from <= lo && hi < at_lo.end)
            d = at_lo;
    }
    // Else those about hi that each need the same.
    if (d.end == 0)
        d = t.same_about(hi, lo);
    down_ = {.from = d.from,
             .end = d.end,
             .top = d.top,
             .flat = d.flat,
             .same = d.same,
             .lo = lo,
             .held = d.from <= lo && hi < d.end};
    return f;
}

UploadFill UploadWindow::fill_at(size_t n)
{
    return n > s_.size() ? UploadFill{} : table().at(n);
}

size_t UploadWindow::held_lo()
{
    if (down_.held)
        return down_.lo + 1;
    Table& t = table();
    t.know_held();
    return t.held_lo;
}

size_t UploadWindow::held_hi()
{
    if (down_.held)
        return down_.end;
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

size_t UploadWindow::table_bytes() const
{
    if (!t_)
        return 0;
    size_t levels = 0;
    for (const auto& l : t_->levels)
        levels += sizeof l + l.capacity() * sizeof(Most);
    return sizeof(Table) + t_->blocks.capacity() * sizeof(Block) + levels +
           t_->longs.capacity() * sizeof(Long);
}
