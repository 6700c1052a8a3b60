// Simulator hand-off.
#include "frontend/handoff_sim.h"

#include "applink/app_launch.h"
#include "applink/app_window.h"
#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "proglink/link_core.h"
#include "platform/path.h"
#include "applink/pipe_post.h"
#include "platform/process.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

namespace {

std::string program_dir(const CompileContext& ctx)
{
    std::string dir = ctx.io.program_dir;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

HandoffHost host_for(CompileContext& ctx)
{
    HandoffHost host = ctx.io.handoff;
    HandoffHost system = handoff_system_host(ctx.io.link, host.take_wait_ms);
    if (!host.find_program)
        host.find_program = system.find_program;
    if (!host.launch)
        host.launch = system.launch;
    if (!host.open_in_window)
        host.open_in_window = system.open_in_window;
    return host;
}

HandoffOpen open_of(AppTaken taken)
{
    switch (taken) {
    case AppTaken::TAKEN: return HandoffOpen::TAKEN;
    case AppTaken::GONE: return HandoffOpen::GONE;
    case AppTaken::NOT_TAKEN: return HandoffOpen::NOT_TAKEN;
    case AppTaken::STOPPED: return HandoffOpen::STOPPED;
    }
    return HandoffOpen::NOT_TAKEN;
}

// A hand-off to the running simulator window that it did not take: said on every channel.
bool not_taken(CompileContext& ctx, HandoffOpen open, const std::string& model,
               const std::string& upload, int wait_ms)
{
    std::string said;
    switch (open) {
    case HandoffOpen::GONE:
        said = text_format("ERROR: the simulator %s ended before it took %s\r\n", model.c_str(),
                           upload.c_str());
        break;
    case HandoffOpen::STOPPED:
        said = text_format("ERROR: the wait for the simulator %s to take %s was stopped\r\n",
                           model.c_str(), upload.c_str());
        break;
    default:
        said = text_format("ERROR: the simulator %s has not taken %s within %s (is it "
                           "stopped?)\r\n",
                           model.c_str(), upload.c_str(), app_wait_words(wait_ms).c_str());
        break;
    }
    report_output(ctx, said, REPORT_ALL);
    wait_for_return(ctx);
    return false;
}

// The upload file's full path where it lies: the run may spell a folder in another letter
// case than the one the file went into (found without regard to case), and "." and ".."
// steps are gone.
std::string upload_on_disk(const CompileContext& ctx)
{
    const std::string full = path_full(context_host_path(ctx, ctx.upload_path), "");
    PathResult found = path_find_case(full);
    return found.ok() ? found.path : full;
}

}  // namespace

HandoffHost handoff_system_host(Link* link, int take_wait_ms)
{
    HandoffHost host;
    host.take_wait_ms = take_wait_ms;
    host.find_program = [](const std::string& program) {
        PathResult found = proc_find_program(program, path_dir_part(program));
        return found.ok() ? found.path : std::string();
    };
    host.launch = [link](const std::string& program, const std::vector<std::string>& args,
                         const HandoffSaid& on_long_wait) {
        return app_launch_watched(link, program, args, APP_UP_WAIT_MS, on_long_wait);
    };
    host.open_in_window = [link, take_wait_ms](const std::string& cls, const std::string& text,
                                               const HandoffSaid& on_long_wait) {
        if (!link)
            return HandoffOpen::NO_WINDOW;
        uint32_t window = app_find_class(*link, cls);
        if (window == 0)
            return HandoffOpen::NO_WINDOW;
        app_bring_to_front(*link, window);
        // Done once the simulator has taken the file in: a programming over COM that follows
        // finds its port waiting for the upload, not racing it. A simulator on a loaded
        // machine may take seconds to get to it, and one that took it after the programming
        // began would hold the module's answers back until its own upload is done and then
        // drop the questions: it is waited for however long that takes, up to the bound (a
        // stopped or hanging simulator), and a long wait is said.
        if (!pipe_post_open(*link, window, text))
            return link_alive(*link, window) ? HandoffOpen::NOT_TAKEN : HandoffOpen::GONE;
        return open_of(app_wait_taken(*link, window, take_wait_ms, on_long_wait));
    };
    return host;
}

void kw_simulator(CompileContext& ctx, const KeywordEntry&)
{
    if (ctx.line.find('<', ctx.cursor) != std::string::npos) {
        std::string name;
        if (!source_angle_name(ctx, name) || source_drive_refused(ctx, name))
            return;
        name = source_name_to_path(name);
        // A bare name is a program beside the compiler; any other name is completed like
        // an include name.
        if (name.find('/') == std::string::npos) {
            name = program_dir(ctx) + name;
        } else if (!source_full_path(ctx, name)) {
            report_error(ctx, ctx.profile.no_file_name_msg);
            return;
        }
        ctx.options.simulator_program = name;
        return;
    }
    const std::string model = context_model_name(ctx);
    if (model.empty()) {
        report_error(ctx, ctx.profile.no_module_msg);
        return;
    }
    ctx.options.simulator_program = program_dir(ctx) + model + ".EXE";
}

bool handoff_run(CompileContext& ctx, const char* start_message)
{
    const std::string upload = upload_on_disk(ctx);
    HandoffHost host = host_for(ctx);
    const std::string& program = ctx.options.simulator_program;
    if (!program.empty()) {
        report_output(ctx, start_message, REPORT_ALL);
        std::string file = host.find_program(program);
        if (file.empty()) {
            report_output(ctx, text_format("ERROR: cannot open %s\r\n", program.c_str()),
                          REPORT_ALL);
            wait_for_return(ctx);
            return false;
        }
        report_output(ctx, text_format("%s %s\r\n", file.c_str(), upload.c_str()), REPORT_ALL);
        // A simulator that takes long to come up, or a second one whose running simulator
        // does not take the file, is said while the compile waits.
        const AppLaunched started = host.launch(file, {upload}, [&] {
            report_output(ctx,
                          text_format("waiting for %s to show %s (Ctrl-C stops the wait)\r\n",
                                      file.c_str(), upload.c_str()),
                          REPORT_ALL);
        });
        if (started.up == AppUp::NOT_STARTED) {
            report_output(
                ctx,
                text_format("ERROR: cannot start %s (%s)\r\n", file.c_str(), started.error.c_str()),
                REPORT_ALL);
            wait_for_return(ctx);
            return false;
        }
        if (started.up == AppUp::FAILED) {
            // Its own words say why (no display, say): they would go nowhere else.
            report_output(ctx,
                          text_format("ERROR: %s ended before its window appeared (%s)%s\r\n",
                                      file.c_str(), started.error.c_str(),
                                      started.output.empty() ? "" : ":") +
                              started.output,
                          REPORT_ALL);
            wait_for_return(ctx);
            return false;
        }
        if (started.up == AppUp::RUNNING) {
            report_output(ctx,
                          text_format("ERROR: %s has not come up (%s); it runs on\r\n",
                                      file.c_str(), started.error.c_str()),
                          REPORT_ALL);
            wait_for_return(ctx);
            return false;
        }
        return true;
    }
    const std::string model = context_model_name(ctx);
    if (model.empty())
        return true;
    const HandoffOpen open = host.open_in_window(model, upload, [&] {
        report_output(ctx,
                      text_format("waiting for the simulator %s to take %s (up to %s; Ctrl-C "
                                  "stops the wait)\r\n",
                                  model.c_str(), upload.c_str(),
                                  app_wait_words(host.take_wait_ms).c_str()),
                      REPORT_ALL);
    });
    if (open == HandoffOpen::NO_WINDOW || open == HandoffOpen::TAKEN)
        return true;
    return not_taken(ctx, open, model, upload, host.take_wait_ms);
}
