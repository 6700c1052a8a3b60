/*
 * Copies an example folder to a temporary directory, runs the compiler picked by the folder's name
 * on it in-process through a captured host, and returns the exit code, the console text and the
 * upload file's bytes. The upload is looked for in the copy, so the example folder itself is only
 * read from here. A folder name with no entry in the table returns early, with exit still -1 and
 * the reason in console.
 */
#include "example_upload.h"

#include <filesystem>
#include <string_view>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "lom/lom_profile.h"
#include "lom450/lom450_profile.h"
#include "zolt/zolt_profile.h"

namespace fs = std::filesystem;

ExampleUpload example_upload(const std::string& folder, const std::string& source,
                             const std::string& upload)
{
    struct Family {
        std::string_view folder;
        const CompilerProfile& (*profile)();
    };
    static constexpr Family FAMILIES[] = {
        {"zolt", zolt_profile}, {"lom", lom_profile}, {"lom450", lom450_profile}};
    ExampleUpload out;
    const Family* family = nullptr;
    for (const Family& f : FAMILIES)
        if (f.folder == folder)
            family = &f;
    if (!family) {
        out.console = "no compiler for examples/" + folder;
        return out;
    }
    TempDir dir;
    fs::copy(fs::path(DMS_TEST_DATA_DIR) / "../../examples" / folder, dir.path,
             fs::copy_options::recursive);
    CapturedHost host;
    HostIO io = host.io(dir.path);
    io.program_dir = DMS_BIN_DIR;
    CompileContext ctx(family->profile(), std::move(io));
    golden_capture_handoff(ctx);
    // Each program counts as found under its own name, so the lookup does not depend on what is
    // installed.
    ctx.io.handoff.find_program = [](const std::string& program) { return program; };
    out.exit = compiler_run(ctx, {source});
    out.console = host.console;
    const std::string path = dir.path + "/" + upload;
    if (fs::exists(path)) {
        const std::string bytes = golden_read_file(path);
        out.bytes.assign(bytes.begin(), bytes.end());
    }
    return out;
}
