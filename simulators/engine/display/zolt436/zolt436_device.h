// The Zolt436-D's display device: 240 x 128 pixels in a picture plane, a blink plane behind it
// and a terminal plane; 16 patterns of 8 x 8; the built-in 8 x 8 font as font 0; 32 bars,
// 80 touch areas, 8 touch menus; free touch areas; a load-picture command as its hardcopy.
//
// Not emulated: the module's I2C and RS-485 buses beyond the address command.
#pragma once

#include <span>

#include "engine/display/disp_state.h"
#include "engine/display/pict_import.h"
#include "engine/sim_device.h"

// The device (zolt436_table.cpp, beside the command table).
extern const SimDevice SIM_DEVICE_ZOLT436;
// What its display has, as data.
extern const DispLineage DISP_LINEAGE_ZOLT436;
// The picture files it takes: up to 4200 bytes, pictures up to its display's size.
constexpr PictImportLimits ZOLT436_PICT_IMPORT{.bytes = 4200, .width = 240, .height = 128};

// Hooks of the device (zolt436_device.cpp; the command handlers are in zolt436_cmds.h).
void zolt436_init(SimModule& m);
void zolt436_program_prepare(SimModule& m);
void zolt436_screen(SimModule& m, const DispRect& r, DispScreen& out);
// Ticks until the display next changes: the cursor, and the blink phase while it shows.
int zolt436_tick_due(SimModule& m);
int zolt436_blink_phase(SimModule& m);
// The built-in font 0 as an "FH7" record (8 x 8, codes 32..255, fixed pitch).
std::span<const uint8_t> zolt436_font_record();
