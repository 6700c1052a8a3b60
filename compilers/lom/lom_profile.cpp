// The LOM compiler's keyword table and profile.
#include "lom/lom_profile.h"

#include <array>

#include "frontend/compile_context.h"
#include "frontend/enc_command.h"
#include "frontend/handoff_sim.h"
#include "frontend/keyword_handlers.h"
#include "frontend/line_dispatch.h"
#include "frontend/macro_directory.h"
#include "frontend/module_line.h"
#include "frontend/report.h"
#include "lom/lom_commands.h"
#include "zolt-family/series_dialects.h"
#include "lom/lom_outputs.h"
#include "lom/lom_prog.h"
#include "lom/lom_resources.h"
#include "zolt-family/lom_driver.h"

namespace {

constexpr int LOM_ROW_DEFAULT = LOM_ROW_436D;
// A changed row number stops the build here instead of silently moving the default to another
// module.
static_assert(LOM_ROW_DEFAULT == 7, "LOM436-D is row 7 of the LOM compiler's table");

// The position is what counts: lom_kw_baud stores the index, and the programmer looks up its own
// rates with it and writes it to EEPROM address 1. So 9600 travels as 3, and the order must match
// the programmer's list.
constexpr std::array<int32_t, 8> LOM_RATES = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// RY418-CQN: the module line selects the row; it carries no title.
void kw_module_line_untitled(CompileContext& ctx, const KeywordEntry&)
{
    macro_select_module(ctx, std::string_view(ctx.line).substr(ctx.cursor));
}

// The flag rows return a pointer into the context they are handed, so one constant table can serve
// several contexts.
const std::array<KeywordEntry, 16> LOM_KEYWORDS = {
    kw_row("PICTURE", 4, lom_picture_keyword, true),
    kw_row("DESTINATION", 4, kw_destination, true),
    kw_flag_row("OBJECTFILE", 6, [](CompileContext& c) { return &c.options.object_file; }),
    kw_flag_row("VERIFY", 6, [](CompileContext& c) { return &c.options.verify; }),
    kw_row("PATH", 4, kw_path),
    kw_row("FONT", 4, lom_font_keyword, true),
    kw_row("INCLUDE", 4, kw_include, true),
    kw_header_row("MAKRO", 4, LOM_MACRO_NUMBERED),
    kw_header_row("TOUCHMAKRO", 4, LOM_MACRO_TOUCH),
    kw_header_row("PORTMAKRO", 4, LOM_MACRO_PORT),
    kw_line_row("LOM", 3, kw_module_line),
    kw_line_row("RY", 2, kw_module_line_untitled),
    kw_line_row("SIMULATOR", 4, kw_simulator),
    kw_row("BAUD", 4, lom_kw_baud),
    kw_row("USB", 3, kw_usb_name),
    kw_row("COM", 3, kw_com),
};

int32_t lom_data_start(int)
{
    return LOM_DATA_START;
}

CompilerProfile make_profile()
{
    CompilerProfile p{};
    p.name = "LOMcompiler";
    p.banner = "LOM Macro-Compiler for\r\n"
               "QV LOM412-B, LOM416-C, LOM422-C, LOM422-D, LOM436-C, LOM436-D and RY418-CQN\r\n"
               "\r\n";
    p.module_rows = [] { return module_table(LOM_TABLE); };
    p.keywords = LOM_KEYWORDS;
    p.baud_rates = LOM_RATES;
    // Assignments below this call override whatever it sets in the same fields.
    lom_driver_settings(p);
    p.data_start = lom_data_start;
    p.default_module_row = LOM_ROW_DEFAULT;
    p.program_only_ext = "eep";
    // The upload header gives the image length in 16 bits: 65535 bytes at most.
    p.image_size = 65536;
    // 65536 - 1 leaves 65535 ($FFFF); a length of 65536 would wrap to 0 in the header's field.
    p.image_reserve = 1;
    // With two bytes a slot, 16 fonts fill image bytes 16..47 and 256 pictures 48..559, right up
    // to the macro table at 560.
    p.font_slots = 16;
    // lom_picture_keyword uses a parsed byte directly as the index, so every number 0..255 needs a
    // slot.
    p.picture_slots = 256;
    p.macro_entries = LOM_MACRO_ENTRIES;
    p.overflow_msg = "EEPROM-memory overflow !";
    p.commands = lom_commands();
    // A 300-byte file behind #S becomes two commands, of 256 and 44 bytes; the first one's count
    // byte is 0, standing for 256.
    p.enc_dialect = EncDialect{
        .braces = false, .string_constants = false, .text_kept = true, .file_piece = 256};
    p.macro_kinds = lom_macro_kinds();
    p.picture_data = lom_picture_data;
    p.expr_build = &lom_expr_dialect();
    p.end_checks = lom_end_checks;
    p.image_layout = [](const CompileContext&) { return lom_image_layout(); };
    p.upload_format = lom_upload_format;
    p.upload_file = lom_upload_file;
    p.overview_lines = lom_overview_lines;
    p.program_after_compile = lom_program_after_compile;
    p.program_upload_file = lom_program_file;
    return p;
}

}  // namespace

void lom_kw_baud(CompileContext& ctx, const KeywordEntry&)
{
    int32_t rate = 0;
    // Returns without a message of its own; the option keeps its earlier value.
    if (!keyword_parameter(ctx, rate) || rate < 1)
        return;
    for (size_t i = 0; i < LOM_RATES.size(); ++i) {
        // Only an exact match counts: 19200 stores 4, while 19201 falls through to the error.
        if (LOM_RATES[i] == rate) {
            ctx.options.module_rate_index = int32_t(i);
            return;
        }
    }
    report_error(ctx, text_format("baudrate %ld is not supported !", long(rate)));
}

const CompilerProfile& lom_profile()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const CompilerProfile profile = make_profile();
    return profile;
}
