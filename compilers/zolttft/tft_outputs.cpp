// The ZoltTFT compiler's image, upload file and overview lines.
#include "zolttft/tft_outputs.h"

#include <array>

#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "zolttft/tft_commands.h"
#include "zolttft/tft_resources.h"
#include "zolttft/tft_rows.h"

namespace {

// Directories: the resource kinds from 0x080, then the macro kinds from 0x300, 80 bytes
// each, in image order.
constexpr size_t RESOURCE_RECORDS = 0x080;
// Eight resource kinds of 80 bytes take 0x280, so the macro records begin right behind them at
// 0x300. Their own eight end at 0x580, inside the 0x600 bytes that the layout gives the system
// area.
constexpr size_t MACRO_RECORDS = 0x300;
constexpr size_t KIND_RECORDS = IMAGE_PAGES * PAGE_RECORD_BYTES;

// A kind owns TFT_RES_ENTRIES consecutive entries of the resource table, so its number picks both
// the slice and the place of the records: kind 2 starts at entry 2 * TFT_RES_ENTRIES and has its
// records at 0x080 + 160 = 0x120.
constexpr PagedDirectory resource_dir(int32_t kind)
{
    return {.table = ImageSource::RESOURCES,
            .base = size_t(kind) * TFT_RES_ENTRIES,
            .records_at = RESOURCE_RECORDS + size_t(kind) * KIND_RECORDS,
            .in_second = true};
}
// The macro table opens with the TFT_SYSTEM_SLOTS entries that the layout stores apart as system
// macros. The first kind has to start behind them, or the directories would list the wrong macros.
// Kind 1 has its records at 0x300 + 80 = 0x350.
constexpr PagedDirectory macro_dir(int32_t k)
{
    return {.table = ImageSource::MACROS,
            .base = size_t(TFT_SYSTEM_SLOTS) + size_t(k) * size_t(TFT_KIND_ENTRIES),
            .records_at = MACRO_RECORDS + size_t(k) * KIND_RECORDS};
}

constexpr std::array<PagedDirectory, 16> DIRECTORIES = {
    resource_dir(0), resource_dir(1), resource_dir(2), resource_dir(3),
    resource_dir(4), resource_dir(5), resource_dir(6), resource_dir(7),
    macro_dir(0),    macro_dir(1),    macro_dir(2),    macro_dir(3),
    macro_dir(4),    macro_dir(5),    macro_dir(6),    macro_dir(7),
};

// ESC 'B' 'A' 1 n: bar graph 1 to record n; then ESC '&' area address length 'W'.
constexpr std::array<uint8_t, 4> RECORD_LEAD = {0x1B, 'B', 'A', 0x01};
// ESC 'X' 2, then a data-flash write of nothing.
constexpr std::array<uint8_t, 13> CLOSING = {0x1B, 'X', 0x02, 0x1B, '&', 'D', 0,
                                             0,    0,   0,    0,    0,   'J'};

UploadFormat make_format()
{
    UploadFormat f;
    f.block_unit = 1024;
    f.max_blocks = 254;
    f.record_boundary = 256;
    f.record_lead = RECORD_LEAD;
    f.first_number = 1;
    f.area = 'D';
    // Three bytes reach up to 0xFFFFFF, enough for any address below TFT_IMAGE_LIMIT (0x808000).
    f.address_bytes = 3;
    f.closing = CLOSING;
    return f;
}

// Both templates take the same eighteen arguments in the same order, because tft_upload_head fills
// either one with a single call. A placeholder added to one must be added to the other and to that
// call.
constexpr const char* HEAD_SMALL =
    "#MS0;#AA0;#YA0;#VA0;#TC0;#FT8,1;#TE#TW2,1,1,60,17;program %s\r\n\n%s#TP%d,$%04X;#TP%d,$%04X;"
    "#FB4,3,8;#BM0;#BR1,%d,%d,%d,%d,%d,%d,1;#BR2,%d,%d,%d,%d,%d,%d,1;";
constexpr const char* HEAD_LARGE =
    "#MS0;#AA0;#YA0;#VA0;#EA0;#DL;#TC0;#FT8,0;#TE#TW2,1,1,100,30;program %s\r\n\n%s#TP%d,$%04X;"
    "#TP%d,$%04X;#FB4,3,8;#BM0;#BR1,%d,%d,%d,%d,%d,%d,1;#BR2,%d,%d,%d,%d,%d,%d,1;";

}  // namespace

// Only the start of the second area varies; the other places are fixed and must not overlap. The
// checksum at 0 is taken from byte 2 on, so it does not cover itself, but it does cover the two
// lengths at 2 and 5. The title fills 0x010 to 0x02F, and the system macros from 0x050 must end
// before the directories at 0x080.
ImageLayout tft_image_layout(int32_t x_area_start)
{
    return ImageLayout{.value_bytes = 3,
                       .length_in_slot0 = false,
                       .title_at = 0x010,
                       .title_size = 32,
                       .crc_from = 2,
                       .crc_stored = true,
                       .directories = DIRECTORIES,
                       .system_size = 0x600,
                       .system_macros = {.at = 0x050, .count = size_t(TFT_SYSTEM_SLOTS)},
                       .second_area = x_area_start,
                       .first_length_at = 0x002,
                       .second_length_at = 0x005,
                       .crc_at = 0x000,
                       .total_limit = TFT_IMAGE_LIMIT};
}

const UploadFormat& tft_upload_format()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const UploadFormat format = make_format();
    return format;
}

std::string tft_upload_head(const CompileContext& ctx, const FinishedImage& done, int32_t blocks)
{
    // Without a valid model there is neither a width nor a template to choose, so the head stays
    // empty.
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size())
        return {};
    // The bar graphs take the last column, not the width: a module 320 dots wide gives 319.
    const int right = ctx.modules[size_t(ctx.module_row)].width - 1;
    return text_format(tft_row(ctx.module_row).large ? HEAD_LARGE : HEAD_SMALL,
                       context_model_name(ctx).c_str(), ctx.title.c_str(), done.first_length,
                       unsigned(done.second_start), done.total, unsigned(done.check), 0, 64, right,
                       90, 0, blocks, 0, 64, right, 90, 0, blocks);
}

UploadFile tft_upload_file(const CompileContext& ctx, const FinishedImage& done)
{
    const UploadFormat& format = tft_upload_format();
    UploadFile file;
    // The block size comes first because the bar range in the head and the splitting into records
    // both depend on it.
    file.block_size = upload_block_size(done.total, format);
    // The division drops a started block: 2500 bytes in blocks of 1024 give 2.
    file.header = tft_upload_head(ctx, done, done.total / file.block_size);
    file.next_number = format.first_number;
    // The sections must follow in this order, since both append to the same file and share its
    // running record number.
    upload_add_section(file, format,
                       {.area = 'D', .offset = 0, .length = uint32_t(done.first_length)});
    upload_add_section(file, format,
                       {.area = 'X',
                        .offset = uint32_t(done.second_start),
                        .length = uint32_t(done.second_length),
                        .address = uint32_t(done.second_start)});
    return file;
}

void tft_end_checks(CompileContext& ctx)
{
    // Nothing can be laid out for no model; after errors a macro header already said so.
    if (ctx.module_row < 0) {
        if (ctx.error_count == 0)
            report_error(ctx, ctx.profile.no_module_msg);
        return;
    }
    // Read after the last source line, so the start of the second area is the one in force at the
    // end of the source.
    const ImageLayout layout = tft_image_layout(ctx.settings.x_area_start);
    // A total of exactly the limit still passes.
    if (image_paged_total(ctx.image, layout) > TFT_IMAGE_LIMIT)
        report_error(ctx, ctx.profile.overflow_msg);
}

std::vector<std::string> tft_overview_lines(CompileContext& ctx)
{
    const ResourceStats& res = ctx.resources;
    // A kind beyond the end of the count table prints as 0 entries and 0 bytes. The format must
    // take the count first and the bytes second, as in macro_line.
    auto res_line = [&](const char* format, int32_t kind) {
        const bool any = size_t(kind) < res.kind_count.size();
        return text_format(format, any ? res.kind_count[size_t(kind)] : 0,
                           any ? res.kind_bytes[size_t(kind)] : 0);
    };
    auto macro_line = [&](const char* format, int32_t group) {
        return text_format(format, macro_group_count(ctx, group), macro_group_bytes(ctx, group));
    };
    // The system line adds the bodies of the system macros to the fixed area. The fixed part comes
    // from ctx.finished, so the image has to be finished before these lines are made.
    const int32_t system = ctx.finished.system_size + macro_group_bytes(ctx, TFT_GROUP_SYSTEM);
    std::vector<std::string> out = {
        text_format("     System:       %7d bytes\r\n", system),
        res_line(" %3d Strings:      %7d bytes\r\n", TFT_RES_STRINGS),
        res_line(" %3d Fonts:        %7d bytes\r\n", TFT_RES_FONTS),
        res_line(" %3d Pattern:      %7d bytes\r\n", TFT_RES_PATTERN),
        res_line(" %3d Border:       %7d bytes\r\n", TFT_RES_BORDER),
        res_line(" %3d Buttons:      %7d bytes\r\n", TFT_RES_BUTTONS),
        res_line(" %3d Pictures:     %7d bytes\r\n", TFT_RES_PICTURES),
        res_line(" %3d Animations:   %7d bytes\r\n", TFT_RES_ANIMATIONS),
        res_line(" %3d Instruments:  %7d bytes\r\n", TFT_RES_INSTRUMENTS),
        macro_line(" %3d Macros:       %7d bytes\r\n", TFT_GROUP_MACRO),
        macro_line(" %3d Touchmacros:  %7d bytes\r\n", TFT_GROUP_TOUCH),
    };
    // The menu line belongs between the touch and port lines, which is why the list is completed
    // by appending from here on.
    if (tft_row(ctx.module_row).large)
        out.push_back(macro_line(" %3d Menumacros:   %7d bytes\r\n", TFT_GROUP_MENU));
    out.push_back(macro_line(" %3d Portmacros:   %7d bytes\r\n", TFT_GROUP_PORT));
    out.push_back(macro_line(" %3d Bitmacros:    %7d bytes\r\n", TFT_GROUP_BIT));
    out.push_back(macro_line(" %3d Matrixmacros: %7d bytes\r\n", TFT_GROUP_MATRIX));
    out.push_back(macro_line(" %3d Analogmacros: %7d bytes\r\n", TFT_GROUP_ANALOG));
    out.push_back(macro_line(" %3d Processmacros:%7d bytes\r\n", TFT_GROUP_PROCESS));
    return out;
}
