/*
 * Turns glyphs into FH7 records and takes ready ones apart again. A font text and a 1-bit glyph
 * block follow the same path: the source is measured first, its glyph widths and data total are
 * checked, start_record lays out header, width table and zeroed glyph data, and only then are the
 * rows filled in through glyph_rows. A ready record is instead checked field by field and copied
 * whole. All of them fill a FontRecordInfo, whose widths also feed the printed width list.
 */
#include "frontend/font_record.h"

#include <algorithm>

#include "frontend/compiler_profile.h"
#include "frontend/report.h"
#include "imaging/picture/byteio.h"
#include "imaging/fonts/font_text.h"
#include "imaging/formats/g16_block.h"

namespace {

// Rows are padded to whole bytes: width 8 takes 1 byte, width 9 takes 2. Width 0 gives 0, so a
// code without a glyph occupies no glyph data.
size_t row_bytes(int width)
{
    return size_t((width + 7) / 8);
}

// Header and width table of a record whose glyph sizes are known; glyph data zeroed.
void start_record(FontRecordInfo& r)
{
    // The caller must have set first, last, height and one width per code, and must have held the
    // data total to MAX_GLYPH_DATA, because the offsets below are stored in 16 bits.
    const size_t codes = size_t(r.last - r.first + 1);
    size_t data = 0;
    for (uint8_t w : r.widths)
        data += size_t(r.height) * row_bytes(w);
    r.bytes.assign(FontRecordInfo::HEADER_SIZE + 3 * codes + data, 0);
    uint8_t* h = r.bytes.data();
    h[0] = 'F';
    h[1] = 'H';
    h[2] = '7';
    h[3] = r.monospaced ? 1 : 0;
    h[4] = uint8_t(r.first);
    h[5] = uint8_t(r.last);
    h[6] = uint8_t(r.width);
    h[7] = uint8_t(r.height);
    put_le16(h + 8, uint32_t(FontRecordInfo::HEADER_SIZE + 3 * codes));
    // Offsets run on in code order. With height 8 and widths 5, 0 and 9 they are 0, 8 and 8: the
    // empty code shares its offset with the next glyph, and only its zero width tells them apart.
    size_t offset = 0;
    for (size_t i = 0; i < codes; ++i) {
        uint8_t* e = h + FontRecordInfo::HEADER_SIZE + 3 * i;
        e[0] = r.widths[i];
        put_le16(e + 1, uint32_t(offset));
        offset += size_t(r.height) * row_bytes(r.widths[i]);
    }
}

// The lines of a text (a last line without its end counts).
int text_line_count(std::string_view text)
{
    const int ends = int(std::count(text.begin(), text.end(), '\n'));
    return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Works only after start_record, since it reads the data start and the glyph's offset back from
// the record. The code must lie in first..last, and the pointer is lost once bytes is reassigned.
uint8_t* glyph_rows(FontRecordInfo& r, int code)
{
    const uint8_t* e = r.bytes.data() + FontRecordInfo::HEADER_SIZE + 3 * size_t(code - r.first);
    return r.bytes.data() + get_le16(r.bytes.data() + 8) + get_le16(e + 1);
}

}  // namespace

bool font_record_from_text(CompileContext& ctx, const std::string& path, std::string_view text,
                           FontRecordInfo& r, const FontLoadTexts& texts)
{
    FxtFont font;
    bool bad = false;
    // Marks the text as bad even when a single invalid_text message replaces the located ones, so
    // the load still fails.
    auto fault = [&](const std::string& m, const std::string& file, int line) {
        bad = true;
        if (!texts.invalid_text)
            report_error_location(ctx, m, file, line);
    };
    // An error of the whole font: at the font file's end, or at the source line.
    auto font_error = [&](const std::string& m) {
        if (ctx.profile.font_errors_located)
            report_error_location(ctx, m, path, text_line_count(text));
        else
            report_error(ctx, m);
        return false;
    };
    auto invalid = [&](const std::string& m) {
        if (!texts.invalid_text)
            return font_error(m);
        report_error(ctx, text_format(texts.invalid_text, path.c_str()));
        return false;
    };
    (void)fxt_parse(text, path, font, fault);
    int height = -1, max_width = 0, width0 = -1;
    bool mono = true;
    // The walk goes on after a wrong height, so each glyph that differs from the first one's
    // height gets its own fault.
    for (const FxtGlyph& g : font.glyphs) {
        if (width0 >= 0 && g.width != width0)
            mono = false;
        if (width0 < 0)
            width0 = g.width;
        max_width = std::max(max_width, g.width);
        if (height < 0)
            height = g.height();
        else if (g.height() != height)
            fault(text_format("wrong character height (ASCII NR. %d)", g.code), path,
                  g.end_line - 1);
    }
    // The empty message is never shown here, as invalid reports invalid_text in its place. Without
    // invalid_text the faults have already been reported.
    if (bad)
        return texts.invalid_text ? invalid("") : false;
    if (font.glyphs.empty() || max_width == 0)
        return invalid("no valid Character defined !");
    if (height > 255 || max_width > 255)
        return invalid("Fontmatrix is too big (max. 255 x 255 dots) !");
    r = FontRecordInfo{};
    r.first = font.first;
    r.last = font.last;
    r.width = max_width;
    r.height = height;
    r.monospaced = mono;
    r.widths.assign(size_t(r.last - r.first + 1), 0);
    int64_t data = 0;
    for (const FxtGlyph& g : font.glyphs) {
        r.widths[size_t(g.code - r.first)] = uint8_t(g.width);
        data += int64_t(height) * int64_t(row_bytes(g.width));
    }
    // Goes to font_error directly, so the byte count is reported even when invalid_text is set.
    // Glyphs of 255 x 255 dots take 32 * 255 = 8160 bytes each: eight fit with 65280, a ninth does
    // not.
    if (data > FontRecordInfo::MAX_GLYPH_DATA)
        return font_error(
            text_format("Fontdatasize = %d Bytes is too big (max. 65536 Byte) !", int(data)));
    start_record(r);
    for (const FxtGlyph& g : font.glyphs) {
        uint8_t* rows = glyph_rows(r, g.code);
        // Only ink is written, relying on the zeroed data for the rest. Column 10 falls into byte
        // 1 of its row, as bit 0x80 >> 2 = 0x20.
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.rows[size_t(y)][size_t(x)] == '#')
                    rows[size_t(y) * row_bytes(g.width) + size_t(x / 8)] |=
                        uint8_t(0x80 >> (x % 8));
    }
    return true;
}

bool build_font_record(const EncodedBlock& block, FontRecordInfo& r)
{
    const std::span<const uint8_t> b = block.bytes();
    if (b.size() < ImageBlock::HEADER_SIZE || b[10] != 1)
        return false;
    r = FontRecordInfo{};
    r.first = b[16];
    r.last = b[17];
    r.width = get_le16(b.data() + 18) & 0xFF;
    r.height = get_le16(b.data() + 20) & 0xFF;
    r.monospaced = b[15] == 3;
    if (r.last < r.first)
        return false;
    const size_t codes = size_t(r.last - r.first + 1);
    if (b.size() < ImageBlock::HEADER_SIZE + ImageBlock::ENTRY_SIZE * codes)
        return false;
    r.widths.assign(codes, 0);
    int64_t data = 0;
    for (size_t i = 0; i < codes; ++i) {
        const uint8_t* e = b.data() + ImageBlock::HEADER_SIZE + ImageBlock::ENTRY_SIZE * i;
        const int w = get_le16(e);
        // Entries of width 0 skip the other tests. As r.height holds only the low byte, a glyph
        // higher than 255 dots cannot match it and is refused here.
        if (w > 255 || (w && (get_le16(e + 2) != r.height || (e[7] & 0x80))))
            return false;
        r.widths[i] = uint8_t(w);
        data += int64_t(r.height) * int64_t(row_bytes(w));
    }
    if (data > FontRecordInfo::MAX_GLYPH_DATA)
        return false;
    start_record(r);
    for (size_t i = 0; i < codes; ++i) {
        if (!r.widths[i])
            continue;
        const uint8_t* e = b.data() + ImageBlock::HEADER_SIZE + ImageBlock::ENTRY_SIZE * i;
        // Block offsets have 24 bits and count from the start of the block, unlike the record's,
        // which count from its glyph data.
        const size_t offset = size_t(e[4]) | size_t(e[5]) << 8 | size_t(e[6]) << 16;
        const size_t bytes = size_t(r.height) * row_bytes(r.widths[i]);
        // Comparing the remaining size, after the offset itself is known to be inside, keeps the
        // subtraction from wrapping below zero.
        if (offset > b.size() || b.size() - offset < bytes)
            return false;
        std::copy_n(b.data() + offset, bytes, glyph_rows(r, r.first + int(i)));
    }
    return true;
}

bool font_record_check(std::span<const uint8_t> b, FontRecordInfo& r)
{
    if (b.size() < FontRecordInfo::HEADER_SIZE || b[0] != 'F' || b[1] != 'H' || b[2] != '7')
        return false;
    r = FontRecordInfo{};
    r.monospaced = b[3] != 0;
    r.first = b[4];
    r.last = b[5];
    r.width = b[6];
    r.height = b[7];
    if (r.last < r.first || r.height == 0)
        return false;
    const size_t codes = size_t(r.last - r.first + 1);
    const size_t data_at = get_le16(b.data() + 8);
    // The data must start right behind the width table: codes 32..126 are 95 entries, so 16 + 285
    // = 301.
    if (data_at != FontRecordInfo::HEADER_SIZE + 3 * codes || b.size() < data_at)
        return false;
    const size_t data_size = b.size() - data_at;
    r.widths.assign(codes, 0);
    for (size_t i = 0; i < codes; ++i) {
        const uint8_t* e = b.data() + FontRecordInfo::HEADER_SIZE + 3 * i;
        const size_t offset = get_le16(e + 1), need = size_t(r.height) * row_bytes(e[0]);
        // An empty code needs no bytes, so its offset may equal the data size. Offsets need not
        // ascend, and glyphs may share rows.
        if (e[0] > r.width || offset > data_size || data_size - offset < need)
            return false;
        r.widths[i] = e[0];
    }
    r.bytes.assign(b.begin(), b.end());
    return true;
}

// The record must be filled: a default one spans code 0 but has no widths to index.
std::string font_width_list(const FontRecordInfo& r, int32_t per_line)
{
    std::string out = "             width:";
    int entries = 0;
    for (int c = r.first; c <= r.last; ++c) {
        const int w = r.widths[size_t(c - r.first)];
        if (!w)
            continue;
        if (c >= 32)
            out += text_format("%3d:'%c'=%3d  ", c, c, w);
        else
            out += text_format("%3d:---=%3d  ", c, w);
        if (per_line > 0 && ++entries % per_line == 0)
            out += "\r\n                   ";
    }
    return out + "\r\n";
}
