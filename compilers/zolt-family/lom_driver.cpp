// The driver settings of the LOM compilers.
#include "zolt-family/lom_driver.h"

#include "frontend/code_table_line.h"
#include "frontend/enc_command.h"
#include "frontend/macro_directory.h"
#include "frontend/report.h"

// Assigns only the fields listed here and leaves the rest of p alone. A value the caller put into
// one of them before the call is overwritten, so settings that differ for one compiler have to
// follow the call.
void lom_driver_settings(CompilerProfile& p)
{
    p.option_errors_lead = true;
    p.line_limit = 254;
    p.include_repeat = false;
    p.no_path_msg = "Cannot found a Filename !";
    p.open_file_mask = REPORT_EDITOR;
    p.log_name = "ERRORS.TXT";
    p.log_errors_only = true;
    p.title_limit = 30;
    p.title_double_hash = false;
    p.title_stops_high = true;
    p.module_compare_len = 8;
    p.module_reselect = true;
    p.display_command = [](CompileContext& ctx) { enc_display_command(ctx); };
    p.code_definition = code_table_line;
    p.code_syntax_indent = "  ";
    p.macro_close = [](CompileContext& ctx) { macro_close(ctx); };
    // %ld takes a long, so the byte total has to be passed as one.
    p.overview_sum = " %ld bytes used\r\n";
    p.simulation_msg = "\r\nstart lomsimulation\r\n";
}
