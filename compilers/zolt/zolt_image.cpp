// The Zolt compiler's image: layouts, the I2C EEPROM check and the overview's lines.
#include "zolt/zolt_outputs.h"

#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "zolt/zolt_commands.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_rows.h"

namespace {

// Fonts at 0 (slot 0 holds the length), pictures at 0x20, the directory at 0x220, the
// title at 0x16E0, data from 0x1700.
constexpr ImageLayout ZOLT_LAYOUT{
    .value_bytes = 2,
    .fonts = {.at = 0x0000, .count = 16},
    .pictures = {.at = 0x0020, .count = 256},
    .macros = {.at = 0x0220, .count = 1288},
    .length_in_slot0 = true,
    .title_at = 0x16E0,
    .title_size = 32,
    .crc_from = 0,
    .crc_stored = true,
};
// Zolt436-D: only directory entries 0..771 and no title; data from 0xE30.
constexpr ImageLayout ZOLT436_LAYOUT{
    .value_bytes = 2,
    .fonts = {.at = 0x0000, .count = 16},
    .pictures = {.at = 0x0020, .count = 256},
    .macros = {.at = 0x0220, .count = 772},
    .length_in_slot0 = true,
    .title_at = -1,
    .title_size = 32,
    .crc_from = 0,
    .crc_stored = true,
};

bool selected(const CompileContext& ctx, int row)
{
    return ctx.module_row == row;
}

}  // namespace

const ImageLayout& zolt_image_layout(int row)
{
    return row == ZOLT_ROW_436 ? ZOLT436_LAYOUT : ZOLT_LAYOUT;
}

void zolt_end_checks(CompileContext& ctx)
{
    // Nothing can be laid out for no model: the header names the model and its width.
    // Without errors so far that is an error of its own; after errors (a macro header
    // already reported the missing model) the count stays as the errors found.
    if (ctx.module_row < 0) {
        if (ctx.error_count == 0)
            report_error(ctx, ctx.profile.no_module_msg);
        return;
    }
    const CompileOptions& opt = ctx.options;
    if (selected(ctx, ZOLT_ROW_436) && opt.eeprom_address > 0 && opt.eeprom_size_kb > 0) {
        int32_t size = opt.eeprom_size_kb * 1024;
        if (ctx.image.length > size - 2) {
            report_output(ctx,
                          text_format("\nERROR: not enough EEPROM Memory (%d Byte) %ld bytes "
                                      "are needed!\r\n",
                                      size, long(ctx.image.length) + 2),
                          REPORT_ALL);
            ++ctx.error_count;
        }
    }
}

std::vector<std::string> zolt_overview_lines(CompileContext& ctx)
{
    const ResourceStats& res = ctx.resources;
    const bool gryfon = selected(ctx, ZOLT_ROW_GRYFON);
    const bool z436 = selected(ctx, ZOLT_ROW_436);
    const int32_t system = zolt_data_start(ctx.module_row) + 2 +
                           macro_group_bytes(ctx, ZOLT_GROUP_SYSTEM) +
                           macro_group_bytes(ctx, ZOLT_GROUP_WAKE_UP);

    std::vector<std::string> out = {text_format("     System:      %5d bytes\r\n", system)};
    out.push_back(text_format(" %3d Fonts:       %5d bytes\r\n", res.fonts, res.font_bytes));
    out.push_back(text_format(" %3d Pictures:    %5d bytes\r\n", res.pictures, res.picture_bytes));
    auto line = [&](const char* format, int32_t group) {
        out.push_back(
            text_format(format, macro_group_count(ctx, group), macro_group_bytes(ctx, group)));
    };
    line(" %3d Macros:      %5d bytes\r\n", ZOLT_GROUP_MACRO);
    if (!gryfon) {
        line(" %3d Touchmacros: %5d bytes\r\n", ZOLT_GROUP_TOUCH);
        line(" %3d Menumacros:  %5d bytes\r\n", ZOLT_GROUP_MENU);
    }
    if (!gryfon && !z436) {
        line(" %3d Portmacros:  %5d bytes\r\n", ZOLT_GROUP_PORT);
        line(" %3d Bitmacros:   %5d bytes\r\n", ZOLT_GROUP_BIT);
    }
    return out;
}
