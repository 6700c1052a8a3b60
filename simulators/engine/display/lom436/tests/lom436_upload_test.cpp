// Each member's demonstration upload programs an empty image of the member's size, restarts
// the module and runs: the image file written afterwards is that member's and reloads.
#include <gtest/gtest.h>

#include "lom436_harness.h"
#include "engine/settings_file.h"

namespace {

class Lom436Upload : public ::testing::TestWithParam<SimModelId> {};

TEST_P(Lom436Upload, DemoProgramsTheMemberAndRestartsIt)
{
    const ModelRow& row = model_row(GetParam());
    SimTempDir dir;
    const SimSettings settings = sim_settings_defaults(row);
    const std::string path = dir.at(sim_image_file_name(row));
    Lom436Harness h(row.id, false, false);
    ASSERT_EQ(sim_image_load(row, settings, path, h.m().flash), ImageLoad::MISSING);
    h.start();
    const int power_ons = h.observer.power_ons;
    sim_demo_start(h.m());
    h.idle();
    EXPECT_EQ(h.observer.power_ons, power_ons + 1);
    EXPECT_TRUE(h.m().flash.changed);
    // Font 3 now draws the power-on macro's name and frame.
    EXPECT_EQ(h.state().fonts[LOM436_FONT_TEXT].number, 3);
    EXPECT_GT(h.ink(), 2 * (row.width + row.height));
    EXPECT_EQ(h.pixel(0, 0), 0);  // the frame's corners are cut
    EXPECT_EQ(h.pixel(2, 0), 1);

    ASSERT_TRUE(sim_image_save(path, h.m().flash));
    FlashImage again;
    ASSERT_EQ(sim_image_load(row, settings, path, again), ImageLoad::LOADED);
    EXPECT_EQ(flash_size(again), uint32_t(row.mem_kb_default) * 1024u);
    EXPECT_EQ(again.bytes, h.m().flash.bytes);
}

INSTANTIATE_TEST_SUITE_P(Members, Lom436Upload,
                         ::testing::Values(SIM_LOM436_D, SIM_LOM436_C, SIM_LOM422_C, SIM_LOM422_D,
                                           SIM_LOM416_C, SIM_LOM412_B),
                         [](const auto& info) {
                             std::string s = model_row(info.param).name;
                             s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                             return s;
                         });

}  // namespace
