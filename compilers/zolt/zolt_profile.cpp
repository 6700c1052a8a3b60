// The Zolt compiler's keyword table and profile.
#include "zolt/zolt_profile.h"

#include <array>

#include "frontend/code_table_line.h"
#include "frontend/compile_context.h"
#include "frontend/handoff_sim.h"
#include "frontend/enc_command.h"
#include "frontend/keyword_handlers.h"
#include "frontend/macro_directory.h"
#include "frontend/macro_export.h"
#include "frontend/module_line.h"
#include "zolt/zolt_commands.h"
#include "zolt-family/series_dialects.h"
#include "frontend/font_keywords.h"
#include "zolt/zolt_outputs.h"
#include "zolt/zolt_picture.h"
#include "zolt/zolt_prog.h"
#include "zolt/zolt_resources.h"
#include "zolt/zolt_rows.h"

namespace {

// Builds the one CompilerProfile that makes the shared front end behave as the Zolt compiler: its
// keywords, rates and texts, and the functions for commands, pictures, expressions, outputs and
// programming. The small accessors turn a CompileContext into the address of one int32_t setting,
// so a keyword row can name its setting although no context exists when the table is built. The
// row helpers add limits by model as sets of module row bits. zolt_profile() assembles everything
// on its first call and returns the same object from then on.
int32_t* object_file(CompileContext& c)
{
    return &c.options.object_file;
}
int32_t* verify(CompileContext& c)
{
    return &c.options.verify;
}
int32_t* export_overview(CompileContext& c)
{
    return &c.settings.export_overview;
}
int32_t* export_winfont(CompileContext& c)
{
    return &c.settings.export_winfont;
}
int32_t* logfont_width(CompileContext& c)
{
    return &c.settings.logfont_width;
}
int32_t* transparency(CompileContext& c)
{
    return &c.settings.transparency;
}
int32_t* dithering(CompileContext& c)
{
    return &c.settings.dithering;
}
int32_t* export_blg(CompileContext& c)
{
    return &c.settings.export_blg;
}
int32_t* code_table(CompileContext& c)
{
    return &c.settings.code_table;
}
int32_t* autoscan(CompileContext& c)
{
    return &c.options.autoscan;
}

// A picture option of the Gryfon34-R, 0..hi; on the other models the word is no keyword.
KeywordEntry gryfon_value(const char* word, KeywordTarget target, int32_t hi, const char* range_msg)
{
    // One length serves the three words passed here: DITHERING and EXPORTBLG have exactly 9
    // letters, MAKETRANSPARENT has more. A shorter word would need a length of its own.
    KeywordEntry e = kw_value_row(word, 9, target, 0, hi, range_msg);
    e.only_rows = ZOLT_GRYFON_BIT;
    return e;
}

// A macro header: closes the open macro, opens one of kind.
KeywordEntry header(const char* word, int len, ZoltMacroKind kind, uint64_t not_rows = 0)
{
    KeywordEntry e = kw_header_row(word, len, kind);
    // The opposite of only_rows: the bits name the models that do not have the word, and the
    // default 0 excludes none.
    e.not_rows = not_rows;
    return e;
}

// Both EEPROM words share one handler, and arg carries the size that tells them apart: 32 for
// EEP32KADR, 64 for EEP64KADR. The Zolt436-D is the one row with i2c_eeprom set, which
// zolt_upload_header needs before it adds the second header, so the two limits must change
// together.
KeywordEntry eeprom(const char* word, int32_t size_kb)
{
    KeywordEntry e = kw_row(word, 9, kw_eeprom_i2c);
    e.arg = size_kb;
    e.only_rows = ZOLT_436_BIT;
    return e;
}

// The array size must follow the rows: one row too many does not compile, but one too few leaves
// an empty entry at the end without a message. The helpers run when this file's statics are
// initialised, so zolt_profile() must not be called from another file's static initialiser. MAKRO
// and MACRO are two spellings of one kind.
const std::array<KeywordEntry, 38> ZOLT_KEYWORDS = {
    kw_line_row("ZOLT", 4, kw_module_line),
    kw_line_row("GRYFON", 6, kw_module_line),
    kw_row("DESTINATION", 4, kw_destination, true),
    kw_flag_row("OBJECTFILE", 6, object_file),
    kw_flag_row("VERIFY", 6, verify),
    kw_row("PATH", 4, kw_path),
    kw_any_value_row("EXPORTOVERVIEW", 14, export_overview),
    kw_value_row("EXPORTWINFONT", 13, export_winfont, 0, 1, "wrong parameter (allowed 0 or 1) !"),
    kw_any_value_row("LOGFONTWIDTH", 7, logfont_width),
    kw_row("WINFONT", 7, kw_winfont, true),
    kw_row("FONT", 4, kw_font, true),
    kw_row("PICTURE", 4, zolt_picture_keyword, true),
    gryfon_value("MAKETRANSPARENT", transparency, 9, "wrong parameter (allowed 0..9) !"),
    gryfon_value("DITHERING", dithering, 1, "wrong parameter (allowed: 0..1) !"),
    gryfon_value("EXPORTBLG", export_blg, 1, "wrong parameter (allowed: 0..1) !"),
    kw_row("INCLUDE", 4, kw_include),
    kw_value_row("CODETABLE", 9, code_table, 0, 255, "wrong parameter (allowed 0..255) !"),
    kw_row("EXPORTMACRO", 8, kw_export_macro, true),
    header("POWERONMAKRO", 4, ZOLT_MACRO_POWER_ON),
    header("RESETMAKRO", 4, ZOLT_MACRO_RESET),
    header("WATCHDOGMAKRO", 4, ZOLT_MACRO_WATCHDOG),
    header("BROWNOUTMAKRO", 4, ZOLT_MACRO_BROWN_OUT),
    header("MAKRO", 4, ZOLT_MACRO_NUMBERED),
    header("MACRO", 4, ZOLT_MACRO_NUMBERED),
    header("TOUCHMAKRO", 4, ZOLT_MACRO_TOUCH, ZOLT_GRYFON_BIT),
    header("MENUMAKRO", 4, ZOLT_MACRO_MENU, ZOLT_GRYFON_BIT),
    header("PORTMAKRO", 4, ZOLT_MACRO_PORT, ZOLT_GRYFON_BIT | ZOLT_436_BIT),
    header("BITMAKRO", 3, ZOLT_MACRO_BIT, ZOLT_GRYFON_BIT | ZOLT_436_BIT),
    header("WAKEUPPINMAKRO", 9, ZOLT_MACRO_WAKE_PIN, ZOLT_GRYFON_BIT | ZOLT_436_BIT),
    header("WAKEUPTOUCHMAKRO", 11, ZOLT_MACRO_WAKE_TOUCH, ZOLT_GRYFON_BIT | ZOLT_436_BIT),
    header("WAKEUPI2CMAKRO", 9, ZOLT_MACRO_WAKE_I2C, ZOLT_436_BIT),
    kw_line_row("SIMULATOR", 4, kw_simulator),
    kw_row("RS485ADR", 8, kw_rs485_address),
    eeprom("EEP32KADR", 32),
    eeprom("EEP64KADR", 64),
    kw_value_row("AUTOSCAN", 8, autoscan, 0, 1, "wrong parameter (allowed: 0=off; 1=on) !"),
    kw_row("USB", 3, kw_usb),
    kw_row("COM", 3, kw_com),
};

// The programmer in zolt_prog.cpp also stops at eight rates, up to 115200, so a faster rate has to
// be added in both places.
constexpr std::array<int32_t, 8> ZOLT_RATES = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

CompilerProfile make_profile()
{
    CompilerProfile p{};
    p.name = "Zoltcompiler";
    p.banner = "Zolt Macro-Compiler for\r\n"
               "QV Zolt418-C, QV Zolt422-D, QV Zolt436-D and QV Gryfon34-R\r\n\r\n";
    // The same table shape yields the ZOLT_ROW_ indexes and their bits, so the row sets in the
    // keyword table fit the modules listed here.
    p.module_rows = [] { return module_table(ZOLT_TABLE); };
    p.keywords = ZOLT_KEYWORDS;
    p.baud_rates = ZOLT_RATES;
    p.data_start = zolt_data_start;
    p.commands = zolt_commands();
    p.macro_kinds = zolt_macro_kinds();
    p.picture_data = zolt_picture_data;
    p.expr_build = &zolt_expr_dialect();
    p.expr_resources = zolt_image_resources;
    p.markup_rows = ZOLT_436_BIT;  // '&' is a character there
    p.row_markup = "@~";
    p.no_module_msg = "No Zolt defined !";
    p.display_command = [](CompileContext& ctx) { enc_display_command(ctx); };
    p.code_definition = code_table_line;
    p.macro_close = [](CompileContext& ctx) { macro_close(ctx); };
    p.end_checks = zolt_end_checks;
    // The row is read from the context at the time of the call, because the profile is shared and
    // each compile selects its own module.
    p.image_layout = [](const CompileContext& ctx) { return zolt_image_layout(ctx.module_row); };
    p.upload_format = zolt_upload_format;
    p.upload_file = zolt_upload_file;
    p.overview_lines = zolt_overview_lines;
    p.program_after_compile = zolt_program_after_compile;
    p.program_upload_file = zolt_program_file;
    return p;
}

}  // namespace

// A row without an entry in ZOLT_ROWS, -1 included, gets the default 0x1700 (5888 bytes); the
// Zolt436-D gets 0xE30 (3632 bytes).
int32_t zolt_data_start(int row)
{
    return zolt_row(row).data_start;
}

const CompilerProfile& zolt_profile()
{
    static const CompilerProfile profile = make_profile();
    return profile;
}
