// Fuzz target: arbitrary bytes compiled as a Zolt macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "zolt/zolt_prog.h"
#include "zolt/zolt_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(zolt_profile(), port_config_make(zolt_programmer().link), "main.zmc", data,
                     size);
    return 0;
}
