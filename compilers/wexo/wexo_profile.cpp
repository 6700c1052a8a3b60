// The Wexo compiler's keyword table and profile.
#include "wexo/wexo_profile.h"

#include <array>

#include "frontend/code_table_line.h"
#include "wexo/wexo_rows.h"
#include "frontend/compile_context.h"
#include "frontend/enc_command.h"
#include "frontend/font_keywords.h"
#include "frontend/handoff_sim.h"
#include "frontend/keyword_handlers.h"
#include "frontend/macro_directory.h"
#include "frontend/macro_export.h"
#include "frontend/module_line.h"
#include "wexo/wexo_dialect.h"
#include "wexo/wexo_commands.h"
#include "wexo/wexo_outputs.h"
#include "wexo/wexo_pictures.h"
#include "wexo/wexo_prog.h"
#include "wexo/wexo_resources.h"

namespace {

// The array size must follow the number of rows: a row too many does not compile, and a missing
// one leaves an empty entry at the end. The lambdas return the address of a field in the context
// they are given, so this one table serves any compile without holding state. MAKRO and MACRO are
// two spellings that open the same numbered kind.
const std::array<KeywordEntry, 32> WEXO_KEYWORDS = {
    kw_line_row("WEXO", 4, kw_module_line),
    kw_row("DESTINATION", 4, kw_destination, true),
    kw_flag_row("OBJECTFILE", 6, [](CompileContext& c) { return &c.options.object_file; }),
    kw_flag_row("VERIFY", 6, [](CompileContext& c) { return &c.options.verify; }),
    kw_row("PATH", 4, kw_path),
    kw_any_value_row("EXPORTOVERVIEW", 14,
                     [](CompileContext& c) { return &c.settings.export_overview; }),
    kw_value_row(
        "EXPORTWINFONT", 13, [](CompileContext& c) { return &c.settings.export_winfont; }, 0, 1,
        "wrong parameter (allowed 0 or 1) !"),
    kw_any_value_row("LOGFONTWIDTH", 7,
                     [](CompileContext& c) { return &c.settings.logfont_width; }),
    kw_row("WINFONT", 7, kw_winfont, true),
    kw_row("FONT", 4, kw_font, true),
    kw_row("PICTURE", 4, wexo_picture_keyword, true),
    kw_row("INCLUDE", 4, kw_include),
    kw_value_row(
        "CODETABLE", 9, [](CompileContext& c) { return &c.settings.code_table; }, 0, 255,
        "wrong parameter (allowed 0..255) !"),
    kw_row("EXPORTMACRO", 8, kw_export_macro, true),
    kw_header_row("POWERONMAKRO", 4, WEXO_MACRO_POWER_ON),
    kw_header_row("RESETMAKRO", 4, WEXO_MACRO_RESET),
    kw_header_row("WATCHDOGMAKRO", 4, WEXO_MACRO_WATCHDOG),
    kw_header_row("BROWNOUTMAKRO", 4, WEXO_MACRO_BROWN_OUT),
    kw_header_row("MAKRO", 4, WEXO_MACRO_NUMBERED),
    kw_header_row("MACRO", 4, WEXO_MACRO_NUMBERED),
    kw_header_row("TOUCHMAKRO", 4, WEXO_MACRO_TOUCH),
    kw_header_row("MENUMAKRO", 4, WEXO_MACRO_MENU),
    kw_header_row("PORTMAKRO", 4, WEXO_MACRO_PORT),
    kw_header_row("BITMAKRO", 3, WEXO_MACRO_BIT),
    kw_header_row("ANALOGMAKRO", 6, WEXO_MACRO_ANALOG),
    kw_line_row("SIMULATOR", 4, kw_simulator),
    kw_value_row(
        "RS485ADR", 8, [](CompileContext& c) { return &c.options.rs485_address; }, 0, 255,
        "wrong RS485 address (allowed 0..255) !", "there is no RS485 address !"),
    kw_whole_row("TIMEOUT", kw_timeout),
    kw_row("PCAP", 4, kw_pcap),
    kw_value_row(
        "AUTOSCAN", 8, [](CompileContext& c) { return &c.options.autoscan; }, 0, 1,
        "wrong parameter (allowed: 0=off; 1=on) !"),
    kw_row("USB", 3, kw_usb),
    kw_row("COM", 3, kw_com),  // any word beginning with COM
};

// The programmer in wexo_prog.cpp has its own list, the first eight entries of BAUD_RATES up to
// 115200, so a rate added here has to be matched there.
constexpr std::array<int32_t, 8> WEXO_RATES = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Starts from a value-initialised profile, so a member that is not assigned below keeps its
// default or zero. The lambdas capture nothing and work only on the context and arguments passed
// to them.
CompilerProfile make_profile()
{
    CompilerProfile p{};
    p.name = "Wexocompiler";
    p.banner = "Ravuz-Odaravid V1.0 (15.02.2018) for\r\nQV Wexo418-C and QV Wexo406-C\r\n\r\n";
    p.module_rows = [] { return module_table(WEXO_TABLE); };
    p.keywords = WEXO_KEYWORDS;
    p.baud_rates = WEXO_RATES;
    p.line_limit = 1999;
    p.file_patterns = false;
    p.no_file_name_msg = "Cannot find a Filename !";
    p.no_path_msg = "Cannot find a Path !";
    p.open_file_mask = REPORT_EDITOR | REPORT_LOG;
    p.echo_format = "--->'%s'\r\n";
    p.title_limit = 30;
    p.title_stops_high = true;
    // The argument is ignored: the data area starts right behind the 6144-byte system area for any
    // module.
    p.data_start = [](int) { return int32_t(WEXO_SYSTEM_SIZE); };
    p.module_reselect = false;
    p.usb_rate = 115200;
    p.upload_ext = ".EEP";
    p.object_ext = ".EEO";
    p.program_only_ext = "eep";
    p.program_upload_file = [](CompileContext& ctx) {
        return wexo_program_file(ctx, ctx.options.reply_timeout);
    };
    p.image_size = WEXO_IMAGE_SIZE;
    // These two bytes leave space for the CRC behind the data. The last 4-byte boundary below
    // 262142 is 262140, and 262140 / 4 = 65535, the largest value 16 bits hold.
    p.image_reserve = 2;
    p.font_slots = 16;
    p.picture_slots = 256;
    // Offsets are stored in 4-byte units, so a record that started between two units could not be
    // addressed. The data area's start, 6144, is itself a multiple of 4.
    p.resource_align = 4;
    p.font_errors_located = true;
    p.macro_entries = WEXO_MACRO_ENTRIES;
    p.overflow_msg = "EEPROM memory overflow !";
    p.commands = wexo_commands();
    // The escaped set has five characters, the last being a single backslash.
    p.enc_dialect = EncDialect{.braces = true,
                               .escaped = "~&@|\\",
                               .brace_pair_ends = true,
                               .string_constants = true,
                               .bytes_saturate = false,
                               .command_limit = 1024,
                               .list_limit = 999};
    p.macro_kinds = wexo_macro_kinds();
    p.picture_data = wexo_picture_data;
    p.macro_align = 4;
    p.macro_length_limit = 65535;
    // The profile keeps only the address, so the dialect object has to live as long as the static
    // profile in wexo_profile.
    p.expr_build = &wexo_expr_dialect();
    p.expr_resources = wexo_image_resources;
    p.no_module_msg = "No Wexo defined !";
    p.display_command = [](CompileContext& ctx) { enc_display_command(ctx); };
    p.code_definition = code_table_line;
    p.macro_close = [](CompileContext& ctx) { macro_close(ctx); };
    p.end_checks = wexo_end_checks;
    // One layout serves all modules, so the context is unused. With no reference return type, the
    // lambda hands out a copy of it.
    p.image_layout = [](const CompileContext&) { return wexo_image_layout(); };
    p.upload_format = wexo_upload_format;
    p.upload_file = [](CompileContext& ctx, const FinishedImage& done) {
        return wexo_upload_file(ctx, done);
    };
    p.overview_lines = wexo_overview_lines;
    p.overview_notes = wexo_overview_notes;
    p.simulation_msg = "\r\nstart WEXO-Simulation\r\n";
    // The time-out is read from the context when programming starts, not when the profile is
    // built, so a TIMEOUT line read during the compile takes effect. wexo_programmer turns a value
    // outside 1..255 into 100.
    p.program_after_compile = [](CompileContext& ctx) {
        return wexo_program_after_compile(ctx, ctx.options.reply_timeout);
    };
    return p;
}

}  // namespace

const CompilerProfile& wexo_profile()
{
    // Built once, at the first call; later calls return the same object, so callers may keep the
    // reference.
    static const CompilerProfile profile = make_profile();
    return profile;
}
