// Zolt450compiler: compiles a macro source for the Zolt450 module.
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "proglink/link_core.h"
#include "zolt450/zolt450_profile.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The link reaches the editor window (-m) and running simulators.
    LinkPtr link = link_open();
    CompileContext ctx(zolt450_profile(), host_io_system(link.get()));
    return compiler_program_run(ctx, args);
}
