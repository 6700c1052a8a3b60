// The ports and the backlight as the engine keeps them: 'YW' on the output byte, the matrix
// keys of the keyboard panel, the backlight commands and the custom dialog's brightness.
#include <gtest/gtest.h>

#include "sim_harness.h"
#include "simengine/sim_ports.h"

namespace {

TEST(SimPorts, WriteBitsTable)
{
    struct Step {
        int n, b;
        uint8_t expected;
    } steps[] = {
        {0, 0x55, 0x55}, {1, 2, 0x54}, {9, 1, 0x55},  {8, 1, 0xD5},
        {8, 2, 0x55},    {3, 3, 0x55}, {16, 0, 0x00},
    };
    auto m = sim_create(SIM_ZOLT436_D);
    EXPECT_EQ(0xFF, sim_port_output(*m));
    for (const Step& s : steps) {
        sim_port_write_bits(*m, s.n, s.b);
        EXPECT_EQ(s.expected, sim_port_output(*m)) << s.n << " " << s.b;
    }
    // Lines outside the output mask keep their level.
    m->ports.output_mask = 0x1F;
    sim_port_write_bits(*m, 0, 0xFF);
    EXPECT_EQ(0x1F, sim_port_output(*m));
    sim_port_write_bits(*m, 8, 1);
    EXPECT_EQ(0x1F, sim_port_output(*m));
}

TEST(SimPorts, MatrixKeysKeepTheNewestSixteen)
{
    auto m = sim_create(SIM_LOM450_E);
    uint8_t code = 0;
    EXPECT_FALSE(sim_matrix_key_take(*m, code));
    for (int i = 1; i <= 18; ++i)
        sim_matrix_key_push(*m, uint8_t(i));
    std::vector<int> taken;
    while (sim_matrix_key_take(*m, code))
        taken.push_back(code);
    ASSERT_EQ(16u, taken.size());
    EXPECT_EQ(3, taken.front());
    EXPECT_EQ(18, taken.back());
}

}  // namespace
