// The ZoltTFT compiler's keyword table and profile.
#include "zolttft/tft_profile.h"

#include <array>

#include "frontend/code_table_line.h"
#include "frontend/compile_context.h"
#include "frontend/enc_command.h"
#include "frontend/handoff_sim.h"
#include "frontend/keyword_handlers.h"
#include "frontend/macro_directory.h"
#include "frontend/macro_export.h"
#include "frontend/module_line.h"
#include "zolttft/tft_commands.h"
#include "zolttft/tft_dialects.h"
#include "zolttft/tft_fonts.h"
#include "zolttft/tft_instruments.h"
#include "zolttft/tft_keywords.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_outputs.h"
#include "zolttft/tft_pictures.h"
#include "zolttft/tft_resources.h"
#include "zolttft/tft_prog.h"
#include "zolttft/tft_rows.h"

namespace {

// Describes one compiler to the shared front end as data: a keyword table that pairs source words
// with handlers or settings, and a profile that gathers limits, texts and callbacks. The small row
// builders start from a generic row and set one more field. The profile is built once, on first
// request, and refers to the tables above it. The callbacks receive the compile context as an
// argument, so nothing here holds the state of a running compile.
constexpr const char* ON_OFF = "wrong parameter (allowed: 0=off; 1=on) !";

// A macro header: closes the open macro, opens one of kind (on the rows given).
KeywordEntry header(const char* word, int len, TftMacroKind kind, uint64_t only_rows = 0)
{
    KeywordEntry e = kw_header_row(word, len, kind);
    // MENUMAKRO is the one header that passes a value here, TFT_LARGE; the others keep the default
    // 0.
    e.only_rows = only_rows;
    return e;
}

// Builds a whole-word row and marks its line as literal. STRING is the only keyword that uses it.
KeywordEntry literal(const char* word, KeywordHandler handler)
{
    KeywordEntry e = kw_whole_row(word, handler, true);
    e.literal_line = true;
    return e;
}

// Builds a row for a word with a digit directly behind it, as in COM1; digit_follows is what sets
// it apart from a plain kw_row.
KeywordEntry digit_word(const char* word, int len, KeywordHandler handler)
{
    KeywordEntry e = kw_row(word, len, handler);
    e.digit_follows = true;
    return e;
}

// The size 51 must match the rows: one row too many fails to compile, one too few leaves a blank
// row at the end. The number after a word can be shorter than the word, as 4 for DESTINATION.
// Setting rows return a pointer into the context they are given, so the value lands in the current
// compile. Bounds and message text are written separately; widening DORLE's 0..2 means changing
// both. EXPORTOVERVIEW has no range because its value carries flag bits: 0x300 asks for both 0x100
// and 0x200. MAKRO and MACRO open the same kind, as do PROZESSMAKRO and PROCESSMACRO.
const std::array<KeywordEntry, 51> TFT_KEYWORDS = {
    kw_line_row("ZOLT", 4, kw_module_line),
    kw_whole_row("DISABLEBIGIMAGES", kw_disable_big_images),
    literal("STRING", kw_string),
    kw_row("DESTINATION", 4, kw_destination, true),
    kw_flag_row("OBJECTFILE", 6, [](CompileContext& c) { return &c.options.object_file; }),
    kw_flag_row("VERIFY", 6, [](CompileContext& c) { return &c.options.verify; }),
    kw_row("PATH", 4, kw_path),
    kw_row("INCLUDE", 7, kw_include),
    kw_row("MAXSIZE", 7, kw_max_size),
    kw_row("MAXCOLORDEPTH", 8, kw_max_color_depth),
    kw_value_row(
        "MAKETRANSPARENT", 9, [](CompileContext& c) { return &c.settings.transparency; }, 0, 9,
        "wrong parameter (allowed 0..9) !"),
    kw_any_value_row("COMPRESS", 8, [](CompileContext& c) { return &c.settings.compress; }),
    kw_value_row(
        "CODETABLE", 9, [](CompileContext& c) { return &c.settings.code_table; }, 0, 255,
        "wrong parameter (allowed 0..255) !"),
    kw_value_row(
        "DITHERING", 9, [](CompileContext& c) { return &c.settings.dithering; }, 0, 3,
        "wrong parameter (allowed: 0..3) !"),
    kw_value_row(
        "DORLE", 5, [](CompileContext& c) { return &c.settings.rle_mode; }, 0, 2,
        "wrong parameter (allowed: 0=RLE off; 1=RLE always on; 2=RLE automatic if smaller) !"),
    kw_value_row(
        "DOGAMMA", 7, [](CompileContext& c) { return &c.settings.gamma; }, 0, 1, ON_OFF),
    kw_value_row(
        "ALPHATHRESHOLD", 14, [](CompileContext& c) { return &c.settings.alpha_threshold; }, 0, 255,
        "wrong parameter (allowed: 0..255) !"),
    kw_value_row(
        "REMOVEBORDER", 12, [](CompileContext& c) { return &c.settings.remove_border; }, 0, 4,
        "wrong parameter (allowed: 0..4) !"),
    kw_any_value_row("EXPORTOVERVIEW", 14,
                     [](CompileContext& c) { return &c.settings.export_overview; }),
    kw_value_row(
        "EXPORTWINFONT", 13, [](CompileContext& c) { return &c.settings.export_winfont; }, 0, 1,
        "wrong parameter (allowed 0 or 1) !"),
    kw_any_value_row("LOGFONTWIDTH", 7,
                     [](CompileContext& c) { return &c.settings.logfont_width; }),
    kw_row("WINFONT", 7, kw_tft_winfont, true),
    kw_row("FONT", 4, kw_tft_font, true),
    kw_row("PATTERN", 7, kw_pattern, true),
    kw_row("BORDER", 6, kw_border, true),
    kw_row("BUTTON", 6, kw_button, true),
    kw_row("ANIMATION", 6, kw_animation, true),
    kw_row("PICTURE", 7, kw_picture, true),
    kw_whole_row("INSTRUMENT", kw_instrument, true),
    kw_whole_row("INSTRUMENTPARAM", kw_instrument_params),
    kw_row("EXPORTMACRO", 8, kw_export_macro, true),
    header("POWERONMAKRO", 7, TFT_MACRO_POWER_ON),
    header("RESETMAKRO", 5, TFT_MACRO_RESET),
    header("WATCHDOGMAKRO", 8, TFT_MACRO_WATCHDOG),
    header("BROWNOUTMAKRO", 8, TFT_MACRO_BROWN_OUT),
    header("MAKRO", 4, TFT_MACRO_NUMBERED),
    header("MACRO", 4, TFT_MACRO_NUMBERED),
    header("TOUCHMAKRO", 5, TFT_MACRO_TOUCH),
    header("MENUMAKRO", 4, TFT_MACRO_MENU, TFT_LARGE),
    header("PORTMAKRO", 4, TFT_MACRO_PORT),
    header("BITMAKRO", 3, TFT_MACRO_BIT),
    header("MATRIXMAKRO", 6, TFT_MACRO_MATRIX),
    header("ANALOGMAKRO", 6, TFT_MACRO_ANALOG),
    header("PROZESSMAKRO", 6, TFT_MACRO_PROCESS),
    header("PROCESSMACRO", 6, TFT_MACRO_PROCESS),
    kw_line_row("SIMULATION", 7, kw_simulator),
    kw_value_row(
        "RS485ADR", 8, [](CompileContext& c) { return &c.options.rs485_address; }, 0, 255,
        "wrong RS485 address (allowed 0..255) !", "there is no RS485 address !"),
    kw_value_row(
        "AUTOSCAN", 8, [](CompileContext& c) { return &c.options.autoscan; }, 0, 1, ON_OFF),
    kw_value_row(
        "CHECKWRITEPROTECT", 17, [](CompileContext& c) { return &c.options.check_write_protect; },
        0, 1, ON_OFF),
    kw_row("USB", 3, kw_usb),
    digit_word("COM", 3, kw_com),
};

// The rates in ascending order. The programmer's link does not read this list but takes the first
// ten entries of BAUD_RATES, so a rate added here does not reach it.
constexpr std::array<int32_t, 10> TFT_RATES = {1200,  2400,  4800,   9600,   19200,
                                               38400, 57600, 115200, 230400, 460800};

CompilerProfile make_profile()
{
    // The empty braces give every field not assigned below its default instead of an indeterminate
    // value.
    CompilerProfile p{};
    p.name = "ZoltTFTcompiler";
    p.banner = "Macro-Compiler V3.9 (27.11.2017) for\r\n"
               "QV ZoltTFT61-R, QV ZoltTFT66-R, QV ZoltTFT68-R and QV ZoltTFT72-R\r\n\r\n";
    // The module table is asked for when the callback runs, not while the profile is being built.
    p.module_rows = [] { return module_table(TFT_TABLE); };
    // This table and the rates have static storage, so they last as long as the profile that uses
    // them.
    p.keywords = TFT_KEYWORDS;
    p.baud_rates = TFT_RATES;
    p.line_limit = 1999;
    p.open_file_mask = REPORT_ALL;
    p.echo_format = "--->'%s'\r\n";
    p.title_limit = 40;
    p.title_stops_high = false;
    p.module_reselect = true;
    p.module_selected = tft_module_selected;
    // One of the entries of TFT_RATES; keep it so when that list changes.
    p.usb_autoscan_rate = 230400;
    p.write_failure = "--->ERROR: Cannot write file %s !\r\n\r\n";
    p.upload_ext = ".DF";
    p.object_ext = ".DFO";
    // Written in lower case and without the dot, unlike the two extensions above.
    p.program_only_ext = "df";
    p.program_upload_file = tft_program_file;
    p.image_size = TFT_IMAGE_LIMIT;
    p.image_reserve = 0;
    // Both image areas get the same limit. Pictures become numbered resources of the second one,
    // so the resource slots are set while the separate font and picture slots stay 0.
    p.second_size = TFT_IMAGE_LIMIT;
    p.resource_slots = TFT_RESOURCE_SLOTS;
    p.font_slots = 0;
    p.picture_slots = 0;
    p.macro_entries = TFT_MACRO_ENTRIES;
    p.overflow_msg = "DATA-FLASH memory overflow !";
    p.memory_word = "DATA-FLASH";
    p.commands = tft_commands();
    // Designated initialisers must follow the order in which EncDialect declares its fields. The
    // escaped text is two characters, the bar and one backslash.
    p.enc_dialect = EncDialect{.braces = true,
                               .escaped = "|\\",
                               .brace_pair_ends = true,
                               .string_constants = true,
                               .bytes_saturate = true,
                               .command_limit = 1024,
                               .list_limit = 999};
    p.macro_kinds = tft_macro_kinds();
    p.macro_statistics = true;
    // Stores the address of the object behind the returned reference, so that object must live as
    // long as the profile.
    p.expr_build = &zolttft_expr_dialect();
    p.expr_resources = tft_image_resources;
    p.no_module_msg = "no zolt defined !";
    p.display_command = [](CompileContext& ctx) { enc_display_command(ctx); };
    p.code_definition = code_table_line;
    p.macro_close = [](CompileContext& ctx) { macro_close(ctx); };
    p.end_checks = tft_end_checks;
    // The layout depends on x_area_start as it stands when the callback runs, so a later change of
    // that setting shows only in later calls.
    p.image_layout = [](const CompileContext& ctx) {
        return tft_image_layout(ctx.settings.x_area_start);
    };
    p.upload_format = tft_upload_format;
    p.upload_file = [](CompileContext& ctx, const FinishedImage& done) {
        return tft_upload_file(ctx, done);
    };
    p.overview_lines = tft_overview_lines;
    p.overview_rule = " -------------------------------\r\n";
    // Expects one long argument, padded to seven places: 12345 is printed with two blanks before
    // it.
    p.overview_sum = "            sumary:%7ld bytes\r\n";
    // Like program_upload_file above, this hook passes the context on together with the profile
    // from tft_programmer().
    p.program_after_compile = tft_program_after_compile;
    return p;
}

}  // namespace

const CompilerProfile& zolttft_profile()
{
    // A local static is initialised on the first call, even when several threads arrive together;
    // later calls return the same object, so callers may keep the reference.
    static const CompilerProfile profile = make_profile();
    return profile;
}
