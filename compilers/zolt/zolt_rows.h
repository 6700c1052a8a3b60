// The Zolt compiler's module rows: its module table and what it does differently for a
// model, as columns of the rows (the Zolt436-D: a smaller image, an optional I2C EEPROM;
// the Gryfon34-R: grey pictures, fewer macro kinds; the Zolt418-C: its name cut in the
// upload header). Code asks the selected row: zolt_row(ctx.module_row).i2c_eeprom.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

// Rows 0..18: up to the label module.
constexpr ModuleTableShape ZOLT_TABLE{.first_rows = MODULE_GRYFON34_R + 1};

// The rows the keyword and command tables name, as indexes of the Zolt compiler's table.
constexpr int ZOLT_ROW_418 = module_shape_row(ZOLT_TABLE, MODULE_ZOLT418_C);
constexpr int ZOLT_ROW_422 = module_shape_row(ZOLT_TABLE, MODULE_ZOLT422_D);
constexpr int ZOLT_ROW_436 = module_shape_row(ZOLT_TABLE, MODULE_ZOLT436_D);
constexpr int ZOLT_ROW_GRYFON = module_shape_row(ZOLT_TABLE, MODULE_GRYFON34_R);
static_assert(ZOLT_ROW_418 >= 0 && ZOLT_ROW_422 >= 0 && ZOLT_ROW_436 >= 0 && ZOLT_ROW_GRYFON >= 0,
              "the Zolt compiler's table carries every row it treats apart");
// Those rows as bits of the row sets the keyword and command tables give.
constexpr uint64_t ZOLT_418_BIT = row_bit(ZOLT_ROW_418);
constexpr uint64_t ZOLT_422_BIT = row_bit(ZOLT_ROW_422);
constexpr uint64_t ZOLT_436_BIT = row_bit(ZOLT_ROW_436);
constexpr uint64_t ZOLT_GRYFON_BIT = row_bit(ZOLT_ROW_GRYFON);

// How a model stores pictures and which picture files it takes: monochrome BLH pictures
// (buttons with a leading 0 byte); the Zolt436-D's (buttons with the height byte 0x80 + 2 * h,
// pictures up to the module's height); the Gryfon34-R's (BLG grey pictures, no buttons).
enum class ZoltPictureLayout { Plain, Zolt436, Gryfon };

// The upload header's formats: model, title, length, check value, then bar graph 1 and 2
// (0, top line, width - 1, bottom line, end value).
inline constexpr const char* ZOLT_HEADER =
    "#MS0;#DO0;#DL#TE#TC0;\fprogram %s\r\n\033ZT%s#TP%d,$%04X;"
    "#BR1,%d,%d,%d,%d,0,%d,1,4;#BR2,%d,%d,%d,%d,0,%d,1,4;";
inline constexpr const char* ZOLT436_HEADER =
    "#MS0;#DL#TE#TC0;\fprogram %s\r\n\033ZT%s#TP%d,$%04X;"
    "#BR1,%d,%d,%d,%d,0,%d,1,4;#BR2,%d,%d,%d,%d,0,%d,1,4;";
inline constexpr const char* GRYFON_HEADER =
    "#MS0;#DO0;#DL#TE#TC0;\fprogram %s\r\n\r\n\033ZT%s#TP%d,$%04X;"
    "#BR1,%d,%d,%d,%d,0,%d,1,4;#BR2,%d,%d,%d,%d,0,%d,1,4;";

struct ZoltRow {
    ModuleRow model = MODULE_ROW_COUNT;
    // The image: the data starts behind the tables (the image length a module line sets),
    // the macro directory's entries, the title at 0x16E0.
    int32_t data_start = 0x1700;
    size_t directory_entries = 1288;
    bool title_in_image = true;
    // The upload header: its format, its bar graphs' top and bottom lines, and the model
    // name cut to this many characters there and for the rest of the run (0: whole).
    const char* upload_header = ZOLT_HEADER;
    int bar_top = 26;
    int bar_bottom = 39;
    size_t header_name_chars = 0;
    // EEP32KADR and EEP64KADR: an I2C EEPROM takes the image (its size checked, a second
    // upload header).
    bool i2c_eeprom = false;
    ZoltPictureLayout pictures = ZoltPictureLayout::Plain;
    // The macro kinds the memory overview lists beside the macros.
    bool touch_menu_macros = true;
    bool port_bit_macros = true;
};

// The rows treated apart; every other row has the facts of ZoltRow{}.
inline constexpr std::array<ZoltRow, 3> ZOLT_ROWS = {{
    {.model = MODULE_ZOLT418_C, .header_name_chars = 7},
    {.model = MODULE_ZOLT436_D,
     .data_start = 0xE30,
     .directory_entries = 772,
     .title_in_image = false,
     .upload_header = ZOLT436_HEADER,
     .bar_top = 20,
     .bar_bottom = 35,
     .i2c_eeprom = true,
     .pictures = ZoltPictureLayout::Zolt436,
     .port_bit_macros = false},
    {.model = MODULE_GRYFON34_R,
     .upload_header = GRYFON_HEADER,
     .pictures = ZoltPictureLayout::Gryfon,
     .touch_menu_macros = false,
     .port_bit_macros = false},
}};
static_assert(rows_carried(ZOLT_ROWS, ZOLT_TABLE), "the Zolt compiler's table carries its rows");

// The facts of row `row` (-1: those of the other rows).
constexpr const ZoltRow& zolt_row(int row)
{
    return row_facts(ZOLT_ROWS, ZOLT_TABLE, row);
}
