// Fuzz target: arbitrary bytes compiled as a ZoltTFT macro project (compile_fuzz.h).
#include "compile_fuzz.h"
#include "zolttft/tft_profile.h"

// This compiler programs no module yet: the default link finds no port here either.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compile_fuzz_run(zolttft_profile(), port_config_make(LinkSetup{}), "main.lmc", data, size);
    return 0;
}
