// Reads arbitrary bytes as a line's note (the file any program may have left, or a damaged
// one). What must always hold: no read past the text; a note it takes, written out again,
// reads back as the same note and is written the same way, also padded with spaces as an
// update in place leaves it. A note that holds within a reader's bounds asks no more of the
// line than they allow: a rate of the reader's table, a fill no longer than its longest record
// (and a few bytes that end numbers), a wait no longer than a port's queue and that fill take
// to carry at the note's rate.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "seriallink/upload_fill.h"

namespace {

bool parse_text(const std::string& text, LineNote& out)
{
    return line_note_parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           out);
}

constexpr int64_t NOW_MS = 5000000;
constexpr int ZOLT_RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// What a taken note makes the next program do, held to bounds.
void hold_to(const LineNote& note, const LineNoteBounds& bounds)
{
    if (!line_note_check(note, bounds, NOW_MS).empty())
        return;
    if (note.rate < 1200)
        std::abort();
    const std::vector<uint8_t> fill = upload_fill_bytes(note.fill, note.rate);
    if (fill.size() > bounds.fill_max + 1 + 2 * 255 + 8)
        std::abort();
    const int64_t wait = note.busy_until_ms - NOW_MS;
    const int64_t line =
        (int64_t(COM_UNCOUNTED_HOLD + bounds.fill_max) * 10 * 1000) / note.rate + 3000;
    if (wait > line)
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
    return 0;
}
