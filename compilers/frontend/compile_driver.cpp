// The run of a compiler.
#include "frontend/compile_driver.h"

#include "imaging/fonts/winfont.h"

#include "platform/clock.h"
#include "frontend/command_line.h"
#include "frontend/compiler_profile.h"
#include "frontend/line_dispatch.h"
#include "frontend/module_line.h"
#include "frontend/output_tail.h"
#include "platform/path.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "frontend/source_reader.h"

namespace {

bool editor_started(const CompileContext& ctx)
{
    return ctx.options.editor_window != 0;
}

// The last line the editor gets: it ends the editor's compile and its claim on the port.
void final_line(CompileContext& ctx, bool ok)
{
    report_output(ctx, ok ? "R E A D Y" : "E R R O R", REPORT_EDITOR);
}

// A path from the command line wins. Otherwise the user is asked, but only at a terminal; an empty
// answer or the end of input returns false, and compiler_run then stops with its "no File" error.
bool ask_source_path(CompileContext& ctx)
{
    if (!ctx.options.source_path.empty())
        return true;
    if (ctx.io.console_is_terminal && ctx.io.console_read_line) {
        report_output(ctx, "Filename: ", REPORT_CONSOLE);
        std::string answer;
        if (ctx.io.console_read_line(answer)) {
            while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n'))
                answer.pop_back();
            ctx.options.source_path = answer;
        }
    }
    return !ctx.options.source_path.empty();
}

bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    // The length test keeps a text shorter than the prefix from matching. Longer texts match on
    // their beginning alone.
    return text.size() >= prefix.size() && path_iequal(text.substr(0, prefix.size()), prefix);
}

// Closes the log; a log that could not be written completely is reported on the console
// and to the editor. False then.
bool close_log(CompileContext& ctx)
{
    // A log that was never opened counts as success here.
    if (!ctx.log)
        return true;
    // The error flag has to be read while the stream is still open. fclose writes out what is
    // still buffered and can fail by itself, so both results are needed.
    const bool failed = std::ferror(ctx.log) != 0;
    const bool closed = std::fclose(ctx.log) == 0;
    // Cleared before the report below, so that neither it nor context_close_files can touch the
    // closed stream.
    ctx.log = nullptr;
    if (!failed && closed)
        return true;
    report_error_output(ctx, text_format("Cannot write file %s !\r\n", ctx.log_path.c_str()),
                        REPORT_CONSOLE | REPORT_EDITOR);
    return false;
}

// Every return of compiler_run passes through here. The ok flag only picks the editor's last line;
// the exit code comes from the context, where counted errors outrank a failed run step. The
// profile's finish hook runs before the remaining files are closed.
int finish_run(CompileContext& ctx, bool ok)
{
    final_line(ctx, ok);
    if (ctx.profile.finish)
        ctx.profile.finish(ctx);
    context_close_files(ctx);
    if (ctx.error_count > 0)
        return EXIT_COMPILE_ERRORS;
    return ctx.run_failed ? EXIT_RUN_FAILED : EXIT_COMPILED;
}

}  // namespace

void wait_for_return(CompileContext& ctx)
{
    // A compile started from an editor, or one without a terminal, must not block on input.
    if (editor_started(ctx) || !ctx.io.console_is_terminal || !ctx.io.console_read_line)
        return;
    report_output(ctx, "<RETURN>\n", REPORT_CONSOLE);
    std::string answer;
    ctx.io.console_read_line(answer);
}

std::string context_host_path(const CompileContext& ctx, const std::string& path)
{
    return path_join(ctx.io.work_dir, path);
}

bool context_write_file(CompileContext& ctx, const std::string& path,
                        std::span<const uint8_t> bytes, std::string_view failure)
{
    std::string error;
    // A host without a write function is treated like a failed write. The host's own reason is
    // dropped and the caller's failure text is reported.
    if (ctx.io.write_file && ctx.io.write_file(context_host_path(ctx, path), bytes, error))
        return true;
    report_error(ctx, failure);
    return false;
}

// Runs until the include stack is empty. When a file's pass has no more lines, source_include_end
// decides how reading goes on, and the loop looks at the level again. Such an end uses up one
// count of the budget too.
void compile_lines(CompileContext& ctx)
{
    for (int64_t lines = 0; ctx.level >= 0; ++lines) {
        // Tested before reading, so a budget of 3 allows three rounds. The loop condition has just
        // seen an open level, which makes the first frame() call below valid; repeat is set anew
        // for each frame as the stack unwinds.
        if (lines == ctx.line_budget) {
            // The files end here, passes still to come included.
            do
                ctx.frame().repeat = 1;
            while (source_include_end(ctx));
            return;
        }
        if (!source_read_line(ctx)) {
            source_include_end(ctx);
            continue;
        }
        compile_line(ctx);
    }
}

int compiler_program_run(CompileContext& ctx, const std::vector<std::string>& args)
{
    const int code = compiler_run(ctx, args);
    // compiler_run does not release the fonts itself, so a caller that uses it directly has to do
    // this.
    winfont_release();
    return code;
}

// Takes one compile from arguments to exit code: options, source path, output names, log, lines,
// end checks, output files, then the steps after them. Each later stage runs only if error_count
// and run_failed allow it, so a stage that fails must set one of the two.
int compiler_run(CompileContext& ctx, const std::vector<std::string>& args)
{
    const CompilerProfile& profile = ctx.profile;
    // Only the console can be served yet: the editor window is known after the options are read,
    // and the log opens later still. Those two get the banner further down.
    report_output(ctx, profile.banner, REPORT_CONSOLE);
    options_parse(ctx, args);
    if (!ask_source_path(ctx)) {
        report_error_output(ctx, "error: no File!", REPORT_CONSOLE | REPORT_EDITOR);
        // Counted by hand, so that finish_run returns EXIT_COMPILE_ERRORS.
        ++ctx.error_count;
        return finish_run(ctx, false);
    }

    // The source path without its extension is the base of every output's name.
    std::string source = source_name_to_path(ctx.options.source_path);
    std::string extension = path_extension(source);
    // The test for empty comes first because substr(1), which skips the dot, would throw on an
    // empty extension.
    if (!extension.empty() &&
        starts_with_nocase(std::string_view(extension).substr(1), profile.program_only_ext)) {
        // With this kind of file nothing is compiled. Without a port nothing is programmed either,
        // and the run ends as a success.
        if (ctx.options.port > 0) {
            if (!profile.program_upload_file) {
                report_error_output(ctx, "ERROR: this compiler cannot program a module\r\n",
                                    REPORT_ALL);
                ctx.run_failed = true;
            } else if (!profile.program_upload_file(ctx)) {
                ctx.run_failed = true;
            }
        }
        return finish_run(ctx, !ctx.run_failed);
    }
    // "dir/main.zmc" has 12 characters and its extension 4, which leaves the base "dir/main".
    ctx.base_path = source.substr(0, source.size() - extension.size());
    ctx.source_dir = path_dir_part(ctx.base_path);
    ctx.upload_path = ctx.base_path + profile.upload_ext;
    ctx.object_path = ctx.base_path + profile.object_ext;
    ctx.log_path =
        profile.log_name ? std::string(profile.log_name) : ctx.base_path + profile.log_ext;

    // If the log can't be opened, the pointer stays null and the compile goes on without it.
    if (ctx.io.open_file)
        ctx.log = ctx.io.open_file(context_host_path(ctx, ctx.log_path), "wb");
    report_output(ctx, profile.banner, REPORT_EDITOR | REPORT_LOG);

    if (!source_open_include(ctx, source, 1))
        return finish_run(ctx, false);
    compile_lines(ctx);

    // This and the end checks come before the error count is tested, so an error counted here
    // still prevents the output files.
    dispatch_macro_close(ctx);
    if (profile.end_checks)
        profile.end_checks(ctx);
    if (ctx.error_count == 0) {
        report_output(ctx, "\r\n", REPORT_ALL);
        if (ctx.title.empty())
            ctx.title = module_title_from_path(ctx, ctx.upload_path);
        // A file that could not be written is a counted error; a step that fails without
        // counting one still fails the run.
        if (!output_tail_files(ctx) && ctx.error_count == 0)
            ctx.run_failed = true;
    }
    // Tested again because writing the files may have added errors. A run that failed without a
    // counted error takes neither branch.
    if (ctx.error_count == 0 && !ctx.run_failed) {
        if (!output_tail_after(ctx))
            ctx.run_failed = true;
    } else if (ctx.error_count > 0) {
        report_output(ctx, text_format("\r\n---> found %d Errors !\r\n", ctx.error_count),
                      REPORT_ALL);
        report_output(ctx, "---> see File <" + ctx.log_path + ">\r\n", REPORT_CONSOLE);
        wait_for_return(ctx);
    }
    // Comes after the last report meant for the log and before its possible removal. A failed
    // close also makes the result below not ok.
    if (!close_log(ctx))
        ctx.run_failed = true;
    if (profile.log_errors_only && ctx.error_count == 0 && ctx.io.remove_file)
        ctx.io.remove_file(context_host_path(ctx, ctx.log_path));
    bool ok = ctx.error_count == 0 && !ctx.run_failed;
    // The pause lies before finish_run, so the editor gets its closing line two seconds later.
    if (ok && editor_started(ctx))
        clock_sleep_ms(2000);
    return finish_run(ctx, ok);
}
