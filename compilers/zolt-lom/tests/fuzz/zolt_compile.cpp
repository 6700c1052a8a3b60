// Compiles arbitrary bytes as a Zolt macro source, in-process. Includes and other files
// cannot be opened; the console, the editor channel and the files written are discarded.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/handoff_sim.h"
#include "zolt-lom/zolt_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string source(reinterpret_cast<const char*>(data), size);
    bool opened = false;
    size_t shown = 0;

    HostIO io;
    io.console_write = [&shown](std::string_view text, bool) { shown += text.size(); };
    io.console_read_line = [](std::string&) { return false; };
    io.editor_post = [&shown](int64_t, std::string_view text) { shown += text.size(); };
    io.open_file = [&](const std::string& path, const char* mode) -> FILE* {
        if (mode[0] == 'w' && path.rfind("/fuzz/", 0) == 0)
            return std::fopen("/dev/null", "wb");  // log, object and upload file: discarded
        if (opened || mode[0] != 'r' || path != "/fuzz/main.zmc")
            return nullptr;  // includes and every other file
        opened = true;
        if (source.empty())
            return std::fopen("/dev/null", "rb");
        return fmemopen(source.data(), source.size(), "r");
    };
    io.write_file = [](const std::string&, std::span<const uint8_t>, std::string&) { return true; };
    io.work_dir = "/fuzz";
    io.program_dir = "/fuzz";

    FakeClock clock;
    CompileContext ctx(zolt_profile(), std::move(io));
    // Never start a program or reach a window, whatever a SIMULATOR line names.
    HandoffHost& handoff = ctx.io.handoff;
    handoff.find_program = [](const std::string&) { return std::string(); };
    handoff.open_in_window = [](const std::string&, const std::string&) { return false; };
    compiler_run(ctx, {"-m1", "main.zmc"});
    return 0;
}
