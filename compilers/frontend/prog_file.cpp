// Reading an upload file's header facts.
#include "frontend/prog_file.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/ascii.h"
#include "seriallink/port_discovery.h"

namespace {

size_t find(std::string_view text, std::string_view what)
{
    return text.find(what);
}

// A decimal number at pos (optional '-'); pos moves past it. False when there is none.
bool read_int(std::string_view text, size_t& pos, int32_t& out)
{
    // pos and out change only on success, so a lone '-' leaves both as they were.
    bool neg = pos < text.size() && text[pos] == '-';
    size_t p = pos + (neg ? 1 : 0);
    int64_t v = 0;
    size_t start = p;
    // Nine digits at most keep the value within int32_t; a tenth stays unread at pos.
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 9)
        v = v * 10 + (text[p++] - '0');
    if (p == start)
        return false;
    out = int32_t(neg ? -v : v);
    pos = p;
    return true;
}

// Reads up to eight hex digits, as many as a uint32_t holds, and moves pos past them. Unlike
// read_int it sets out to 0 when there are none.
bool read_hex(std::string_view text, size_t& pos, uint32_t& out)
{
    uint32_t v = 0;
    size_t start = pos;
    while (pos < text.size() && pos - start < 8) {
        const int d = ascii_hex_value(text[pos]);
        if (d < 0)
            break;
        v = v * 16 + uint32_t(d);
        ++pos;
    }
    out = v;
    return pos > start;
}

// "#TP" number ",$" hex from pos on; pos moves past what was read.
void read_tp(std::string_view head, size_t& pos, int32_t& number, uint32_t& hex)
{
    // pos stands on the '#' of "#TP". When ",$" does not follow the number, hex keeps the caller's
    // value.
    pos += 3;
    if (read_int(head, pos, number) && head.substr(pos, 2) == ",$") {
        pos += 2;
        read_hex(head, pos, hex);
    }
}

}  // namespace

size_t prog_head_start(std::span<const uint8_t> file)
{
    const std::string_view intro(TOUCH_BLOCK_INTRO);
    const size_t ready = TOUCH_BLOCK_AT + TOUCH_BLOCK_SIZE - 5;
    // A shorter file cannot hold the whole block, and substr throws for a start past the end, so
    // the size is tested first.
    if (file.size() < TOUCH_BLOCK_AT + TOUCH_BLOCK_SIZE)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    if (bytes.substr(TOUCH_BLOCK_AT, intro.size()) != intro || bytes.substr(ready, 5) != "Ready")
        return 0;
    return TOUCH_BLOCK_AT + TOUCH_BLOCK_SIZE;
}

bool prog_read_facts(std::span<const uint8_t> file, std::span<const uint8_t> close,
                     ProgFileFacts& facts, const ProgHead& form)
{
    // closed and head_at are filled in before the marker is looked for, so they hold even when the
    // result is false.
    facts = ProgFileFacts{};
    facts.closed = !close.empty() && file.size() >= close.size() &&
                   std::equal(close.begin(), close.end(), file.end() - ptrdiff_t(close.size()));
    facts.head_at = form.touch_block ? prog_head_start(file) : 0;
    // The searches below see only this window of form.scan bytes, counted from the head's start.
    const size_t head_len = std::min(file.size() - facts.head_at, form.scan);
    std::string_view head(reinterpret_cast<const char*>(file.data() + facts.head_at), head_len);

    const std::string_view marker(form.marker);
    size_t p = find(head, marker);
    if (p == std::string_view::npos)
        return false;
    facts.has_program = true;
    p += marker.size();
    size_t e = p;
    // The casts matter where char is signed: a byte from 0x80 up would otherwise be negative. Such
    // a byte ends the model name, as a blank or control byte does.
    while (e < head.size() && (unsigned char)head[e] > ' ' && (unsigned char)head[e] < 0x80)
        ++e;
    facts.model = std::string(head.substr(p, e - p));

    p = find(head, "#TP");
    if (p != std::string_view::npos) {
        // With two areas, "#TP100,$200#TP300,$AB" gives first_length 100, second_start 0x200,
        // size_needed 300 and check 0xAB. With one area the first entry alone counts: size 100,
        // check 0x200.
        if (form.two_areas) {
            uint32_t start = 0;
            read_tp(head, p, facts.first_length, start);
            facts.second_start = int32_t(std::min<uint32_t>(start, 0x7FFFFFFF));
            p = head.find("#TP", p);
        }
        if (p != std::string_view::npos)
            read_tp(head, p, facts.size_needed, facts.check);
    }
    p = find(head, "#BR1,");
    if (p != std::string_view::npos) {
        p += 5;
        for (int i = 0; i < 6; ++i) {
            // The first value that is not a number ends the list, and the remaining entries stay
            // 0.
            if (!read_int(head, p, facts.bar[i]))
                break;
            if (p < head.size() && head[p] == ',')
                ++p;
        }
    }
    p = find(head, "\033&EI2C");
    // The marker is six bytes long, as \033 is a single one, so the address is the byte at p + 6
    // and must still lie within the window.
    if (p != std::string_view::npos && p + 6 < head.size()) {
        facts.i2c_address = (unsigned char)head[p + 6];
        facts.i2c_size_kb = find(head.substr(p), "\033ZTto 64") != std::string_view::npos ? 64 : 32;
    }
    return true;
}

int prog_model_row(std::span<const ModuleInfo> table, const std::string& model)
{
    int row = module_find_by_name(table, model);
    // A whole-name match wins. Words under four characters do not go on to the prefix search,
    // where they could fit unrelated rows.
    if (row >= 0 || model.size() < 4)
        return row;
    int found = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        std::string_view name = module_name(table[i]);
        if (name.size() > model.size() && stristr(name.substr(0, model.size()), model) == 0) {
            // A second fit makes the word ambiguous: "Zolt418" names no row when the table has
            // both a Zolt418-A and a Zolt418-C.
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

namespace {

// Calls each(area, byte address, data offset, length) for every memory-write record of the
// file in the areas (ESC '&' letter address length 'W' data), in file order.
template <typename Each>
void each_record(std::span<const uint8_t> file, std::span<const ProgArea> areas, Each each)
{
    // Reads a little-endian number: the bytes 34 12 give 0x1234.
    auto number = [&](size_t at, size_t width) {
        uint32_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= uint32_t(file[at + i]) << (8 * i);
        return v;
    };
    for (size_t i = 0; i + 4 <= file.size();) {
        const ProgArea* area = nullptr;
        if (file[i] == 0x1B && file[i + 1] == '&')
            for (const ProgArea& a : areas)
                if (file[i + 2] == a.letter)
                    area = &a;
        const size_t width = area ? size_t(std::clamp(area->address_bytes, 1, 4)) : 0;
        // ESC, '&' and the letter, then address and length of width bytes each, then 'W': 8 bytes
        // for a width of 2.
        const size_t head = 3 + 2 * width + 1;
        if (!area || i + head > file.size() || file[i + head - 1] != 'W') {
            ++i;
            continue;
        }
        // The address counts units from the area's base: base 0x1000, unit 2 and number 0x10 give
        // byte 0x1020.
        const uint64_t address = uint64_t(area->base) +
                                 uint64_t(number(i + 3, width)) * uint64_t(std::max(area->unit, 1));
        const uint64_t length = number(i + 3 + width, width);
        // A length past the file's end, or a false from each, means these bytes are not taken as a
        // record, and the search resumes one byte on. An accepted record is skipped whole, so its
        // data is not searched for further records.
        if (length > file.size() - i - head || !each(*area, address, i + head, length)) {
            ++i;
            continue;
        }
        i += head + size_t(length);
    }
}

}  // namespace

std::vector<uint8_t> prog_image_of(std::span<const uint8_t> file, std::span<const ProgArea> areas,
                                   size_t limit)
{
    std::vector<uint8_t> image;
    each_record(file, areas, [&](const ProgArea&, uint64_t address, size_t at, uint64_t length) {
        // Compared by subtraction, so address + length cannot overflow in the test.
        if (address > limit || length > limit - address)
            return false;
        // The image ends at the highest byte written; gaps are filled with 0xFF, and a later
        // record overwrites an earlier one.
        if (image.size() < address + length)
            image.resize(size_t(address + length), 0xFF);
        std::copy_n(file.begin() + ptrdiff_t(at), length, image.begin() + ptrdiff_t(address));
        return true;
    });
    return image;
}

int64_t prog_file_offset_of(std::span<const uint8_t> file, std::span<const ProgArea> areas,
                            const ProgArea& area, uint32_t address)
{
    const uint64_t byte =
        uint64_t(area.base) + uint64_t(address) * uint64_t(std::max(area.unit, 1));
    int64_t found = -1;
    each_record(file, areas, [&](const ProgArea& a, uint64_t from, size_t at, uint64_t length) {
        // Returns true for every record, so the walk skips data as a whole even after the hit. A
        // record from 0x100 with its data at offset 50 has byte 0x104 at offset 54.
        if (found < 0 && a.letter == area.letter && byte >= from && byte - from < length)
            found = int64_t(at + (byte - from));
        return true;
    });
    return found;
}

bool prog_load_file(FILE* file, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!file)
        return false;
    uint8_t buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        // Above 64 MiB reading stops with false, and bytes keeps what was read so far.
        if (bytes.size() > (64u << 20))  // no upload file comes near this
            return false;
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    return !std::ferror(file);
}
