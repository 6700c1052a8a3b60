// The LOM450 compiler's pictures, buttons, borders and fonts.
#include "lom450/lom450_resources.h"

#include "frontend/enc_bytes.h"
#include "frontend/flash_image.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "zolt-family/bh7_picture.h"
#include "lom450/lom450_outputs.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/bmp_probe.h"
#include "frontend/picture_file.h"
#include "frontend/font_record.h"

namespace {

// Used both for a size the probe refuses and, through picture_refusal, as the base text when the
// decoder refuses the file.
constexpr const char* LENGTH_MSG = "Picturefilelength is false!";
constexpr FontLoadTexts FONT_TEXTS{.invalid_text = "No valid Font- Textfile %s !"};

// The keyword's word and one separator.
void skip_keyword(CompileContext& ctx)
{
    source_skip_word(ctx);
    // At the line's end there is no separator to step over, so the cursor stays there and the
    // callers find an empty list or no file name.
    if (!ctx.at_end())
        ++ctx.cursor;
}

// The first value of the byte list behind the keyword; false (missing reported) without one.
bool first_value(CompileContext& ctx, int& value, const char* missing)
{
    skip_keyword(ctx);
    std::vector<uint8_t> values;
    // The list may hold several numbers, but only the first is used: after PICTURE 7,8 the value
    // is 7. The numbers are bytes, so the callers get 0..255 and narrow that range themselves
    // where they need to.
    if (parse_byte_list(ctx, values, ctx.profile.enc_dialect.list_limit) == 0) {
        report_error(ctx, missing);
        return false;
    }
    value = values[0];
    return true;
}

// The format must hold exactly one %s, which receives the path.
void say_open(CompileContext& ctx, const char* format, const std::string& path)
{
    report_output(ctx, text_format(format, path.c_str()), REPORT_ALL);
}

void add_kind(ResourceStats& stats, Lom450ResourceKind kind, int32_t bytes)
{
    // Both vectors grow together up to the highest kind seen, so one index serves both; new
    // entries start at 0 and the totals of other kinds stay.
    if (stats.kind_count.size() <= size_t(kind)) {
        stats.kind_count.resize(size_t(kind) + 1, 0);
        stats.kind_bytes.resize(size_t(kind) + 1, 0);
    }
    stats.kind_count[size_t(kind)] += 1;
    stats.kind_bytes[size_t(kind)] += bytes;
}

// A button's picture: 16 colours. False after a reported error.
bool button_picture(CompileContext& ctx, const std::string& path, size_t room, Bh7Picture& out)
{
    say_open(ctx, "Open Picture-File <%s>\r\n", path);
    if (!bh7_import_picture(ctx, path, LOM450_PICTURE_FILE_LIMIT, room, out))
        return false;
    // Checked on the imported record and not on the file: an 8-bit bitmap that the import packed
    // into 4 bits passes here, a 1-bit one does not.
    if (out.bpp != 4) {
        report_error(ctx, "Only pictures with 16 colors are allowed for buttons!");
        return false;
    }
    return true;
}

// A monospaced font of side x side dots into font slot `slot`.
void special_font(CompileContext& ctx, int slot, int side, const char* open_msg,
                  const char* used_msg, const char* invalid_msg)
{
    skip_keyword(ctx);
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    say_open(ctx, open_msg, path);
    int32_t& at = ctx.image.font_table[size_t(slot)];
    // The name is read and announced before the slot is looked at, so a second PATTERN line still
    // prints its open message ahead of the error.
    if (at != FLASH_UNSET) {
        report_error(ctx, used_msg);
        return;
    }
    FontRecordInfo record;
    if (!font_file_load(ctx, path, record, FONT_TEXTS))
        return;
    // The loader accepts fonts of other shapes too, so the square cell is enforced here, before
    // anything reaches the image.
    if (!record.monospaced || record.width != side || record.height != side) {
        report_error(ctx, invalid_msg);
        return;
    }
    // The append moves image.length, so the record's address has to be taken first. The slot is
    // written only after the append succeeded; a refused font leaves it unset.
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, record.bytes))
        return;
    at = start;
    ctx.resources.fonts += 1;
    ctx.resources.font_bytes += int32_t(record.bytes.size());
}

void touch_key_font(CompileContext& ctx)
{
    special_font(
        ctx, LOM450_TOUCH_KEY_SLOT, LOM450_BORDER_SIDE, "Open Border Font-File <%s>\r\n",
        "Touch-Key Fontfile already exists !",
        "This is not a valid Touch-Key-Fontfile (monospaced characters with 24x24 dots) !");
}

void border_picture(CompileContext& ctx)
{
    int number = 0;
    if (!first_value(ctx, number, "No Bordernumber !"))
        return;
    // The range must hold before lom450_border_slot turns the number into a table index.
    if (number < LOM450_FIRST_BORDER || number > LOM450_LAST_BORDER) {
        report_error(ctx, text_format("Bordernumber %d is wrong, (allowed: 21..40) !", number));
        return;
    }
    int32_t& slot = ctx.image.resource_table[lom450_border_slot(number)];
    if (slot != FLASH_UNSET) {
        report_error(ctx, text_format("Bordernumber %d already exists !", number));
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    say_open(ctx, "Open Picture-File <%s>\r\n", path);
    std::vector<uint8_t> file;
    std::array<uint8_t, LOM450_BORDER_BYTES> record{};
    // The record is built completely in a local array, so a file refused at either step changes
    // neither the image nor the table.
    if (!picture_file_read(ctx, path, LOM450_PICTURE_FILE_LIMIT, file) ||
        !lom450_border_record(ctx, file, record))
        return;
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, record, "not enough DATA-FLASH memory !"))
        return;
    // Set last: a slot other than FLASH_UNSET makes a later BORDER line with the same number fail.
    slot = start;
    add_kind(ctx.resources, LOM450_KIND_BORDER, int32_t(record.size()));
}

}  // namespace

int lom450_import_picture(CompileContext& ctx, const std::string& path)
{
    Bh7Picture picture;
    // The import is given the room left in the image, and the checked append follows only if it
    // succeeded. A stored picture returns its bits per pixel, which leaves 0 free to mean failure.
    if (!bh7_import_picture(ctx, path, LOM450_PICTURE_FILE_LIMIT, flash_room(ctx.image), picture) ||
        !flash_append_checked(ctx, picture.bytes))
        return 0;
    return picture.bpp;
}

bool lom450_border_record(CompileContext& ctx, const std::vector<uint8_t>& file,
                          std::array<uint8_t, LOM450_BORDER_BYTES>& record)
{
    BmpHeader h;
    const BmpProbeError probed = bmp_probe(file, h);
    if (probed == BmpProbeError::NOT_BMP) {
        report_error(ctx, "This is not a Picturefile (*.BMP) !");
        return false;
    }
    // A file shorter than its headers need and one whose size field disagrees get the same
    // message. Other probe results go on to the checks below.
    if (probed == BmpProbeError::SHORT || probed == BmpProbeError::FILE_SIZE) {
        report_error(ctx, LENGTH_MSG);
        return false;
    }
    // Depth, size and compression are judged from the header alone, so an unsuitable bitmap gets
    // its own message before the decoder runs.
    if (h.bpp != 4 || h.width != LOM450_BORDER_SIDE || h.rows() != LOM450_BORDER_SIDE) {
        report_error(ctx, "only pictures with 16 colors and 24x24 Pixel are allowed for borders!");
        return false;
    }
    if (h.compression != DIB_BI_RGB) {
        report_error(ctx, "Only uncompressed Pictures are allowed !");
        return false;
    }
    // Tested before decoding, so a full image is reported even when the pixel data would be
    // refused as well.
    if (flash_room(ctx.image) < LOM450_BORDER_BYTES) {
        report_error(ctx, "not enough DATA-FLASH memory !");
        return false;
    }
    // The decoder checks the offsets and the pixel rows against the file.
    DibImage dib;
    if (ImgStatus s = bmp_decode(file, dib, BmpReadOptions{}, nullptr); !s) {
        report_error(ctx, picture_refusal(LENGTH_MSG, s));
        return false;
    }
    if (dib.bpp() != 4) {
        report_error(ctx, LENGTH_MSG);
        return false;
    }
    // The loop below only ORs bits in, so the record has to start at zero.
    record.fill(0);
    // Dot (5, 1) goes to byte 1 * 6 + 5 / 4 = 7, shifted by 6 - 2 * 1 = 4, that is into bits 5..4.
    // Index 14 keeps only its low two bits and is stored as 2.
    for (int y = 0; y < LOM450_BORDER_SIDE; ++y)
        for (int x = 0; x < LOM450_BORDER_SIDE; ++x)
            record[size_t(y * 6 + x / 4)] |=
                uint8_t((dib_get_index(dib, x, y) & 3) << (6 - 2 * (x % 4)));
    return true;
}

void lom450_picture_keyword(CompileContext& ctx, const KeywordEntry&)
{
    int number = 0;
    if (!first_value(ctx, number, "No Picturenumber !"))
        return;
    // The number comes from a byte list, so it lies in 0..255, and 0 is a picture number like the
    // others.
    int32_t& slot = ctx.image.picture_table[size_t(number)];
    if (slot != FLASH_UNSET) {
        report_error(ctx, text_format("Picturenumber %d already exists !", number));
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    say_open(ctx, "Open Picture-File <%s>\r\n", path);
    const int32_t start = ctx.image.length;
    if (lom450_import_picture(ctx, path) == 0)
        return;
    slot = start;
    ctx.resources.pictures += 1;
    // The growth of the image is counted, which is the size of the stored record and not that of
    // the picture file.
    ctx.resources.picture_bytes += ctx.image.length - start;
}

void lom450_button_keyword(CompileContext& ctx, const KeywordEntry&)
{
    int number = 0;
    if (!first_value(ctx, number, "No Buttonnumber !"))
        return;
    if (number < 1 || number > LOM450_LAST_BUTTON) {
        report_error(ctx, text_format("Buttonnumber %d is wrong, (allowed: 1..127) !", number));
        return;
    }
    // A button takes two neighbouring entries. They are written together at the end, so testing
    // the first one is enough to find a duplicate.
    const size_t slot = lom450_button_slot(number);
    FlashTable<int32_t>& table = ctx.image.resource_table;
    if (table[slot] != FLASH_UNSET) {
        report_error(ctx, text_format("Buttonnumber %d already exists !", number));
        return;
    }
    std::string first_path, second_path;
    Bh7Picture first, second;
    if (!source_file_name(ctx, first_path) ||
        !button_picture(ctx, first_path, flash_room(ctx.image), first))
        return;
    // Looks for the second name's bracket first, so that a line with one picture gets the button's
    // own message.
    if (ctx.line.find('<', ctx.cursor) == std::string::npos) {
        report_error(ctx, "missing 2nd Picturefile for Button !");
        return;
    }
    // The first picture is not in the image yet, so its size is taken off the room offered to the
    // second.
    if (!source_file_name(ctx, second_path) ||
        !button_picture(ctx, second_path, flash_room(ctx.image) - first.bytes.size(), second))
        return;
    if (second.width != first.width || second.height != first.height) {
        report_error(ctx, "Only two pictures with the same size are allowed for buttons!");
        return;
    }
    // Both pictures have passed every check by now. Appending earlier would leave the first one in
    // the image without an address when the second is refused.
    const int32_t first_at = ctx.image.length;
    flash_append(ctx.image, first.bytes);
    const int32_t second_at = ctx.image.length;
    flash_append(ctx.image, second.bytes);
    // The entry order is the reverse of the storage order: the second picture's address comes
    // first.
    table[slot] = second_at;
    table[slot + 1] = first_at;
    add_kind(ctx.resources, LOM450_KIND_BUTTON, ctx.image.length - first_at);
}

void lom450_border_keyword(CompileContext& ctx, const KeywordEntry&)
{
    // The selected module row decides what the keyword means, so the same BORDER line expects a
    // font file on one model and a number with a bitmap on another.
    if (ctx.modules[size_t(ctx.module_row)].colours < 3)
        touch_key_font(ctx);
    else
        border_picture(ctx);
}

void lom450_pattern_keyword(CompileContext& ctx, const KeywordEntry&)
{
    // Shares the checks and the counting of the touch-key font; only the slot, the 16-dot side and
    // the texts differ.
    special_font(ctx, LOM450_PATTERN_SLOT, 16, "Open Pattern Font-File <%s>\r\n",
                 "Pattern Fontfile already exists !",
                 "This is not a valid Pattern-Fontfile (monospaced characters with 16x16 dots) !");
}

void lom450_font_keyword(CompileContext& ctx, const KeywordEntry&)
{
    skip_keyword(ctx);
    std::vector<uint8_t> numbers;
    parse_byte_list(ctx, numbers, ctx.profile.enc_dialect.list_limit);
    // Unlike the other numbered keywords, FONT refuses a list of several numbers instead of using
    // the first.
    if (numbers.size() > 1) {
        report_error(ctx, "too many parameters !");
        return;
    }
    if (numbers.empty()) {
        report_error(ctx, "no Fontnumber !");
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    const int n = numbers[0];
    // Tested after the file name was read, so a line with a wrong number and no usable name fails
    // on the name. The test must still come before n - 1 is used as an index.
    if (n < LOM450_FIRST_FONT || n > LOM450_LAST_FONT) {
        report_error(
            ctx, text_format("Fontnumber %d is wrong, (allowed: %d..16) !", n, LOM450_FIRST_FONT));
        return;
    }
    // Slots count from 0: font 7 is entry 6 and font 16 is entry 15. The lower slots include those
    // of the pattern and touch-key fonts.
    int32_t& slot = ctx.image.font_table[size_t(n - 1)];
    if (slot != FLASH_UNSET) {
        report_error(ctx, text_format("Fontnumber %d already exists !", n));
        return;
    }
    say_open(ctx, "Open Font-File <%s>\r\n", path);
    FontRecordInfo record;
    // No cell size or monospacing is demanded here, in contrast to special_font.
    if (!font_file_load(ctx, path, record, FONT_TEXTS))
        return;
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, record.bytes))
        return;
    slot = start;
    ctx.resources.fonts += 1;
    ctx.resources.font_bytes += int32_t(record.bytes.size());
}

bool lom450_picture_data(CompileContext& ctx, const std::string& path)
{
    // Turns the bit depth into success or failure; the picture is appended without an entry in the
    // picture table and without being counted here.
    return lom450_import_picture(ctx, path) > 0;
}
