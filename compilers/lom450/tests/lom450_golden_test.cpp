// Golden-file runs of the LOM450 compiler: every folder under tests/golden_lom450 is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "lom450/lom450_profile.h"

namespace {

const std::string LOM450_GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden_lom450";

// One run: golden_check calls it with the host's streams and arguments. The capture has to be set
// up on the context before compiler_run uses it.
int lom450_compile(HostIO io, const std::vector<std::string>& args)
{
    CompileContext ctx(lom450_profile(), std::move(io));
    golden_capture_handoff(ctx);
    return compiler_run(ctx, args);
}

// The parameter is a case folder's name below LOM450_GOLDEN_DIR.
class Lom450Golden : public testing::TestWithParam<std::string> {};

TEST_P(Lom450Golden, Run)
{
    golden_check(LOM450_GOLDEN_DIR + "/" + GetParam(), lom450_compile);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lom450Golden, testing::ValuesIn(golden_cases(LOM450_GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return golden_test_name(info.param);
                         });
// Without this line GoogleTest reports a failure when golden_cases finds no folder to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Lom450Golden);

}  // namespace
