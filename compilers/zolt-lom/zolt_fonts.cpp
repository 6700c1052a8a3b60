/*
 * Brings fonts into the flash image for two source keywords. One keyword loads a file that is
 * either a ready binary record or a font text, the other renders a Windows font, encodes it as an
 * image block and repacks that block. Both paths end in a FontRecordInfo, whose bytes are a
 * header, a table of three bytes per code and the glyph rows. The slot number and the free room
 * are checked first, then the size is reported and the record appended, so a font that fails
 * leaves the image unchanged. The Windows path can also write the glyphs out as a font text and an
 * overview bitmap after storing.
 */
#include "zolt-lom/zolt_fonts.h"

#include <algorithm>
#include <cctype>

#include "frontend/overview_chart.h"
#include "frontend/compile_driver.h"
#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/flash_image.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/bmp.h"
#include "imaging/byteio.h"
#include "imaging/font_text.h"
#include "imaging/g16_block.h"
#include "imaging/winfont.h"
#include "platform/file_io.h"
#include "frontend/winfont_line.h"

namespace {

// Slot 0 exists in the table but is refused as a font number.
constexpr int FONT_SLOTS_FIRST = 1;
constexpr uint64_t FONT_FILE_LIMIT = 1 << 20;
// Bounds the size asked of the renderer. The finished glyphs must still pass the tighter limit of
// 255 dots.
constexpr int32_t WINFONT_MAX_HEIGHT = 1000;

// Rows are one bit per dot, padded to whole bytes: 8 dots take 1 byte, 9 take 2, and a width of 0
// takes none.
size_t row_bytes(int width)
{
    return size_t((width + 7) / 8);
}

// Header and width table of a record whose glyph sizes are known; glyph data zeroed.
void start_record(FontRecordInfo& r)
{
    // Both ends count, so codes 32 to 126 give 95 entries. The widths vector must already have
    // exactly this many elements.
    const size_t codes = size_t(r.last - r.first + 1);
    size_t data = 0;
    for (uint8_t w : r.widths)
        data += size_t(r.height) * row_bytes(w);
    // Zero filling matters: the text path sets dots with OR, and codes without a glyph keep a
    // width of 0.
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
    // Start of the glyph data, counted from the start of the record. The offsets in the table
    // count from this point instead.
    put_le16(h + 8, uint32_t(FontRecordInfo::HEADER_SIZE + 3 * codes));
    size_t offset = 0;
    for (size_t i = 0; i < codes; ++i) {
        uint8_t* e = h + FontRecordInfo::HEADER_SIZE + 3 * i;
        e[0] = r.widths[i];
        // The offset has 16 bits, so callers compare the data size with MAX_GLYPH_DATA before
        // coming here. With height 16 and widths 8, 0 and 12 the offsets are 0, 16 and 16, and the
        // data is 48 bytes: an empty code shares the offset of its successor.
        put_le16(e + 1, uint32_t(offset));
        offset += size_t(r.height) * row_bytes(r.widths[i]);
    }
}

// Adds the data start from the header to the code's table offset, so start_record must have run
// and code must lie in first..last. The pointer goes stale when r.bytes is reassigned.
uint8_t* glyph_rows(FontRecordInfo& r, int code)
{
    const uint8_t* e = r.bytes.data() + FontRecordInfo::HEADER_SIZE + 3 * size_t(code - r.first);
    return r.bytes.data() + get_le16(r.bytes.data() + 8) + get_le16(e + 1);
}

// Accepts 1 to font_slots - 1 and refuses a slot whose table entry is already set. It reserves
// nothing; the slot becomes taken in store.
bool font_number_ok(CompileContext& ctx, int n)
{
    const int last = int(ctx.profile.font_slots) - 1;
    if (n < FONT_SLOTS_FIRST || n > last) {
        report_error(ctx, text_format("Fontnumber %d is wrong, (allowed: 1..%d) !", n, last));
        return false;
    }
    if (size_t(n) < ctx.image.font_table.size() && ctx.image.font_table[size_t(n)] != FLASH_UNSET) {
        report_error(ctx, text_format("Fontnumber %d already exists !", n));
        return false;
    }
    return true;
}

// A record that fills the remaining room exactly still fits.
bool fits(const CompileContext& ctx, size_t length)
{
    return length <= flash_room(ctx.image);
}

std::string too_big(const CompileContext& ctx)
{
    return text_format("Fontfile to big, not enough %s memory !", ctx.profile.memory_word);
}

// Expects that font_number_ok and fits have passed, since it checks neither.
void store(CompileContext& ctx, int n, const FontRecordInfo& record)
{
    // The length before the append is the record's start address. Read afterwards, it would point
    // behind the record.
    const int32_t at = ctx.image.length;
    flash_append(ctx.image, record.bytes);
    ctx.image.font_table[size_t(n)] = at;
    ctx.resources.fonts += 1;
    ctx.resources.font_bytes += int32_t(record.bytes.size());
}

void report_size(CompileContext& ctx, const FontRecordInfo& r, const char* indent)
{
    const std::string pad(indent);
    if (r.monospaced)
        report_output(ctx,
                      pad + text_format("size: %dx%d dots, used codes: %d..%d, %d bytes\r\n",
                                        r.width, r.height, r.first, r.last, int(r.bytes.size())),
                      REPORT_ALL);
    else
        report_output(ctx,
                      pad + text_format("height: %d dots, used codes: %d..%d, %d bytes\r\n",
                                        r.height, r.first, r.last, int(r.bytes.size())),
                      REPORT_ALL);
    // The width list goes to the editor and the log alone. The setting is both the switch (0 is
    // off) and the number of entries per line.
    if (ctx.settings.logfont_width != 0)
        report_output(ctx, font_width_list(r, ctx.settings.logfont_width),
                      REPORT_EDITOR | REPORT_LOG);
}

// A font text turned into a record; every error of the text is reported with its line, or
// the build's one message for an invalid text instead.
bool fxt_to_font_record(CompileContext& ctx, const std::string& path, std::string_view text,
                        FontRecordInfo& r, const FontLoadTexts& texts)
{
    FxtFont font;
    bool bad = false;
    // Sets bad even when the message is held back, so a text with faults is refused in both
    // reporting modes.
    auto fault = [&](const std::string& m, const std::string& file, int line) {
        bad = true;
        if (!texts.invalid_text)
            report_error_location(ctx, m, file, line);
    };
    // Returns false so that callers can report and leave in one statement. With invalid_text set,
    // the message passed in is ignored and the path is filled into the build's text.
    auto invalid = [&](const std::string& m) {
        report_error(ctx, texts.invalid_text ? text_format(texts.invalid_text, path.c_str()) : m);
        return false;
    };
    (void)fxt_parse(text, path, font, fault);
    // -1 means "no glyph seen yet"; 0 cannot serve, because a width of 0 is a possible value.
    int height = -1, max_width = 0, width0 = -1;
    bool mono = true;
    for (const FxtGlyph& g : font.glyphs) {
        // Compares defined glyphs only. A gap in the code range later gets width 0 without making
        // the font proportional.
        if (width0 >= 0 && g.width != width0)
            mono = false;
        if (width0 < 0)
            width0 = g.width;
        max_width = std::max(max_width, g.width);
        // The first glyph sets the height. The loop carries on after a mismatch so that each
        // deviating glyph is reported.
        if (height < 0)
            height = g.height();
        else if (g.height() != height)
            fault(text_format("wrong character height (ASCII NR. %d)", g.code), path,
                  g.end_line - 1);
    }
    // Without invalid_text the faults have already been reported one by one, so nothing more is
    // printed.
    if (bad)
        return texts.invalid_text ? invalid("") : false;
    if (font.glyphs.empty() || max_width == 0)
        return invalid("no valid Character defined !");
    // Width and height are stored in one byte each in the record header.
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
    // 256 glyphs of 32 x 64 dots take 256 * 64 * 4 = 65536 bytes, the figure the message names.
    // This error keeps its own text even when invalid_text is set.
    if (data > FontRecordInfo::MAX_GLYPH_DATA) {
        report_error(
            ctx, text_format("Fontdatasize = %d Bytes is too big (max. 65536 Byte) !", int(data)));
        return false;
    }
    // Range, height and widths must be final by now, because the record's size and offsets are
    // computed from them.
    start_record(r);
    for (const FxtGlyph& g : font.glyphs) {
        uint8_t* rows = glyph_rows(r, g.code);
        // The leftmost dot is the top bit of its byte: x = 10 lands in byte 1 with mask 0x80 >> 2
        // = 0x20. Characters other than '#' leave the dot clear.
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.rows[size_t(y)][size_t(x)] == '#')
                    rows[size_t(y) * row_bytes(g.width) + size_t(x / 8)] |=
                        uint8_t(0x80 >> (x % 8));
    }
    return true;
}

}  // namespace

// Fills r from a file of either format and confirms that it fits, but does not touch the image;
// storing is left to the caller.
bool font_file_load(CompileContext& ctx, const std::string& path, FontRecordInfo& r,
                    const FontLoadTexts& texts)
{
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, FONT_FILE_LIMIT)) {
        report_error(ctx, text_format("Cannot Open Fontfile %s !", path.c_str()));
        return false;
    }
    // The size test comes first so that the bytes after it exist. Once a file is taken for a
    // binary record, a failed check is an error and the text parser is not tried.
    if (bytes.size() >= 16 && bytes[0] == 'F' && bytes[1] == 'H' && bytes[2] == '7' &&
        bytes[4] < bytes[5]) {
        if (!font_record_check(bytes, r)) {
            report_error(ctx,
                         text_format("Fontfile %s is not a valid font record !", path.c_str()));
            return false;
        }
        if (!fits(ctx, bytes.size())) {
            report_error(ctx, too_big(ctx));
            return false;
        }
        return true;
    }
    // A view into bytes without a copy, so bytes must outlive the parse.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!fxt_to_font_record(ctx, path, text, r, texts))
        return false;
    // The room can be checked only after conversion, since the length of the text says nothing
    // about that of the record.
    if (!fits(ctx, r.bytes.size())) {
        report_error(ctx, too_big(ctx));
        return false;
    }
    return true;
}

namespace {

// The keyword's word and one separator.
void skip_keyword(CompileContext& ctx)
{
    source_skip_word(ctx);
    // At the end of the line there is no separator to step over, and the cursor must not pass the
    // end.
    if (!ctx.at_end())
        ++ctx.cursor;
}

// Returns false for empty data or when the host offers no write_file, which is tested before the
// call. The host's error text is dropped; callers print their own message.
bool write_export(CompileContext& ctx, const std::string& path, const std::string& data)
{
    std::string error;
    return !data.empty() && ctx.io.write_file &&
           ctx.io.write_file(
               context_host_path(ctx, path),
               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
               error);
}

}  // namespace

// Repacks an image block as a font record. Sizes are validated in a first pass over the entries,
// then start_record lays out the target and a second pass copies the rows. On false, r may be
// partly filled and must not be used.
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
    // The whole entry table must be present before the loop reads from it.
    if (b.size() < ImageBlock::HEADER_SIZE + ImageBlock::ENTRY_SIZE * codes)
        return false;
    r.widths.assign(codes, 0);
    int64_t data = 0;
    for (size_t i = 0; i < codes; ++i) {
        const uint8_t* e = b.data() + ImageBlock::HEADER_SIZE + ImageBlock::ENTRY_SIZE * i;
        const int w = get_le16(e);
        // A width of 0 marks a code without a glyph, so its height and flag are not looked at. A
        // real glyph must have the common height, as the record stores just one.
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
        // Block offsets have 24 bits and count from the start of the block, unlike the record's:
        // bytes 10, 2, 0 give 10 + 2 * 256 = 522.
        const size_t offset = size_t(e[4]) | size_t(e[5]) << 8 | size_t(e[6]) << 16;
        const size_t bytes = size_t(r.height) * row_bytes(r.widths[i]);
        // Testing offset against the size first keeps the unsigned subtraction from wrapping.
        if (offset > b.size() || b.size() - offset < bytes)
            return false;
        // Rows are padded to whole bytes on both sides, so they are copied without shifting bits.
        std::copy_n(b.data() + offset, bytes, glyph_rows(r, r.first + int(i)));
    }
    return true;
}

// Validates a finished record and takes a copy of it. Each table entry must point inside the data,
// so glyph_rows can rely on the offsets afterwards.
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
    // The data must begin right behind the table, as start_record writes it; a gap or an overlap
    // is refused.
    if (data_at != FontRecordInfo::HEADER_SIZE + 3 * codes || b.size() < data_at)
        return false;
    const size_t data_size = b.size() - data_at;
    r.widths.assign(codes, 0);
    for (size_t i = 0; i < codes; ++i) {
        const uint8_t* e = b.data() + FontRecordInfo::HEADER_SIZE + 3 * i;
        const size_t offset = get_le16(e + 1), need = size_t(r.height) * row_bytes(e[0]);
        // An empty code needs 0 bytes, so its offset may equal data_size.
        if (e[0] > r.width || offset > data_size || data_size - offset < need)
            return false;
        r.widths[i] = e[0];
    }
    r.bytes.assign(b.begin(), b.end());
    return true;
}

std::string font_width_list(const FontRecordInfo& r, int32_t per_line)
{
    std::string out = "             width:";
    int entries = 0;
    for (int c = r.first; c <= r.last; ++c) {
        const int w = r.widths[size_t(c - r.first)];
        if (!w)
            continue;
        // Control codes below 32 would disturb the listing, so dashes stand in for the character.
        if (c >= 32)
            out += text_format("%3d:'%c'=%3d  ", c, c, w);
        else
            out += text_format("%3d:---=%3d  ", c, w);
        // The per_line test comes first and guards the modulo against 0. With 8 per line the break
        // follows entries 8, 16 and so on; codes without a glyph are not counted.
        if (per_line > 0 && ++entries % per_line == 0)
            out += "\r\n                   ";
    }
    return out + "\r\n";
}

void kw_font(CompileContext& ctx, const KeywordEntry&)
{
    skip_keyword(ctx);
    std::vector<uint8_t> numbers;
    parse_byte_list(ctx, numbers, 999);
    if (numbers.empty()) {
        report_error(ctx, "no Fontnumber !");
        return;
    }
    if (numbers.size() > 1) {
        report_error(ctx, "too many parameters !");
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    const int n = numbers[0];
    // The slot is checked before the file is read, so a number already in use stops the import
    // early.
    if (!font_number_ok(ctx, n))
        return;
    report_output(ctx, text_format("Import Font-File <%s>\r\n", path.c_str()), REPORT_ALL);
    FontRecordInfo record;
    if (!font_file_load(ctx, path, record))
        return;
    report_size(ctx, record, ctx.profile.font_indent);
    store(ctx, n, record);
}

void kw_winfont(CompileContext& ctx, const KeywordEntry&)
{
    skip_keyword(ctx);
    std::vector<uint8_t> numbers;
    // Passes 1 where kw_font passes 999, since the text behind the number belongs to the font
    // description.
    parse_byte_list(ctx, numbers, 1);
    if (numbers.empty()) {
        report_error(ctx, "no Fontnumber !");
        return;
    }
    const int n = numbers[0];
    if (!font_number_ok(ctx, n))
        return;
    WinFontImport imp;
    std::string message;
    const std::string_view rest = std::string_view(ctx.line).substr(ctx.cursor);
    // The line counts as consumed even if parsing fails. The view in rest stays valid, because
    // only the cursor moves and not the text.
    ctx.cursor = ctx.line.size();
    if (!winfont_parse_line(rest, imp, message)) {
        report_error(ctx, message);
        return;
    }
    report_output(ctx,
                  text_format("Import WinFont \"%s\", %s%s\r\n", imp.face.c_str(),
                              charset_name(imp.charset).c_str(), imp.bold ? ", Bold" : ""),
                  REPORT_ALL);
    ImageList glyphs;
    // A size outside 1 to 1000 never reaches the renderer and ends in the general "cannot import"
    // message.
    const ImgStatus rendered = imp.size >= 1 && imp.size <= WINFONT_MAX_HEIGHT
                                   ? winfont_render(imp, glyphs)
                                   : ImgStatus(ImgError::WRONG_PICTURE);
    if (rendered.error == ImgError::BAD_CODE) {
        report_error(
            ctx, text_format("too many characters: last code=%d (max. 255) !", int(imp.code_over)));
        return;
    }
    if (!rendered) {
        report_error(ctx, text_format("cannot import WinFont \"%s\" !", imp.face.c_str()));
        return;
    }
    // A substituted face is a note and not an error. Names that differ in case alone count as
    // equal, and the casts are needed because tolower is undefined for negative char values.
    if (!imp.used_face.empty() &&
        !std::equal(imp.used_face.begin(), imp.used_face.end(), imp.face.begin(), imp.face.end(),
                    [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                    }))
        report_output(ctx,
                      text_format("            \"%s\" is not installed, using \"%s\" (%s)\r\n",
                                  imp.face.c_str(), imp.used_face.c_str(), imp.used_file.c_str()),
                      REPORT_ALL);
    EncodedBlock block;
    block.option = 2;
    // Encoded without RLE, because build_font_record copies the glyph rows as they stand.
    if (!g16_encode(glyphs, block, RLE_OFF, 0)) {
        report_error(ctx, text_format("cannot convert font \"%s\" !", imp.face.c_str()));
        return;
    }
    // Byte 15 below 2 means unequal heights. Of the values let through, build_font_record reads 3
    // as monospaced.
    if (block.data[15] < 2) {
        report_error(ctx, "different height ! (only fonts with the same height are allowed)");
        return;
    }
    // Tests the full 16-bit sizes here, since build_font_record keeps just their low 8 bits and
    // 256 would turn into 0.
    if (get_le16(block.data.data() + 18) >= 256 || get_le16(block.data.data() + 20) >= 256) {
        report_error(ctx, "font is to big! (max. 255x255 dots)");
        return;
    }
    FontRecordInfo record;
    if (!build_font_record(block, record) || !fits(ctx, record.bytes.size())) {
        report_error(ctx, text_format("Fontfile to big (%d bytes), not enough %s memory !",
                                      int(record.bytes.size()), ctx.profile.memory_word));
        return;
    }
    report_size(ctx, record, "            ");
    // The font is stored before the exports, so a failed export reports an error but the font
    // stays in the image.
    store(ctx, n, record);

    // Font 3 in size 16 and bold gives a name that starts with Font3_ and ends in _16, the charset
    // and _B. The exports add the code range, such as _32-126.fxt.
    const std::string export_name =
        ctx.source_dir +
        text_format("Font%d_%s_%d_%s_%c", n, font_file_part(imp.face).c_str(), int(imp.size),
                    font_file_part(charset_name(imp.charset)).c_str(), imp.bold ? 'B' : 'N');
    if (ctx.settings.export_winfont == 1) {
        const std::string fxt = export_name + text_format("_%d-%d.fxt", record.first, record.last);
        if (write_export(ctx, fxt, fxt_text(glyphs)))
            report_output(ctx,
                          text_format("Export FXT-Font <%s>\r\n", fxt.c_str()) +
                              ((ctx.settings.export_overview & 1) == 0 ? "\r\n" : ""),
                          REPORT_ALL);
        else
            report_error(ctx, text_format("cannot export winfont <%s> !", fxt.c_str()));
    }
    // Any nonzero value draws the chart. Bit 0 also drops the blank line after the font text
    // message above, because the overview message brings its own.
    if (ctx.settings.export_overview != 0) {
        const std::string bmp = export_name + text_format("_%d-%d.bmp", record.first, record.last);
        OverviewOptions chart;
        chart.cell_width = record.width;
        chart.cell_height = record.height;
        DibImage sheet;
        std::vector<uint8_t> file;
        if (overview_draw(sheet, glyphs, chart) && bmp_encode(sheet, file) &&
            write_export(ctx, bmp, std::string(file.begin(), file.end())))
            report_output(ctx, text_format("Export Overview <%s>\r\n\r\n", bmp.c_str()),
                          REPORT_ALL);
        else
            report_error(ctx, text_format("cannot export overview <%s> !", bmp.c_str()));
    }
}
