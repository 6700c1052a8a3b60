/*
 * Runs the whole compiler on sources written to a temporary folder and reads each regular file
 * there back into memory, so that tests can inspect the results after the folder is gone.
 */
#include "tft_support.h"

#include <filesystem>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "platform/clock.h"
#include "zolttft-wexo/tft_profile.h"

TftRun tft_compile(const std::string& source, const std::map<std::string, std::string>& files,
                   const std::vector<std::string>& args)
{
    TempDir dir;
    golden_write_file(dir.path + "/main.lmc", source);
    for (const auto& [name, data] : files)
        golden_write_file(dir.path + "/" + name, data);
    CapturedHost host;
    TftRun run;
    run.ctx = std::make_unique<CompileContext>(zolttft_profile(), host.io(dir.path));
    golden_capture_handoff(*run.ctx);
    FakeClock clock;
    std::vector<std::string> all = args;
    all.push_back("main.lmc");
    run.exit = compiler_run(*run.ctx, all);
    run.console = host.console;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        if (entry.is_regular_file())
            run.files[entry.path().filename().string()] = golden_read_file(entry.path().string());
    // Indexing the map adds an empty main.log entry if the run wrote none, so a missing log reads
    // as an empty one.
    run.log = run.files["main.log"];
    return run;
}
