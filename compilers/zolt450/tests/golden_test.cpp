// Golden-file runs of the Zolt450 compiler: every folder under tests/golden450 is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/handoff_sim.h"
#include "zolt450/zolt450_profile.h"

namespace {

// Turns each folder name that golden_cases finds into one parameterised test, which passes the
// folder's path and zolt450_compile to golden_check. Each compile gets a fresh context, so no
// context state carries over between runs.
const std::string GOLDEN450_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden450";

int compile_with(const CompilerProfile& profile, HostIO io, const std::vector<std::string>& args)
{
    CompileContext ctx(profile, std::move(io));
    // Must come before compiler_run, so that the capture is in place during the run.
    golden_capture_handoff(ctx);
    return compiler_run(ctx, args);
}

int zolt450_compile(HostIO io, const std::vector<std::string>& args)
{
    return compile_with(zolt450_profile(), std::move(io), args);
}

class Zolt450Golden : public testing::TestWithParam<std::string> {};

TEST_P(Zolt450Golden, Run)
{
    golden_check(GOLDEN450_DIR + "/" + GetParam(), zolt450_compile);
}

INSTANTIATE_TEST_SUITE_P(Cases, Zolt450Golden, testing::ValuesIn(golden_cases(GOLDEN450_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return golden_test_name(info.param);
                         });
// Without this, googletest reports a failure when the folder list is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Zolt450Golden);

}  // namespace
