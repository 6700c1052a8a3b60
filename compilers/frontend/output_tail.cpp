// The files at the end of a compile and what follows them.
#include "frontend/output_tail.h"

#include "frontend/compiler_profile.h"
#include "frontend/handoff_sim.h"
#include "frontend/image_layout.h"
#include "frontend/report.h"
#include "frontend/upload_file.h"

namespace {

// The memory as the object file's message and the overview's title name it.
const char* memory_title(const CompilerProfile& profile)
{
    // A profile whose title is the plain memory word can leave memory_title null.
    return profile.memory_title ? profile.memory_title : profile.memory_word;
}

}  // namespace

bool output_tail_files(CompileContext& ctx)
{
    const CompilerProfile& profile = ctx.profile;
    // A profile lacking even one of the three hooks has nothing to write, which counts as success,
    // and ctx.finished keeps what it held.
    if (!profile.image_layout || !profile.upload_format || !profile.upload_file)
        return true;
    FinishedImage& done = ctx.finished;
    // This has to come first: the object file, the upload file and the overview's sum all take
    // their data from ctx.finished.
    if (!image_finish(ctx.image, profile.image_layout(ctx), ctx.title, done)) {
        report_error(ctx, profile.overflow_msg);
        return false;
    }
    if (ctx.options.object_file) {
        report_output(ctx,
                      text_format("Write %s Object-File %s\r\n", memory_title(profile),
                                  ctx.object_path.c_str()),
                      REPORT_ALL);
        image_write_object(ctx, ctx.object_path, ctx.image, done);
    }
    ctx.upload = profile.upload_file(ctx, done);
    report_output(
        ctx,
        text_format("Write %s Upload File %s\r\n", profile.memory_word, ctx.upload_path.c_str()),
        REPORT_ALL);
    // upload_write runs before error_count is read, so the result is also false for an error
    // counted earlier, such as one from the object file.
    return upload_write(ctx, ctx.upload_path, profile.upload_format(), ctx.upload,
                        upload_image_part(ctx.upload, ctx.image.bytes)) &&
           ctx.error_count == 0;
}

std::vector<std::string> output_tail_overview(CompileContext& ctx)
{
    const CompilerProfile& profile = ctx.profile;
    std::vector<std::string> out = {
        text_format("\r\n%s Memory overview:\r\n", memory_title(profile))};
    if (profile.overview_lines)
        for (std::string& line : profile.overview_lines(ctx))
            out.push_back(std::move(line));
    out.push_back(profile.overview_rule);
    // overview_sum serves as the format string and gets one long, so the profile's text needs a
    // matching conversion such as %ld.
    out.push_back(text_format(profile.overview_sum, long(ctx.finished.total)));
    if (profile.overview_notes)
        for (std::string& line : profile.overview_notes(ctx))
            out.push_back(std::move(line));
    return out;
}

bool output_tail_after(CompileContext& ctx)
{
    if (!ctx.profile.image_layout)
        return true;
    for (const std::string& line : output_tail_overview(ctx))
        report_output(ctx, line, REPORT_ALL);
    // Both results are kept in variables so that the && below cannot skip a step: programming is
    // tried even when the hand-off failed.
    const bool handed_off = handoff_run(ctx, ctx.profile.simulation_msg);
    const bool programmed =
        !ctx.profile.program_after_compile || ctx.profile.program_after_compile(ctx);
    return programmed && handed_off;
}
