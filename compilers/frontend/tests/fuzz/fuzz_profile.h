// The smallest compiler profile the front end's fuzz targets need: the Zolt module rows and
// expression dialect, and the usual baud rates.
#pragma once

#include <cstdint>

#include "frontend/compiler_profile.h"
#include "frontend/expr_build.h"

inline const CompilerProfile& fuzz_profile()
{
    static constexpr int32_t RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    static const CompilerProfile p = [] {
        CompilerProfile q{};
        q.name = "fuzz";
        q.module_build = ModuleTableBuild::ZOLT;
        q.expr_build = &expr_build_zolt();
        q.baud_rates = RATES;
        return q;
    }();
    return p;
}
