// Reads arbitrary bytes as a line's note (the file any program may have left, or a damaged
// one). What must always hold: no read past the text; a note it takes, written out again,
// reads back as the same note and is written the same way, also padded with spaces as an
// update in place leaves it. A reader takes a note exactly when it holds within the reader's
// bounds: a rate of the reader's table, a protocol the reader's modules speak, frames no larger
// than theirs (and than a frame of that protocol holds), a fill and a most no longer than their
// longest record, and a wait no longer than a port's queue and that fill take to carry at the
// note's rate, with a second each side as a send notes it ahead. A reader takes each number of
// a note up to its bound and refuses one just past it. The corpus holds a note exactly at each
// bound and one just past it, so that the replay of the normal tests catches any bound moved by
// one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "seriallink/baud_rates.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "seriallink/proto_frame.h"
#include "seriallink/upload_fill.h"

namespace {

bool parse_text(const std::string& text, LineNote& out)
{
    return line_note_parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           out);
}

constexpr int64_t NOW_MS = 5000000;
constexpr int ZOLT_RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int TWO_RATES[] = {9600, 115200};
// A reader whose longest wait at its rate is a whole number of ms: a bound that counts the line's
// time rounded up no further than it must.
constexpr int SLOW_RATE[] = {1200};
// What a send notes ahead of the line's time, and as much again to spare.
constexpr uint64_t BUSY_SPARE_MS = 2000;

// Whether the note holds within bounds at NOW_MS, read from the bounds alone.
bool within(const LineNote& n, const LineNoteBounds& b)
{
    const std::span<const int> rates = b.rates.empty() ? std::span<const int>(BAUD_RATES) : b.rates;
    if (std::find(rates.begin(), rates.end(), n.rate) == rates.end() || n.rate <= 0)
        return false;
    if ((n.protocol == PROTOCOL_SMALL && !b.small) ||
        (n.protocol == PROTOCOL_SHORT && !b.short_frames))
        return false;
    const int frame = n.protocol == PROTOCOL_SMALL ? SP_SMALL_MAX : SP_SHORT_MAX;
    const int chunk_max = b.chunk_max > 0 ? std::min(b.chunk_max, frame) : frame;
    if (n.chunk < 0 || n.chunk > chunk_max)
        return false;
    if (n.fill.bytes > b.fill_max || n.most.bytes > b.fill_max)
        return false;
    if (n.busy_until_ms <= NOW_MS)
        return true;
    // Both sides positive: no overflow whatever the note says.
    const uint64_t wait = uint64_t(n.busy_until_ms) - uint64_t(NOW_MS);
    const uint64_t rate = uint64_t(n.rate);
    const uint64_t line = ((COM_UNCOUNTED_HOLD + b.fill_max) * 10000 + rate - 1) / rate;
    return wait <= line + BUSY_SPARE_MS;
}

// A reader with these bounds takes the note exactly when it holds within them, and what a
// taken note makes the next program send is its fill, no more.
void hold_to(const LineNote& note, const LineNoteBounds& bounds)
{
    const bool taken = line_note_check(note, bounds, NOW_MS).empty();
    if (taken != within(note, bounds))
        std::abort();
    if (taken && upload_fill_bytes(note.fill, note.rate).size() != note.fill.size())
        std::abort();
}

// The text with the line of word (its first word) holding rest; added at the end where there is
// none.
std::string with_line(const std::string& text, const std::string& word, const std::string& rest)
{
    const std::string head = "\n" + word + " ";
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return text + word + " " + rest + "\n";
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at + head.size()) + rest + text.substr(end);
}

// A note's numbers at each end of what a reader takes, and just past it: the note with one of its
// lines so is taken, and refused.
void hold_parse_bounds(const std::string& text)
{
    const struct {
        const char* word;
        std::string at, past;
    } edges[] = {
        {"rate", "100000000", "100000001"},
        {"rate", "0", "-1"},
        {"protocol", "2", "3"},
        {"protocol", "0", "-1"},
        {"chunk", "65535", "65536"},
        {"chunk", "0", "-1"},
        {"fill", "0 255 1 2", "0 256 1 2"},
        {"fill", "0 255 1 2", "0 255 2 2"},
        {"fill", "0 255 1 2", "0 255 1 3"},
        {"fill", "0 0 0 0", "-1 0 0 0"},
        {"most", "0 255 1 2", "0 256 1 2"},
        {"most", "0 255 1 2", "0 255 2 2"},
        {"most", "0 255 1 2", "0 255 1 3"},
        {"most", "0 0 0 0", "-1 0 0 0"},
        {"device", "0 0", "-1 0"},
        {"protect", "16777215 255", "16777216 255"},
        {"protect", "16777215 255", "16777215 256"},
        {"protect", "0 0", "-1 0"},
        {"boot", std::string(64, 'b'), std::string(65, 'b')},
    };
    LineNote out;
    for (const auto& e : edges) {
        if (!parse_text(with_line(text, e.word, e.at), out) ||
            parse_text(with_line(text, e.word, e.past), out))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LineNote note;
    if (!line_note_parse(std::span(data, size), note))
        return 0;
    const std::string text = line_note_text(note);
    LineNote again;
    if (!parse_text(text, again) || !(again == note) || line_note_text(again) != text)
        std::abort();
    LineNote padded;
    if (!parse_text(text + std::string(64, ' '), padded) || !(padded == note))
        std::abort();
    hold_parse_bounds(text);
    hold_to(note, LineNoteBounds{});
    hold_to(note, LineNoteBounds{.rates = ZOLT_RATES, .short_frames = false, .fill_max = 512});
    hold_to(note,
            LineNoteBounds{.rates = TWO_RATES, .small = false, .chunk_max = 1024, .fill_max = 100});
    hold_to(note, LineNoteBounds{.rates = SLOW_RATE, .fill_max = 100});
    return 0;
}
