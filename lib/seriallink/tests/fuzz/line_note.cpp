// Reads arbitrary bytes as a line's note (the file any program may have left, or a damaged
// one). What must always hold: no read past the text; a note it takes, written out again,
// reads back as the same note and is written the same way, also padded with spaces as an
// update in place leaves it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "seriallink/line_note.h"

namespace {

bool parse_text(const std::string& text, LineNote& out)
{
    return line_note_parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           out);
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
    return 0;
}
