// The Zolt compiler's image: layouts, the I2C EEPROM check and the overview's lines.
#include "zolt/zolt_outputs.h"

#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "zolt/zolt_commands.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_rows.h"

namespace {

// Fonts at 0 (slot 0 holds the length), pictures at 0x20, the directory at 0x220 (its
// entries as the model's row gives them), the title at 0x16E0 where the image has one.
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
constexpr size_t ENTRY_BYTES = 4;

// A row's data starts where its directory ends, or behind the title.
constexpr bool data_follows_tables(const ZoltRow& row)
{
    const size_t end = row.title_in_image
                           ? size_t(ZOLT_LAYOUT.title_at) + ZOLT_LAYOUT.title_size
                           : ZOLT_LAYOUT.macros.at + row.directory_entries * ENTRY_BYTES;
    return size_t(row.data_start) == end;
}
constexpr bool every_row_data_follows_tables()
{
    for (const ZoltRow& row : ZOLT_ROWS)
        if (!data_follows_tables(row))
            return false;
    return data_follows_tables(ZoltRow{});
}
static_assert(every_row_data_follows_tables(), "every row's data starts behind its tables");

}  // namespace

ImageLayout zolt_image_layout(int row)
{
    const ZoltRow& facts = zolt_row(row);
    ImageLayout layout = ZOLT_LAYOUT;
    layout.macros.count = facts.directory_entries;
    if (!facts.title_in_image)
        layout.title_at = -1;
    return layout;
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
    if (zolt_row(ctx.module_row).i2c_eeprom && opt.eeprom_address > 0 && opt.eeprom_size_kb > 0) {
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
    const ZoltRow& row = zolt_row(ctx.module_row);
    const int32_t system = row.data_start + 2 + macro_group_bytes(ctx, ZOLT_GROUP_SYSTEM) +
                           macro_group_bytes(ctx, ZOLT_GROUP_WAKE_UP);

    std::vector<std::string> out = {text_format("     System:      %5d bytes\r\n", system)};
    out.push_back(text_format(" %3d Fonts:       %5d bytes\r\n", res.fonts, res.font_bytes));
    out.push_back(text_format(" %3d Pictures:    %5d bytes\r\n", res.pictures, res.picture_bytes));
    auto line = [&](const char* format, int32_t group) {
        out.push_back(
            text_format(format, macro_group_count(ctx, group), macro_group_bytes(ctx, group)));
    };
    line(" %3d Macros:      %5d bytes\r\n", ZOLT_GROUP_MACRO);
    if (row.touch_menu_macros) {
        line(" %3d Touchmacros: %5d bytes\r\n", ZOLT_GROUP_TOUCH);
        line(" %3d Menumacros:  %5d bytes\r\n", ZOLT_GROUP_MENU);
    }
    if (row.port_bit_macros) {
        line(" %3d Portmacros:  %5d bytes\r\n", ZOLT_GROUP_PORT);
        line(" %3d Bitmacros:   %5d bytes\r\n", ZOLT_GROUP_BIT);
    }
    return out;
}
