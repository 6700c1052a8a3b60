/*
 * Handles one line that gives quoted characters new byte values: it finds the two quotes and the
 * equals sign, reads the byte list behind them and hands text and values to the code table.
 * Whatever is malformed on the way ends in the same single error report.
 */
#include "frontend/code_table_line.h"

#include <string_view>
#include <vector>

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/report.h"

void code_table_line(CompileContext& ctx)
{
    const std::string& line = ctx.line;
    const size_t open = ctx.cursor;
    // A cursor at the line's end gives npos, which carries through the next search to the error.
    const size_t close = open < line.size() ? line.find(line[open], open + 1) : std::string::npos;
    // Searching behind the closing quote lets the text itself hold an equals sign: in '='=65 the
    // quotes are at 0 and 2 and the sign found is at 3.
    const size_t equals = close == std::string::npos ? close : line.find('=', close + 1);
    std::vector<uint8_t> values;
    bool ok = false;
    if (equals != std::string::npos) {
        // The values are taken as they stand; translation is on again afterwards.
        expr_context_begin(ctx).codes.translate = false;
        ctx.cursor = equals + 1;
        parse_byte_list(ctx, values, 999);
        ExprState& s = expr_context_begin(ctx);
        s.codes.translate = true;
        ok = code_table_assign(
            s.codes, std::string_view(line).substr(open + 1, close - open - 1),
            std::string_view(reinterpret_cast<const char*>(values.data()), values.size()));
    }
    // Set on success and on failure, so nothing reads the rest of the line again.
    ctx.cursor = line.size();
    if (!ok)
        report_error(ctx, std::string(ctx.profile.code_syntax_indent) +
                              "valid syntax to define new character codes write e.g. 'a'=65  "
                              "or  'abc'=$41,'BC'");
}
