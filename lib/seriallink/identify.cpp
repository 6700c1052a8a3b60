// Module identification and the baud command.
#include "seriallink/identify.h"

#include <cstring>

#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"

namespace {

// Low byte first: 64 1 gives 320. The caller makes sure that at + 1 is inside the data.
int le16(std::span<const uint8_t> d, size_t at)
{
    return d[at] | d[at + 1] << 8;
}

// An even code is the width itself, so 240 means 240 dots, while 65 means 320.
void decode_short(uint8_t code, uint8_t height, uint8_t letter, ModuleIdent& out)
{
    out = {};
    out.form = ID_SHORT;
    out.display = {code & 1 ? code + 255 : code, height, letter, 2, 'A'};
}

void decode_long(std::span<const uint8_t> r, ModuleIdent& out)
{
    out = {};
    out.form = ID_LONG;
    out.display = {le16(r, 3), le16(r, 5), r[2], power_of_two(r[7]), r[8]};
}

}  // namespace

bool identify_letter_ok(int letter)
{
    return letter == 'H' || letter == 'V' || letter == 'h' || letter == 'v';
}

// The length alone chooses the form; the content is not checked. An unknown length also clears
// out.
bool identify_decode(std::span<const uint8_t> r, ModuleIdent& out)
{
    switch (r.size()) {
    case ID_SHORT: decode_short(r[0], r[1], r[2], out); return true;
    case ID_LONG: decode_long(r, out); return true;
    case ID_NEWEST:
        out = {};
        out.form = ID_NEWEST;
        out.display = {le16(r, 4), le16(r, 6), 'H', power_of_two(r[8]), 'A'};
        out.video_width = le16(r, 10);
        out.video_height = le16(r, 12);
        return true;
    default: out = {}; return false;
    }
}

// The result can change as bytes arrive: 255 alone gives 9, but 255 followed by 100 gives 3, so
// ask again after the second byte.
size_t identify_answer_length(std::span<const uint8_t> got)
{
    if (got.empty())
        return 0;
    if (got[0] == 255 && (got.size() == 1 || got[1] == 255))
        return ID_LONG;
    return ID_SHORT;
}

bool identify_read_raw(PortConfig& pc, int first, int ticks, bool letter_test, ModuleIdent& out)
{
    out = {};
    if (first < 0)
        return false;
    uint8_t r[ID_LONG] = {uint8_t(first)};
    for (int i = 1; i < 3; ++i) {
        // The wait applies to each byte, so a long reply may take up to eight times ticks.
        int b = com_read_byte(pc, ticks);
        if (b < 0)
            return false;
        r[i] = uint8_t(b);
    }
    // The letter is the third byte in both forms, so one test serves both and rejects noise before
    // six more bytes are waited for.
    if (letter_test && !identify_letter_ok(r[2]))
        return false;
    if (r[0] == 255 && r[1] == 255) {
        for (int i = 3; i < ID_LONG; ++i) {
            int b = com_read_byte(pc, ticks);
            if (b < 0)
                return false;
            r[i] = uint8_t(b);
        }
        decode_long(r, out);
        return true;
    }
    decode_short(r[0], r[1], r[2], out);
    return true;
}

int identify_row(std::span<const ModuleInfo> table, const ModuleIdent& ident)
{
    if (ident.form == ID_NONE)
        return -1;
    return module_find_display(table, ident.display, ModuleMatch::TURNED);
}

std::vector<uint8_t> baud_command(BaudForm form, int rate, bool newest_crlf)
{
    int index = baud_index(rate);
    switch (form) {
    case BaudForm::LONG: {
        std::vector<uint8_t> cmd = {0x1B, 'X', 1, 0x1B, '+'};
        // An unknown rate still yields the five leading bytes, unlike SHORT, where the result is
        // empty and callers must check for that.
        if (index >= 0 && index <= 9)
            cmd.push_back(uint8_t(index));
        return cmd;
    }
    case BaudForm::SHORT:
        if (index < 0)
            return {};
        return {0x1B, '+', uint8_t(index)};
    case BaudForm::NEWEST: {
        // The rate goes out as decimal text, so it needs no index: 921600 gives "#XCR921600" and
        // the line end.
        std::string text = "#XCR" + std::to_string(rate) + (newest_crlf ? "\r\n" : "\n");
        return {text.begin(), text.end()};
    }
    }
    return {};
}
