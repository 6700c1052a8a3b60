// Fuzz target: arbitrary bytes compiled as a LOM macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "lom/lom_prog.h"
#include "lom/lom_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(lom_profile(), port_config_make(lom_programmer().link), "main.lmc", data,
                     size);
    return 0;
}
