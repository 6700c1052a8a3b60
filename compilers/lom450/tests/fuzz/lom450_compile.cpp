// Fuzz target: arbitrary bytes compiled as a LOM450 macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "lom450/lom450_prog.h"
#include "lom450/lom450_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(lom450_profile(), port_config_make(lom450_programmer().link), "main.lmc", data,
                     size);
    return 0;
}
