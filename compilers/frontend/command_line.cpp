// Command-line options of the compilers.
#include "frontend/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <climits>

#include "frontend/compiler_profile.h"
#include "frontend/keyword_handlers.h"
#include "frontend/report.h"

namespace {

// Decimal number at the start of text as strtol reads it, kept within int64 range.
int64_t read_long(const std::string& text)
{
    // Text without leading digits gives 0, and anything behind the digits is ignored: "9600x"
    // reads as 9600.
    return std::strtoll(text.c_str(), nullptr, 10);
}

int32_t clamp32(int64_t v)
{
    // Clamped while still 64 bits wide, so 5000000000 becomes 2147483647 instead of wrapping.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void options_parse(CompileContext& ctx, const std::vector<std::string>& args)
{
    CompileOptions& o = ctx.options;
    for (const std::string& arg : args) {
        if (arg.empty() || arg[0] != '-') {
            if (!arg.empty())
                o.source_path = arg;
            continue;
        }
        // A lone "-" has no letter to look at and is skipped.
        if (arg.size() < 2)
            continue;
        std::string value = arg.substr(2);
        // Setting bit 0x20 folds capitals to small letters: 'B' (0x42) becomes 'b' (0x62).
        switch (arg[1] | 0x20) {
        case 'm': o.editor_window = read_long(value); break;
        // The letter alone switches this on; a value behind it is not looked at.
        case 'o': o.object_file = 1; break;
        case 'b': {
            int64_t rate = read_long(value);
            // The rate is checked at its full 64 bits before it is narrowed.
            if (baud_rate_supported(ctx, rate)) {
                o.baud_rate = int32_t(rate);
            } else if (ctx.profile.option_errors_lead) {
                // Here a bad rate also drops one set by an earlier -b; in the other branch the
                // earlier rate stays.
                o.baud_rate = 0;
                report_output(ctx,
                              text_format("\nBaudrate %lld is not supported !", (long long)rate),
                              REPORT_CONSOLE);
            } else {
                report_output(ctx,
                              text_format("Baudrate %lld is not supported !\n", (long long)rate),
                              REPORT_CONSOLE);
            }
            break;
        }
        // The first character must be a digit, so "-c" and "-c-3" are both reported and leave the
        // port as it was.
        case 'c':
            if (!value.empty() && value[0] >= '0' && value[0] <= '9')
                o.port = clamp32(read_long(value));
            else
                report_output(ctx,
                              ctx.profile.option_errors_lead
                                  ? "\nComport " + arg + " is not supported !"
                                  : "Comport " + arg + " is not supported !\n",
                              REPORT_CONSOLE);
            break;
        // A missing number reads as 0 and becomes 1; 1000 becomes 256.
        case 's': o.block_size = int32_t(std::clamp<int64_t>(read_long(value), 1, 256)); break;
        default: break;
        }
    }
}
