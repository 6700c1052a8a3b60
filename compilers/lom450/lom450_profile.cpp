// The LOM450 compiler's keyword table and profile.
#include "lom450/lom450_profile.h"

#include <array>

#include "frontend/compile_context.h"
#include "frontend/handoff_sim.h"
#include "frontend/keyword_handlers.h"
#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "lom450/lom450_commands.h"
#include "lom450/lom450_outputs.h"
#include "lom450/lom450_prog.h"
#include "lom450/lom450_resources.h"
#include "zolt-family/series_dialects.h"
#include "zolt-family/lom_driver.h"

namespace {

// Binds the LOM450 compiler's parts to the shared front end. The keyword table leads each kind of
// source line to its handler, and the profile gathers names, sizes, tables and callbacks for
// image, upload, overview and programming. Several callbacks take the module row when they are
// called, so one profile serves both models. It is built on the first request and shared from then
// on.
static_assert(LOM450_ROW_MONO == 8 && LOM450_ROW_COLOUR == 9,
              "LOM450-E and LOM450K-E are rows 8 and 9 of the LOM450 compiler's table");

constexpr std::array<int32_t, 8> LOM450_RATES = {1200,  2400,  4800,  9600,
                                                 19200, 38400, 57600, 115200};

// PROCESS n: the colour model's process macros.
void kw_process(CompileContext& ctx, const KeywordEntry& entry)
{
    // The check uses the module row in force at this line, so the colour model has to be selected
    // before its first process macro.
    if (!lom450_row(ctx.module_row).process_macros) {
        // Drops the state of the macro that was open before, so it does not carry on past the
        // refused header.
        ctx.macro = OpenMacro{};
        report_error(ctx, "PROCESS macros only allowed for Color LOM450K-E !");
        return;
    }
    kw_macro_header(ctx, entry);
}

// Starts as an ordinary header row and changes the handler only, so kw_process can pass the same
// entry on to kw_macro_header with its macro kind intact.
KeywordEntry process_row(const char* word)
{
    KeywordEntry e = kw_header_row(word, 4, LOM450_MACRO_PROCESS);
    e.handler = kw_process;
    return e;
}

// Some words appear in two spellings that share one macro kind, such as MAKRO and MACRO. The array
// size has to follow the rows: one row too many does not compile, while one too few leaves an
// empty entry at the end.
const std::array<KeywordEntry, 27> LOM450_KEYWORDS = {
    kw_row("DESTINATION", 4, kw_destination, true),
    kw_flag_row("OBJECTFILE", 6, [](CompileContext& c) { return &c.options.object_file; }),
    kw_flag_row("VERIFY", 6, [](CompileContext& c) { return &c.options.verify; }),
    kw_row("PATH", 4, kw_path),
    kw_row("FONT", 4, lom450_font_keyword, true),
    kw_row("PICTURE", 4, lom450_picture_keyword, true),
    kw_row("BUTTON", 4, lom450_button_keyword, true),
    kw_row("BORDER", 4, lom450_border_keyword, true),
    kw_row("PATTERN", 4, lom450_pattern_keyword, true),
    kw_row("INCLUDE", 4, kw_include),
    kw_header_row("POWERONMAKRO", 4, LOM450_MACRO_POWER_ON),
    kw_header_row("RESETMAKRO", 4, LOM450_MACRO_RESET),
    kw_header_row("WATCHDOGMAKRO", 4, LOM450_MACRO_WATCHDOG),
    kw_header_row("MAKRO", 4, LOM450_MACRO_NUMBERED),
    kw_header_row("MACRO", 4, LOM450_MACRO_NUMBERED),
    kw_header_row("TOUCHMAKRO", 4, LOM450_MACRO_TOUCH),
    kw_header_row("PORTMAKRO", 4, LOM450_MACRO_PORT),
    kw_header_row("MENUMAKRO", 4, LOM450_MACRO_MENU),
    kw_header_row("MATRIXMAKRO", 4, LOM450_MACRO_MATRIX),
    kw_header_row("BITMAKRO", 4, LOM450_MACRO_BIT),
    kw_header_row("ANALOGMAKRO", 4, LOM450_MACRO_ANALOG),
    process_row("PROZESS"),
    process_row("PROCESS"),
    kw_line_row("LOM", 3, lom450_kw_module_line),
    kw_line_row("SIMULATOR", 4, kw_simulator),
    kw_row("USB", 3, kw_usb_name),
    kw_row("COM", 3, kw_com),
};

CompilerProfile make_profile()
{
    CompilerProfile p{};
    p.name = "LOM450compiler";
    p.banner = "LOM450 Macro-Compiler for\r\nQV LOM450-E and LOM450K-E\r\n\r\n";
    p.module_rows = [] { return module_table(LOM450_TABLE); };
    p.keywords = LOM450_KEYWORDS;
    p.baud_rates = LOM450_RATES;
    // Runs before the assignments below, so where both set the same field the value given here
    // wins.
    lom_driver_settings(p);
    // A function and not a number, because the start of the data depends on the module row: 8514
    // or 10050.
    p.data_start = lom450_system_area;
    p.default_module_row = LOM450_ROW_MONO;
    p.upload_ext = ".DF";
    p.object_ext = ".DFO";
    p.program_only_ext = "df";
    // The CRC is not stored: the data flash holds the whole image.
    p.image_size = LOM450_FLASH_SIZE;
    p.image_reserve = 0;
    // This and the picture slots equal the counts in the image layout (16 and 256); they have to
    // be changed together.
    p.font_slots = 16;
    p.picture_slots = 256;
    // The larger model's 1539 entries also cover the LOM450-E's 1283; the image layout then takes
    // the number that belongs to the selected row.
    p.macro_entries = LOM450_MACRO_ENTRIES_COLOUR;
    p.resource_slots = LOM450_RESOURCE_SLOTS;
    p.overflow_msg = "DATA-FLASH memory overflow !";
    p.memory_word = "DATA-FLASH";
    p.commands = lom450_commands();
    p.enc_dialect = EncDialect{.braces = false, .string_constants = false, .text_kept = true};
    p.macro_kinds = lom450_macro_kinds();
    p.picture_data = lom450_picture_data;
    p.expr_build = &lom450_expr_dialect();
    // Reads the row from the context on each call, so the layout follows the module line.
    p.image_layout = [](const CompileContext& ctx) { return lom450_image_layout(ctx.module_row); };
    p.upload_format = lom450_upload_format;
    p.upload_file = lom450_upload_file;
    p.overview_lines = lom450_overview_lines;
    p.program_after_compile = lom450_program_after_compile;
    p.program_upload_file = lom450_program_file;
    return p;
}

}  // namespace

const CompilerProfile& lom450_profile()
{
    // Constructed once, on the first call; callers may keep the reference for the rest of the run.
    static const CompilerProfile profile = make_profile();
    return profile;
}
