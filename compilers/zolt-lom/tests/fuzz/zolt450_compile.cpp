// Fuzz target: arbitrary bytes compiled as a Zolt450 macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "zolt-lom/zolt450_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(zolt450_profile(), port_config_for(LinkProgram::ZOLT450_COMPILER), "main.lmc",
                     data, size);
    return 0;
}
