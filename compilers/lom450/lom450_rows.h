// What the LOM450 compiler does differently for a model, as columns of its module rows: the
// LOM450K-E (16 colours) has a larger macro table, process macros and an upload header of
// its own; every other row is built like the LOM450-E. Code asks the selected row:
// lom450_row(ctx.module_row).process_macros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frontend/module_rows.h"
#include "lom450/lom450_commands.h"
#include "zolt-family/lom_rows.h"

// The system areas (font, picture and macro tables) the data follows.
constexpr int32_t LOM450_SYSTEM_AREA_MONO = 8514;
constexpr int32_t LOM450_SYSTEM_AREA_COLOUR = 10050;

// The upload header's formats: model, title, length, CRC, then bar graph 1 and 2 (0, top
// line, width - 1, bottom line, 0, end value).
inline constexpr const char* LOM450_HEADER_MONO =
    "#DL#TI#TE#TW0,0,319,239,0;#TF6;#TC0;\fprogram %s\r\n\33ZT%s#TP%d,$%04X;"
    "#BR1,%d,%d,%d,%d,%d,%d,1,4;#BR2,%d,%d,%d,%d,%d,%d,1,4;";
inline constexpr const char* LOM450_HEADER_COLOUR =
    "#MS0;#TI#TE#TW0,0,319,239,0;#TF6;#TC0;#FT6,0;\fprogram %s\r\n\33ZT%s#TP%d,$%04X;#FB3,2,7;"
    "#BR1,%d,%d,%d,%d,%d,%d,1,0;#BR2,%d,%d,%d,%d,%d,%d,1,0;";

struct Lom450Row {
    ModuleRow model = MODULE_ROW_COUNT;
    // The macro table's entries and the system area they end (the image length a module
    // line sets).
    size_t macro_entries = LOM450_MACRO_ENTRIES_MONO;
    int32_t system_area = LOM450_SYSTEM_AREA_MONO;
    const char* upload_header = LOM450_HEADER_MONO;
    bool process_macros = false;   // PROCESS n
    bool overview_analog = false;  // the overview lists the analog and process macros
};

// The rows treated apart; every other row has the facts of Lom450Row{}.
inline constexpr std::array<Lom450Row, 1> LOM450_ROWS = {{
    {.model = MODULE_LOM450K_E,
     .macro_entries = LOM450_MACRO_ENTRIES_COLOUR,
     .system_area = LOM450_SYSTEM_AREA_COLOUR,
     .upload_header = LOM450_HEADER_COLOUR,
     .process_macros = true,
     .overview_analog = true},
}};
static_assert(rows_carried(LOM450_ROWS, LOM450_TABLE),
              "the LOM450 compiler's table carries its rows");

// The facts of row `row` (-1: those of the LOM450-E).
constexpr const Lom450Row& lom450_row(int row)
{
    return row_facts(LOM450_ROWS, LOM450_TABLE, row);
}
