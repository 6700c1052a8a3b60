// Fonts of the LOM compiler: font images (.FNT, font texts, the built-in fonts) turned into the
// module's font records.
#include <algorithm>
#include <cstdio>

#include "frontend/compile_driver.h"
#include "frontend/enc_bytes.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/fonts/lom_builtin_glyphs.h"
#include "lom/lom_resources.h"
#include "imaging/fonts/font_text.h"

namespace {

// Brings fonts from three sources into one common form, a font image with an 8-byte header and 256
// glyphs of equal size, and packs the wanted characters into a record for the module. The keyword
// handler drives it: it reads the parameters, gets the image from a font text, a font file or the
// built-in glyphs, checks it, builds the record and appends it to the flash image. The check has
// to come before the record is built, because the dot readers trust the header's sizes. The font
// table slot is filled last, so a font that fails leaves its number free.
constexpr size_t FNT_HEADER = 8;
constexpr int FNT_SIDE_MAX = 16;
constexpr int GLYPHS = 256;
constexpr const char* NOT_FNT_MSG = "This is not a Fontfile (*.FNT) !";

// Sides of the built-in fonts 1..6.
constexpr int BUILTIN_SIDES[LOM_BUILTIN_FONTS][2] = {{4, 6}, {5, 6},  {6, 8},
                                                     {8, 8}, {8, 16}, {7, 12}};

// Low byte first; the caller makes sure that at + 1 is inside b.
uint16_t le16(std::span<const uint8_t> b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

size_t row_bytes(int width)
{
    // Rounds up to whole bytes: widths 1 to 8 take one byte, 9 to 16 take two.
    return size_t(width + 7) / 8;
}

// The byte of a glyph row that holds dot x: a two-byte row keeps dots 0..7 in its second byte.
size_t dot_byte(size_t bytes, int x)
{
    // In a two-byte row dot 3 is in byte 1 and dot 11 in byte 0.
    return bytes == 2 ? (x < 8 ? 1 : 0) : size_t(x / 8);
}

// An empty font image of width x height dots.
std::vector<uint8_t> fnt_blank(int width, int height)
{
    const size_t per_glyph = row_bytes(width) * size_t(height);
    // A 5 x 6 font has 1 byte per row and 6 per glyph, so the image is 8 + 256 x 6 = 1544 bytes.
    std::vector<uint8_t> fnt(FNT_HEADER + GLYPHS * per_glyph, 0);
    // The sides are written as one byte with a zero high byte, which is enough as the callers stay
    // within 16.
    const uint8_t header[FNT_HEADER] = {0xAA,
                                        0x55,
                                        uint8_t(width),
                                        0,
                                        uint8_t(height),
                                        0,
                                        uint8_t(per_glyph),
                                        uint8_t(per_glyph >> 8)};
    std::copy(header, header + FNT_HEADER, fnt.begin());
    return fnt;
}

// Meant for images from fnt_blank, whose sides fit the low header bytes read here. The code must
// be 0..255 and the dot inside the glyph, as neither is tested.
void fnt_set_dot(std::vector<uint8_t>& fnt, int code, int x, int y)
{
    const int width = fnt[2];
    const size_t rb = row_bytes(width);
    // For a 12 x 10 font, code 65, x 9, y 2 this is 8 + 65 x 20 + 2 x 2 + 0 = 1312, and the mask
    // below is 0x40.
    const size_t at = FNT_HEADER + size_t(code) * rb * fnt[4] + size_t(y) * rb + dot_byte(rb, x);
    fnt[at] |= uint8_t(0x80 >> (x % 8));
}

// Takes the glyph size from the header, so the image must have passed lom_fnt_check or come from
// fnt_blank.
bool fnt_dot(std::span<const uint8_t> fnt, int code, int x, int y)
{
    const size_t rb = row_bytes(le16(fnt, 2));
    const size_t at = FNT_HEADER + size_t(code) * le16(fnt, 6) + size_t(y) * rb + dot_byte(rb, x);
    return fnt[at] & (0x80 >> (x % 8));
}

bool read_font_file(CompileContext& ctx, const std::string& path, std::vector<uint8_t>& data)
{
    // A missing open_file hook is treated like a file that does not open.
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, text_format("Cannot Open Fontfile %s !", path.c_str()));
        return false;
    }
    data.clear();
    uint8_t chunk[4096];
    size_t n = 0;
    // A font text may be long (comments); a font image never beyond LOM_FNT_LIMIT.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && data.size() <= (1u << 20))
        data.insert(data.end(), chunk, chunk + n);
    // fread ends the loop the same way at the end of the file and on a read error; ferror tells
    // them apart and must be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        report_error(ctx, text_format("Cannot Open Fontfile %s !", path.c_str()));
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> lom_builtin_font(int n)
{
    // The empty result is how lom_font_keyword notices a wrong built-in number.
    if (n < 1 || n > LOM_BUILTIN_FONTS)
        return {};
    const int width = BUILTIN_SIDES[n - 1][0], height = BUILTIN_SIDES[n - 1][1];
    const uint16_t* rows = lom_builtin_glyphs(n);
    std::vector<uint8_t> fnt = fnt_blank(width, height);
    // The glyph table has one 16-bit word per dot row with the leftmost dot in the top bit. Row 3
    // of code 65 in the 8 x 16 font is word 65 x 16 + 3 = 1043.
    for (int code = 0; code < GLYPHS; ++code)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (rows[size_t(code * height + y)] & (0x8000 >> x))
                    fnt_set_dot(fnt, code, x, y);
    return fnt;
}

bool fnt_from_font_text(CompileContext& ctx, const std::string& path, std::string_view text,
                        std::vector<uint8_t>& fnt, int& first, int& last)
{
    FxtFont font;
    // The parser's result is ignored; its messages go through the callback, and a higher error
    // count afterwards means the text was bad.
    const int before = ctx.error_count;
    (void)fxt_parse(text, path, font,
                    [&ctx](const std::string& m, const std::string& file, int line) {
                        report_error_location(ctx, m, file, line);
                    });
    if (ctx.error_count != before)
        return false;
    if (font.glyphs.empty() || font.first > font.last) {
        report_error(ctx, "no/wrong first/last Character-Nr !");
        return false;
    }
    // The first glyph sets the size that all the others must have, since the image header stores
    // only one.
    const int width = font.glyphs[0].width, height = font.glyphs[0].height();
    for (const FxtGlyph& g : font.glyphs) {
        if (g.width != width || g.height() != height) {
            report_error(ctx, "This is not a monospaced Font !");
            return false;
        }
    }
    if (width < 1 || height < 1 || width > FNT_SIDE_MAX || height > FNT_SIDE_MAX) {
        report_error(ctx, "This Fontmatrix is too big ! (max.16x16)");
        return false;
    }
    // The outputs are written only after every check, so a refused text leaves fnt, first and last
    // as they were. Codes without a glyph stay blank.
    fnt = fnt_blank(width, height);
    for (const FxtGlyph& g : font.glyphs)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (g.rows[size_t(y)][size_t(x)] == '#')
                    fnt_set_dot(fnt, g.code, x, y);
    first = font.first;
    last = font.last;
    return true;
}

// Returns the message to report, or null when the image can be used.
const char* lom_fnt_check(std::span<const uint8_t> fnt)
{
    if (fnt.size() < FNT_HEADER || fnt[0] != 0xAA || fnt[1] != 0x55)
        return NOT_FNT_MSG;
    const int width = le16(fnt, 2), height = le16(fnt, 4);
    if (width > FNT_SIDE_MAX || height > FNT_SIDE_MAX)
        return "This Fontmatrix is too big ! (max.16x16)";
    const size_t per_glyph = le16(fnt, 6);
    // The stored glyph size must agree with the sides because fnt_dot uses both to find a byte.
    // All 256 glyphs must be present even if few are wanted, so that any code 0..255 stays inside
    // the image.
    if (width < 1 || height < 1 || per_glyph != row_bytes(width) * size_t(height) ||
        fnt.size() < FNT_HEADER + GLYPHS * per_glyph)
        return NOT_FNT_MSG;
    return nullptr;
}

std::vector<uint8_t> lom_font_record(std::span<const uint8_t> fnt, int orientation, int first,
                                     int last)
{
    const int width = le16(fnt, 2), height = le16(fnt, 4);
    const bool columns = orientation == 'V';
    // For 'V' the unit is the bytes of a column, otherwise those of a row. A 5 x 6 font has 5
    // bytes per glyph as columns and 6 as rows; 16 x 16 gives 32 either way, so the size fits its
    // header byte.
    const size_t unit = columns ? size_t(height + 7) / 8 : row_bytes(width);
    const size_t per_glyph = columns ? size_t(width) * unit : le16(fnt, 6);
    std::vector<uint8_t> record = {'F',           uint8_t(orientation), uint8_t(first),
                                   uint8_t(last), uint8_t(width),       uint8_t(height),
                                   uint8_t(unit), uint8_t(per_glyph)};
    // An int counter lets the loop end when last is 255.
    for (int code = first; code <= last; ++code) {
        std::vector<uint8_t> dots = lom_pack_dots(
            orientation, width, height, [&](int x, int y) { return fnt_dot(fnt, code, x, y); });
        record.insert(record.end(), dots.begin(), dots.end());
    }
    return record;
}

void lom_font_keyword(CompileContext& ctx, const KeywordEntry&)
{
    source_skip_word(ctx);
    if (!ctx.at_end())
        ++ctx.cursor;
    std::vector<uint8_t> values;
    const size_t given = parse_byte_list(ctx, values, ctx.profile.enc_dialect.list_limit);
    // One value is the number alone, with the range taken from a font text; three add first and
    // last for a font file; four also add a built-in font number. Two would give a first without a
    // last.
    if (given != 1 && given != 3 && given != 4) {
        report_error(ctx, "wrong number of parameters, no Fontnumber !");
        return;
    }
    const int number = values[0];
    if (number < 1 || number > 16) {
        report_error(ctx, text_format("Fontnumber %d is wrong, (allowed: 1..16) !", number));
        return;
    }
    int32_t& slot = ctx.image.font_table[size_t(number - 1)];
    if (slot != FLASH_UNSET) {
        report_error(ctx, text_format("Fontnumber %d already exists !", number));
        return;
    }
    int first = given >= 3 ? values[1] : 0, last = given >= 3 ? values[2] : -1;
    std::vector<uint8_t> fnt;
    if (given == 4) {
        fnt = lom_builtin_font(values[3]);
        if (fnt.empty()) {
            report_error(ctx, "Internal Fontnumber is wrong !");
            return;
        }
    } else {
        std::string path;
        if (!source_file_name(ctx, path))
            return;
        report_output(ctx, text_format("Open Font-File <%s>\r\n", path.c_str()),
                      REPORT_CONSOLE | REPORT_EDITOR);
        std::vector<uint8_t> data;
        if (!read_font_file(ctx, path, data))
            return;
        if (given == 3) {
            // The limit is for font images only, as a text is converted to a smaller form first.
            if (data.size() > LOM_FNT_LIMIT) {
                report_error(ctx, "Fontfile to big !");
                return;
            }
            fnt = std::move(data);
        } else if (!fnt_from_font_text(
                       ctx, path,
                       std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                       fnt, first, last)) {
            return;
        }
    }
    if (const char* fault = lom_fnt_check(fnt)) {
        report_error(ctx, fault);
        return;
    }
    // Catches a typed range such as 100, 32, which would otherwise give a record without glyphs.
    if (last < first) {
        report_error(ctx, "no/wrong first/last Character-Nr !");
        return;
    }
    const int orientation = ctx.modules[size_t(ctx.module_row)].orientation;
    std::vector<uint8_t> record = lom_font_record(fnt, orientation, first, last);
    // The start must be taken before the append, which moves the image length on.
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, record, "Fontfile to big, not enough EEPROM-memory !"))
        return;
    slot = start;
    ctx.resources.fonts += 1;
    ctx.resources.font_bytes += int32_t(record.size());
}
