// Zoltcompiler: compiles a macro source for the Zolt and Gryfon modules.
#include <string>
#include <vector>

#include "compile_context.h"
#include "compile_driver.h"
#include "host_io.h"
#include "zolt_profile.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CompileContext ctx(zolt_profile(), host_io_system());
    return compiler_run(ctx, args);
}
