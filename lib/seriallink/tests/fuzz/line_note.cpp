// Reads arbitrary bytes as a line's note (the file any program may have left, or a damaged
// one). What must always hold: no read past the text; a note it takes, written out again,
// reads back as the same note and is written the same way, also padded with spaces as an
// update in place leaves it. A reader takes a note exactly when it holds within the reader's
// bounds: a rate of the reader's table, a protocol the reader's modules speak, frames no larger
// than theirs (and than a frame of that protocol holds), a fill and a most no longer than their
// longest record, and a wait no longer than a port's queue and that fill take to carry at the
// note's rate, with a second each side as a send notes it ahead.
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
    hold_to(note, LineNoteBounds{});
    hold_to(note, LineNoteBounds{.rates = ZOLT_RATES, .short_frames = false, .fill_max = 512});
    hold_to(note,
            LineNoteBounds{.rates = TWO_RATES, .small = false, .chunk_max = 1024, .fill_max = 100});
    return 0;
}
