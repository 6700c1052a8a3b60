// The smallest compiler profile the front end's fuzz targets need: every module row, the
// plain test dialect and the usual baud rates.
#pragma once

#include <cstdint>

#include "frontend/compiler_profile.h"
#include "expr_dialects.h"

inline const CompilerProfile& fuzz_profile()
{
    static constexpr int32_t RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    static const CompilerProfile p = [] {
        CompilerProfile q{};
        q.name = "fuzz";
        q.module_rows = [] {
            std::span<const ModuleInfo> rows = module_table_full();
            return std::vector<ModuleInfo>(rows.begin(), rows.end());
        };
        q.expr_build = &test_dialects::PLAIN;
        q.baud_rates = RATES;
        return q;
    }();
    return p;
}
