// Report channels and error blocks.
#include "frontend/report.h"

#include <cstdio>

#include "frontend/compiler_profile.h"

namespace {

// Sends text to the console, editor and log, and keeps a flag per channel in ctx.error_block,
// indexed by these values. Error text sets the flag and normal text clears it, so a run of error
// pieces gets one blank line before its first piece on each channel. report_error and
// report_error_location build on report_error_output, and one reported error adds one to
// ctx.error_count.
enum { CH_CONSOLE = 0, CH_EDITOR = 1, CH_LOG = 2 };

bool editor_open(const CompileContext& ctx)
{
    return ctx.options.editor_window != 0 && ctx.io.editor_post;
}

void log_write(CompileContext& ctx, std::string_view text)
{
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), ctx.log);
}

}  // namespace

void report_output(CompileContext& ctx, std::string_view text, ReportMask mask)
{
    if (mask & REPORT_CONSOLE) {
        if (ctx.io.console_write)
            ctx.io.console_write(text, false);
        ctx.error_block[CH_CONSOLE] = false;
    }
    if ((mask & REPORT_EDITOR) && editor_open(ctx)) {
        ctx.io.editor_post(ctx.options.editor_window, text);
        ctx.error_block[CH_EDITOR] = false;
    }
    // When the log takes errors only, its flag stays untouched too: two errors with only withheld
    // text between them remain one block there.
    if ((mask & REPORT_LOG) && ctx.log && !ctx.profile.log_errors_only) {
        log_write(ctx, text);
        ctx.error_block[CH_LOG] = false;
    }
}

void report_error_output(CompileContext& ctx, std::string_view text, ReportMask mask)
{
    if (mask & REPORT_CONSOLE) {
        if (ctx.io.console_write) {
            if (!ctx.error_block[CH_CONSOLE])
                ctx.io.console_write("\r\n", false);
            ctx.io.console_write(text, true);
        }
        ctx.error_block[CH_CONSOLE] = true;
    }
    if ((mask & REPORT_EDITOR) && editor_open(ctx)) {
        if (!ctx.error_block[CH_EDITOR])
            ctx.io.editor_post(ctx.options.editor_window, "\r\n");
        ctx.io.editor_post(ctx.options.editor_window, text);
        ctx.error_block[CH_EDITOR] = true;
    }
    if ((mask & REPORT_LOG) && ctx.log) {
        if (!ctx.error_block[CH_LOG])
            log_write(ctx, "\r\n");
        log_write(ctx, text);
        ctx.error_block[CH_LOG] = true;
    }
}

void report_error(CompileContext& ctx, std::string_view message)
{
    if (ctx.level >= 0) {
        const IncludeFrame& top = ctx.frames[ctx.level];
        // Returns after this call because report_error_location already counts the error.
        report_error_location(ctx, message, top.name, top.line);
        return;
    }
    report_error_output(ctx, message, REPORT_ALL);
    ++ctx.error_count;
}

void report_error_location(CompileContext& ctx, std::string_view message, std::string_view file,
                           int line)
{
    std::string text = "--->ERROR in file <";
    text.append(file);
    text += ">\r\n";
    report_error_output(ctx, text, REPORT_ALL);
    text = text_format("--->LINE %d: ", line);
    text.append(message);
    text += "\r\n";
    report_error_output(ctx, text, REPORT_ALL);
    // The echo format holds one %s for the source line, which may hold any byte but NUL.
    std::string_view format = ctx.profile.echo_format;
    // The format is split by hand, so a '%' in the source line is plain text: "[%s]" with the line
    // "a%d" gives "[a%d]". Without "%s" the whole format goes out alone.
    size_t hole = format.find("%s");
    text.assign(format.substr(0, hole));
    if (hole != std::string_view::npos) {
        text += ctx.line;
        text.append(format.substr(hole + 2));
    }
    report_error_output(ctx, text, REPORT_CONSOLE | REPORT_LOG);
    // Sent as error text, so the flags stay set and an error block right after this one adds no
    // second blank line.
    report_error_output(ctx, "\r\n", REPORT_ALL);
    ++ctx.error_count;
}
