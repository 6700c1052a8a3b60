// Fuzz target: arbitrary bytes compiled as a Zolt450 macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "zolt450/zolt450_profile.h"

// This compiler programs no module yet: the default link finds no port here either.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(zolt450_profile(), port_config_make(LinkSetup{}), "main.lmc", data, size);
    return 0;
}
