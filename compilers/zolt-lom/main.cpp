// Zoltcompiler: compiles a macro source for the Zolt and Gryfon modules.
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "zolt-lom/zolt_profile.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CompileContext ctx(zolt_profile(), host_io_system());
    return compiler_run(ctx, args);
}
