// The LOM compiler's image, upload file and overview lines.
#include "lom/lom_outputs.h"

#include <array>

#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "lom/lom_commands.h"

namespace {

// Fixes where the tables lie in the image and builds the upload from that layout. The block size
// is worked out first, because the header needs it to scale the progress bars, and then the font,
// picture and macro tables and the data behind them are added as records. Image offsets and EEPROM
// addresses are the same numbers throughout. The end check reports a module too wide for the
// header's one-byte coordinates.
constexpr uint8_t ESC = 0x1B;
constexpr int32_t SETTINGS_BYTES = 16;
// The header's frame and bars give the width in one byte (width - 1).
constexpr int32_t HEADER_WIDTH_MAX = 256;

// The tables follow each other without gaps: 16 + 16 x 2 = 48, 48 + 256 x 2 = 560, and the macros
// take 4 bytes an entry from there. Changing a count moves everything behind it.
constexpr ImageLayout LOM_LAYOUT{
    .value_bytes = 2,
    .fonts = {.at = 16, .count = 16},
    .pictures = {.at = 48, .count = 256},
    .macros = {.at = 560, .count = LOM_MACRO_ENTRIES},
    .length_in_slot0 = false,
    .title_at = -1,
    .title_size = 0,
    .crc_from = SETTINGS_BYTES,
    .crc_stored = false,
};

// Bar 1 to block n, then the EEPROM write.
constexpr std::array<uint8_t, 3> RECORD_LEAD = {ESC, 'B', '1'};
constexpr std::array<uint8_t, 11> CLOSING = {ESC, 'X', 0x02, ESC, '&', 'E', 0, 0, 0, 0, 'J'};

UploadFormat make_format()
{
    UploadFormat f;
    // A multiple of the record boundary, so a full block that starts on a boundary also ends on
    // one.
    f.block_unit = 128;
    // An image of 100000 bytes gets 640-byte blocks, as 100000 / 640 is 156 while 512 would give
    // 195.
    f.max_blocks = 160;
    f.record_boundary = 64;
    // The format only refers to these bytes, so they must be constants that live as long as the
    // program.
    f.record_lead = RECORD_LEAD;
    f.first_number = 0;
    f.area = 'E';
    f.address_bytes = 2;
    f.closing = CLOSING;
    return f;
}

// Low byte first: 0x1234 becomes 34 12, and higher bits are dropped.
void put16(std::string& out, uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

const ModuleInfo& selected_row(const CompileContext& ctx)
{
    // The index is used as it is, so a module row must have been selected.
    return ctx.modules[size_t(ctx.module_row)];
}

}  // namespace

const ImageLayout& lom_image_layout()
{
    return LOM_LAYOUT;
}

const UploadFormat& lom_upload_format()
{
    static const UploadFormat format = make_format();
    return format;
}

std::string lom_upload_header(const CompileContext& ctx, const FinishedImage& done,
                              int32_t block_size)
{
    const ModuleInfo& row = selected_row(ctx);
    std::string out = "\fprogram " + context_model_name(ctx) + "\r\n\33ZT" + ctx.title;
    // The frame is 14 dots high: from 18 it ends at 31, the last line of a 32-dot module, and from
    // 34 it ends at 47.
    const int y = row.height > 32 ? 34 : 18;
    const int width = row.width;
    // With at most 160 blocks the end value is at most 162 and fits the bar's single byte.
    const int end = done.length / std::max(block_size, 1) + 2;
    out += {ESC, 'Q', 'C', '0', ESC, 'O'};
    put16(out, uint32_t(done.length));
    out += {ESC, 'O'};
    put16(out, done.crc);
    // Added as a list of characters because a string literal would stop at the zero bytes.
    out += {ESC, 'R', 'O', 0, char(y), char(width - 1), char(y + 13), 0};
    for (char bar : {'1', '2'})
        out += {ESC, 'B', 'R', bar, 1, char(y + 1), char(width - 2), char(y + 12), 0, char(end), 3};
    return out;
}

void lom_end_checks(CompileContext& ctx)
{
    const ModuleInfo& row = selected_row(ctx);
    // Width 256 still passes, as the header sends width - 1 = 255. After earlier errors the test
    // is skipped.
    if (ctx.error_count == 0 && row.width > HEADER_WIDTH_MAX)
        report_error(ctx, text_format("%s is %d dots wide: the upload file's header takes at "
                                      "most %d dots !",
                                      module_name(row).data(), row.width, HEADER_WIDTH_MAX));
}

UploadFile lom_upload_file(CompileContext& ctx, const FinishedImage& done)
{
    const UploadFormat& format = lom_upload_format();
    UploadFile up;
    up.block_size = upload_block_size(done.length, format);
    up.header = lom_upload_header(ctx, done, up.block_size);
    // Must be set before the first records are added, as they take their numbers from it.
    up.next_number = format.first_number;
    for (const ImageTable& table : {LOM_LAYOUT.fonts, LOM_LAYOUT.pictures}) {
        const uint32_t at = uint32_t(table.at);
        upload_add_records(up, format, at, at, uint32_t(table.count * 2));
    }
    upload_add_records(up, format, uint32_t(LOM_LAYOUT.macros.at), uint32_t(LOM_LAYOUT.macros.at),
                       uint32_t(LOM_LAYOUT.macros.count * 4));
    // The length must not be below LOM_DATA_START, since the difference is turned into an unsigned
    // value.
    upload_add_records(up, format, uint32_t(LOM_DATA_START), uint32_t(LOM_DATA_START),
                       uint32_t(done.length - LOM_DATA_START));
    return up;
}

std::vector<std::string> lom_overview_lines(CompileContext& ctx)
{
    const ResourceStats& res = ctx.resources;
    std::vector<std::string> out = {
        text_format("     System:        %5ld bytes\r\n", long(LOM_DATA_START))};
    out.push_back(
        text_format(" %3d Fonts:         %5ld bytes\r\n", res.fonts, long(res.font_bytes)));
    out.push_back(
        text_format(" %3d Pictures:      %5ld bytes\r\n", res.pictures, long(res.picture_bytes)));
    // Each format must take the count first and then the bytes as a long, to match %3d and %5ld.
    auto line = [&](const char* format, int32_t group) {
        out.push_back(text_format(format, macro_group_count(ctx, group),
                                  long(macro_group_bytes(ctx, group))));
    };
    line(" %3d Macros:        %5ld bytes\r\n", LOM_MACRO_NUMBERED);
    line(" %3d Touchmacros:   %5ld bytes\r\n", LOM_MACRO_TOUCH);
    line(" %3d Portmacros:    %5ld bytes\r\n", LOM_MACRO_PORT);
    return out;
}
