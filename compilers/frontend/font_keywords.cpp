/*
 * Carries out two font keywords, one taking a font from a file and one rendering a WinFont
 * described on the source line. Both read a font number, check that its slot is free, build a
 * FontRecordInfo, make sure it fits, report its size and pass it to store, which appends it to the
 * image and fills the slot. The WinFont path can afterwards export the glyphs as text and as an
 * overview bitmap. Problems found here are reported through the context, and the keyword then
 * returns without storing anything, except for export errors, which come after the font is stored.
 */
#include "frontend/font_keywords.h"

#include <algorithm>
#include <cctype>

#include "frontend/compile_driver.h"
#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/flash_image.h"
#include "frontend/overview_chart.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/codecs/bmp.h"
#include "imaging/fonts/winfont_line.h"
#include "imaging/picture/byteio.h"
#include "imaging/fonts/font_text.h"
#include "imaging/formats/g16_block.h"
#include "imaging/fonts/winfont.h"
#include "platform/file_io.h"

namespace {

constexpr int FONT_SLOTS_FIRST = 1;
constexpr uint64_t FONT_FILE_LIMIT = 1 << 20;
constexpr int32_t WINFONT_MAX_HEIGHT = 1000;

// Slot 0 is never given out, so a profile with 256 font slots allows 1..255. A slot that already
// holds an offset is refused, which keeps a second font from replacing the first.
bool font_number_ok(CompileContext& ctx, int n)
{
    const int last = int(ctx.profile.font_slots) - 1;
    if (n < FONT_SLOTS_FIRST || n > last) {
        report_error(ctx, text_format("Fontnumber %d is wrong, (allowed: 1..%d) !", n, last));
        return false;
    }
    // The size test comes first because the table may have fewer slots than the profile names, as
    // in a default-made image whose table is empty.
    if (size_t(n) < ctx.image.font_table.size() && ctx.image.font_table[size_t(n)] != FLASH_UNSET) {
        report_error(ctx, text_format("Fontnumber %d already exists !", n));
        return false;
    }
    return true;
}

// A record and the fill up to the next record start.
size_t aligned(const CompileContext& ctx, size_t length)
{
    // An alignment below 1 counts as 1, which avoids a division by zero. With 16, a length of 100
    // becomes 112, and 112 stays 112.
    const size_t align = size_t(std::max(ctx.profile.resource_align, 1));
    return (length + align - 1) / align * align;
}

// Tests the padded length, because store also moves the append position up to the next multiple.
// The room already leaves out the reserved end of the image.
bool fits(const CompileContext& ctx, size_t length)
{
    return aligned(ctx, length) <= flash_room(ctx.image);
}

std::string too_big(const CompileContext& ctx)
{
    return text_format("Fontfile to big, not enough %s memory !", ctx.profile.memory_word);
}

// Call this only after fits has succeeded: the results of flash_append and flash_align are not
// looked at, and the slot is set regardless.
void store(CompileContext& ctx, int n, const FontRecordInfo& record)
{
    // Taken before appending, as the slot needs the record's first byte and the byte count is
    // measured from here. A record of 100 bytes at 32 with alignment 16 ends at 144, so 112 bytes
    // are counted, fill included.
    const int32_t at = ctx.image.length;
    flash_append(ctx.image, record.bytes);
    flash_align(ctx, ctx.profile.resource_align);
    ctx.image.font_table[size_t(n)] = at;
    ctx.resources.fonts += 1;
    ctx.resources.font_bytes += ctx.image.length - at;
}

}  // namespace

// Loads and checks a font without touching the image, so the caller still has to store it. The
// result is true only when the record also fits in the room left.
bool font_file_load(CompileContext& ctx, const std::string& path, FontRecordInfo& r,
                    const FontLoadTexts& texts)
{
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, FONT_FILE_LIMIT)) {
        report_error(ctx, text_format("Cannot Open Fontfile %s !", path.c_str()));
        return false;
    }
    // Decides between a finished binary record and font text. The size test guards the byte reads
    // after it, and a file that misses any of these conditions is read as text.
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
    // The view points into bytes without copying, so it is valid only while that vector lives and
    // is unchanged.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!font_record_from_text(ctx, path, text, r, texts))
        return false;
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
    // At the end of the line there is no separator to step over, and the test keeps the cursor
    // from running past the end.
    if (!ctx.at_end())
        ++ctx.cursor;
}

// Gives false for empty data or when the context has no write function. The error text from the
// write is dropped, so callers report the failure in their own words.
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
    // The file name follows the number on the line, so the list must be parsed first. The number's
    // range is checked only once both have been read.
    if (!source_file_name(ctx, path))
        return;
    const int n = numbers[0];
    if (!font_number_ok(ctx, n))
        return;
    report_output(ctx, text_format("Import Font-File <%s>\r\n", path.c_str()), REPORT_ALL);
    FontRecordInfo record;
    if (!font_file_load(ctx, path, record))
        return;
    font_report_size(ctx, record, ctx.profile.font_indent, record.bytes.size(), true);
    store(ctx, n, record);
}

void kw_winfont(CompileContext& ctx, const KeywordEntry&)
{
    skip_keyword(ctx);
    std::vector<uint8_t> numbers;
    parse_byte_list(ctx, numbers, 1);
    if (numbers.empty()) {
        report_error(ctx, "no Fontnumber !");
        return;
    }
    const int n = numbers[0];
    if (!font_number_ok(ctx, n))
        return;
    WinFontImport imp;
    ImageList glyphs;
    EncodedBlock block;
    // From here to the fits test each step needs the result of the one before: the line is
    // rendered to glyphs and encoded to a block, the block is checked, and the record is built
    // from it.
    if (!winfont_render_line(ctx, imp, glyphs, block, RLE_OFF))
        return;
    if (!font_block_check(ctx, block))
        return;
    FontRecordInfo record;
    if (!build_font_record(block, record) || !fits(ctx, record.bytes.size())) {
        report_error(ctx, text_format("Fontfile to big (%d bytes), not enough %s memory !",
                                      int(record.bytes.size()), ctx.profile.memory_word));
        return;
    }
    font_report_size(ctx, record, "            ", record.bytes.size(), true);
    store(ctx, n, record);

    // The font is already in the image at this point, so a failed export reports an error but
    // leaves the record and its slot in place.
    const std::string export_name = winfont_export_base(ctx, n, imp, int(imp.size));
    if (ctx.settings.export_winfont == 1)
        winfont_export_text(ctx, export_name, glyphs, record.first, record.last);
    if (ctx.settings.export_overview != 0) {
        const std::string bmp = export_name + text_format("_%d-%d.bmp", record.first, record.last);
        OverviewOptions chart;
        chart.cell_width = record.width;
        chart.cell_height = record.height;
        DibImage sheet;
        std::vector<uint8_t> file;
        // Drawing, encoding and writing run in this order and stop at the first failure; all three
        // failures share one error message.
        if (overview_draw(sheet, glyphs, chart) && bmp_encode(sheet, file) &&
            write_export(ctx, bmp, std::string(file.begin(), file.end())))
            report_output(ctx, text_format("Export Overview <%s>\r\n\r\n", bmp.c_str()),
                          REPORT_ALL);
        else
            report_error(ctx, text_format("cannot export overview <%s> !", bmp.c_str()));
    }
}

// Parses the rest of the line, renders the glyphs and encodes them into block. Nothing is stored
// in the image, and on false the outputs may be partly filled.
bool winfont_render_line(CompileContext& ctx, WinFontImport& imp, ImageList& glyphs,
                         EncodedBlock& block, int rle_mode)
{
    std::string message;
    const std::string_view rest = std::string_view(ctx.line).substr(ctx.cursor);
    // The whole rest of the line is taken even when parsing fails, so the cursor stands at the end
    // on every return.
    ctx.cursor = ctx.line.size();
    if (!winfont_parse_line(rest, imp, message)) {
        report_error(ctx, message);
        return false;
    }
    report_output(ctx,
                  text_format("Import WinFont \"%s\", %s%s\r\n", imp.face.c_str(),
                              charset_name(imp.charset).c_str(), imp.bold ? ", Bold" : ""),
                  REPORT_ALL);
    // A size outside 1..1000 is never rendered; it becomes an error status and ends in the general
    // import message below.
    const ImgStatus rendered = imp.size >= 1 && imp.size <= WINFONT_MAX_HEIGHT
                                   ? winfont_render(imp, glyphs)
                                   : ImgStatus(ImgError::WRONG_PICTURE);
    // Has to come before the general failure test, which would otherwise hide the message naming
    // the last code.
    if (rendered.error == ImgError::BAD_CODE) {
        report_error(
            ctx, text_format("too many characters: last code=%d (max. 255) !", int(imp.code_over)));
        return false;
    }
    if (!rendered) {
        report_error(ctx, text_format("cannot import WinFont \"%s\" !", imp.face.c_str()));
        return false;
    }
    // Tells the user when another face was used. The comparison ignores case and also covers the
    // lengths, so a longer name with the same beginning counts as different.
    if (!imp.used_face.empty() &&
        !std::equal(imp.used_face.begin(), imp.used_face.end(), imp.face.begin(), imp.face.end(),
                    [](char a, char b) {
                        // tolower is undefined for negative values other than EOF, so the
                        // characters are made unsigned first.
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                    }))
        report_output(ctx,
                      text_format("            \"%s\" is not installed, using \"%s\" (%s)\r\n",
                                  imp.face.c_str(), imp.used_face.c_str(), imp.used_file.c_str()),
                      REPORT_ALL);
    block.option = 2;
    if (!g16_encode(glyphs, block, rle_mode)) {
        report_error(ctx, text_format("cannot convert font \"%s\" !", imp.face.c_str()));
        return false;
    }
    return true;
}

// Builds the common start of the export names without range or extension. Number 3, height 16 and
// a font that is not bold give Font3_, the face, _16_, the charset and _N, behind the source
// directory.
std::string winfont_export_base(const CompileContext& ctx, int number, const WinFontImport& imp,
                                int height)
{
    return ctx.source_dir +
           text_format("Font%d_%s_%d_%s_%c", number, font_file_part(imp.face).c_str(), height,
                       font_file_part(charset_name(imp.charset)).c_str(), imp.bold ? 'B' : 'N');
}

void winfont_export_text(CompileContext& ctx, const std::string& base, const ImageList& glyphs,
                         int first, int last)
{
    // The used code range is part of the name, so codes 32 to 126 add _32-126.fxt to the base.
    const std::string fxt = base + text_format("_%d-%d.fxt", first, last);
    if (write_export(ctx, fxt, fxt_text(glyphs)))
        report_output(ctx,
                      text_format("Export FXT-Font <%s>\r\n", fxt.c_str()) +
                          ((ctx.settings.export_overview & 1) == 0 ? "\r\n" : ""),
                      REPORT_ALL);
    else
        report_error(ctx, text_format("cannot export winfont <%s> !", fxt.c_str()));
}

// Run this before build_font_record. It refuses blocks shorter than a header, glyphs of differing
// height, and dimensions of 256 or more.
bool font_block_check(CompileContext& ctx, const EncodedBlock& block)
{
    const std::span<const uint8_t> b = block.bytes();
    if (b.size() < ImageBlock::HEADER_SIZE || (b[15] & ImageBlock::FLAG_SAME_HEIGHT) == 0) {
        report_error(ctx, "different height ! (only fonts with the same height are allowed)");
        return false;
    }
    // Both fields are 16-bit little endian: the bytes FF 00 read as 255 and pass, while 00 01 read
    // as 256 and are refused.
    if (get_le16(b.data() + 18) >= 256 || get_le16(b.data() + 20) >= 256) {
        report_error(ctx, "font is to big! (max. 255x255 dots)");
        return false;
    }
    return true;
}

// Only a monospaced font gets a width in its size line, since otherwise no single width holds for
// all glyphs. The byte count is the one passed in, not taken from the record.
void font_report_size(CompileContext& ctx, const FontRecordInfo& r, const char* indent,
                      size_t bytes, bool list_widths)
{
    const std::string pad(indent);
    if (r.monospaced)
        report_output(ctx,
                      pad + text_format("size: %dx%d dots, used codes: %d..%d, %d bytes\r\n",
                                        r.width, r.height, r.first, r.last, int(bytes)),
                      REPORT_ALL);
    else
        report_output(ctx,
                      pad + text_format("height: %d dots, used codes: %d..%d, %d bytes\r\n",
                                        r.height, r.first, r.last, int(bytes)),
                      REPORT_ALL);
    // The width list needs both the caller's consent and a nonzero setting, and goes to the editor
    // and log targets instead of REPORT_ALL.
    if (ctx.settings.logfont_width != 0 && list_widths)
        report_output(ctx, font_width_list(r, ctx.settings.logfont_width),
                      REPORT_EDITOR | REPORT_LOG);
}
