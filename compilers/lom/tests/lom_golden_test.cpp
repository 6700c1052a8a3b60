// Golden-file runs of the LOM compiler: every folder under tests/golden_lom is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "lom/lom_profile.h"

namespace {

const std::string LOM_GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden_lom";

int lom_compile(HostIO io, const std::vector<std::string>& args)
{
    // A fresh context for each run, so no option or image carries over from one folder to the
    // next; only the constant profile is shared.
    CompileContext ctx(lom_profile(), std::move(io));
    golden_capture_handoff(ctx);
    return compiler_run(ctx, args);
}

class LomGolden : public testing::TestWithParam<std::string> {};

TEST_P(LomGolden, Run)
{
    golden_check(LOM_GOLDEN_DIR + "/" + GetParam(), lom_compile);
}

INSTANTIATE_TEST_SUITE_P(Cases, LomGolden, testing::ValuesIn(golden_cases(LOM_GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // gtest accepts only letters, digits and underscores in a test name,
                             // so the folder name is not passed on as it is.
                             return golden_test_name(info.param);
                         });
// Without any folder the suite has no values, which gtest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LomGolden);

}  // namespace
