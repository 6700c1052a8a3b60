// Fuzz target: arbitrary bytes compiled as a Wexo macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "wexo/wexo_profile.h"

// This compiler programs no module yet: the default link finds no port here either.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(wexo_profile(), port_config_make(LinkSetup{}), "main.wmc", data, size);
    return 0;
}
