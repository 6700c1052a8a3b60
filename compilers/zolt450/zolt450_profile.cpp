// The Zolt450 compiler's keyword table and profile.
#include "zolt450/zolt450_profile.h"

#include <array>

#include "frontend/code_table_line.h"
#include "frontend/compile_context.h"
#include "frontend/enc_command.h"
#include "frontend/handoff_sim.h"
#include "frontend/keyword_handlers.h"
#include "frontend/macro_directory.h"
#include "frontend/macro_export.h"
#include "frontend/module_line.h"
#include "zolt-family/series_dialects.h"
#include "zolt450/zolt450_commands.h"
#include "zolt450/zolt450_outputs.h"
#include "zolt450/zolt450_pictures.h"
#include "zolt450/zolt450_prog.h"
#include "frontend/font_keywords.h"

namespace {

// Rows 0..17: up to the largest TFT model.
constexpr ModuleTableShape Z450_TABLE{.first_rows = MODULE_ZOLTTFT72_R + 1};
// Looked up from the table's shape at compile time. The assertion below stops the build if a
// change of shape moves the model to another row.
constexpr int Z450_ROW_DEFAULT = module_shape_row(Z450_TABLE, MODULE_ZOLT450_E);
static_assert(Z450_ROW_DEFAULT == 13, "Zolt450-E is row 13 of the Zolt450 compiler's table");

constexpr const char* ON_OFF = "wrong parameter (allowed: 0=off; 1=on) !";

// The row count is part of the type, so adding a row means raising 30, or the build fails. MAKRO
// and MACRO are two spellings of one macro kind. The small lambdas return the address of a setting
// in whichever context they are given, so this one table holds no state of a single compile.
const std::array<KeywordEntry, 30> Z450_KEYWORDS = {
    kw_line_row("ZOLT", 4, kw_module_line),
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
    kw_row("PICTURE", 4, zolt450_picture_keyword, true),
    kw_row("INCLUDE", 4, kw_include),
    kw_value_row(
        "CODETABLE", 9, [](CompileContext& c) { return &c.settings.code_table; }, 0, 255,
        "wrong parameter (allowed 0..255) !"),
    kw_row("EXPORTMACRO", 8, kw_export_macro, true),
    kw_header_row("POWERONMAKRO", 4, Z450_MACRO_POWER_ON),
    kw_header_row("RESETMAKRO", 4, Z450_MACRO_RESET),
    kw_header_row("WATCHDOGMAKRO", 4, Z450_MACRO_WATCHDOG),
    kw_header_row("BROWNOUTMAKRO", 4, Z450_MACRO_BROWN_OUT),
    kw_header_row("WAKEUPPINMAKRO", 9, Z450_MACRO_WAKE_PIN),
    kw_header_row("WAKEUPTOUCHMAKRO", 11, Z450_MACRO_WAKE_TOUCH),
    kw_header_row("WAKEUPI2CMAKRO", 11, Z450_MACRO_WAKE_I2C),
    kw_header_row("MAKRO", 4, Z450_MACRO_NUMBERED),
    kw_header_row("MACRO", 4, Z450_MACRO_NUMBERED),
    kw_header_row("TOUCHMAKRO", 5, Z450_MACRO_TOUCH),
    kw_header_row("MENUMAKRO", 4, Z450_MACRO_MENU),
    kw_line_row("SIMULATOR", 4, kw_simulator),
    kw_value_row(
        "RS485ADR", 8, [](CompileContext& c) { return &c.options.rs485_address; }, 0, 255,
        "worng RS485 address (allowed 0..255) !", "there is no RS485 address !"),
    kw_value_row(
        "AUTOSCAN", 8, [](CompileContext& c) { return &c.options.autoscan; }, 0, 1, ON_OFF),
    kw_row("USB", 3, kw_usb),
    kw_row("COM", 3, kw_com),
};

// In ascending order, with 115200 at index 7 and 230400 at index 8. The programmer takes its ten
// rates from BAUD_RATES instead, so a change here does not reach it.
constexpr std::array<int32_t, 10> Z450_RATES = {1200,  2400,  4800,   9600,   19200,
                                                38400, 57600, 115200, 230400, 460800};

// The data area: macro bodies, pictures and fonts from offset 0.
constexpr size_t Z450_DATA_AREA = 0x814000;

// Starts from a value-initialised profile, so a field not assigned below keeps its default. The
// hooks capture nothing and work only on the context passed to them.
CompilerProfile make_profile()
{
    CompilerProfile p{};
    p.name = "Zolt450compiler";
    p.banner = "Zolt450 Macro-Compiler for\r\nQV Zolt450-E\r\n\r\n";
    p.module_rows = [] { return module_table(Z450_TABLE); };
    p.keywords = Z450_KEYWORDS;
    p.baud_rates = Z450_RATES;
    p.title_limit = 40;
    p.module_reselect = true;
    p.default_module_row = Z450_ROW_DEFAULT;
    p.upload_ext = ".DF";
    p.object_ext = ".DFO";
    // Written without the dot and in lower case, unlike the two extensions above.
    p.program_only_ext = "df";
    // The CRC's two bytes behind a full data area.
    p.image_size = Z450_DATA_AREA + 2;
    // The same two CRC bytes that were added to image_size: 0x814002 less 2 leaves the data area
    // of 0x814000 bytes.
    p.image_reserve = 2;
    // Slot 0 carries the image length, so fonts have the numbers 1 to 31.
    p.font_slots = 32;
    // With 16 pages this is 4096 entries. It must agree with the page * 256 + number index of the
    // PICTURE keyword, or the highest pages would fall outside the table.
    p.picture_slots = size_t(MACRO_PAGES) * 256;
    p.macro_entries = Z450_MACRO_ENTRIES;
    p.overflow_msg = "DATA-FLASH memory overflow !";
    p.memory_word = "DATA-FLASH";
    p.memory_title = "Data-Flash";
    p.font_indent = "            ";
    // This hook appends a picture without a number, while the next one builds the object that
    // reads numbered pictures and fonts back.
    p.picture_data = zolt450_picture_data;
    p.expr_resources = zolt450_image_resources;
    p.commands = zolt450_commands();
    // The escaped characters are the bar and a single backslash. The other members keep their
    // defaults, among them the list_limit that the PICTURE keyword reads.
    p.enc_dialect = EncDialect{.escaped = "|\\"};
    p.macro_kinds = zolt450_macro_kinds();
    // Only the address is kept, so the dialect must live as long as the profile.
    p.expr_build = &zolt450_expr_dialect();
    p.display_command = [](CompileContext& ctx) { enc_display_command(ctx); };
    p.code_definition = code_table_line;
    p.macro_close = [](CompileContext& ctx) { macro_close(ctx); };
    // The layout is the same for any context. The lambda's deduced return type drops the
    // reference, so it returns a copy.
    p.image_layout = [](const CompileContext&) { return zolt450_image_layout(); };
    p.upload_format = zolt450_upload_format;
    p.upload_file = zolt450_upload_file;
    p.overview_lines = zolt450_overview_lines;
    // The %7ld needs a long argument, so the code that formats this text must pass one.
    p.overview_sum = "         sumary: %7ld bytes\r\n";
    p.program_after_compile = zolt450_program_after_compile;
    p.program_upload_file = zolt450_program_file;
    return p;
}

}  // namespace

const CompilerProfile& zolt450_profile()
{
    // Built on the first call and kept until the program ends, so references to it stay valid. The
    // language makes this first construction thread-safe.
    static const CompilerProfile profile = make_profile();
    return profile;
}
