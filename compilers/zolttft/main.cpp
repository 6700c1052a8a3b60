// ZoltTFTcompiler: compiles a macro source for the TFT modules of the Zolt series.
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "proglink/link_core.h"
#include "zolttft/tft_profile.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The link reaches the editor window (-m) and running simulators.
    LinkPtr link = link_open();
    CompileContext ctx(zolttft_profile(), host_io_system(link.get()));
    return compiler_program_run(ctx, args);
}
