// Every model's module from its row and its lineage's device: the display has the row's size
// and planes, and drawing stops at the row's edge on each 1-bit lineage. The engine and the
// shell's core stay free of Qt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "sim_harness.h"
#include "engine/display/disp_draw.h"

namespace {

namespace fs = std::filesystem;

TEST(SimDevices, EveryRowBuildsADisplayOfItsSizeAndPlanes)
{
    for (const ModelRow& row : model_rows()) {
        SCOPED_TRACE(row.name);
        auto m = sim_create(row.id);
        const Display& d = m->display;
        EXPECT_EQ(row.width, d.geo.width);
        EXPECT_EQ(row.height, d.geo.height);
        EXPECT_EQ(row.bits, d.geo.bits);
        const size_t plane =
            size_t(row.bits == 8 ? row.width : (row.width + 7) / 8) * size_t(row.height);
        EXPECT_EQ(plane, size_t(d.geo.plane_bytes));
        // Picture and blink planes in display memory, the terminal plane apart.
        const size_t planes = d.mem.size() / plane + d.term.size() / plane;
        EXPECT_EQ(size_t(row.planes), planes);
        EXPECT_EQ(0u, d.mem.size() % plane);
        EXPECT_EQ(&sim_device(row.lineage), &m->device);
    }
}

// 'RS' over a rectangle that reaches past the display, then 'RI' over the last column: the
// set area ends at the row's last column and row, nothing beyond it.
struct EdgeCase {
    SimModelId id;
};

class ClippedAtTheEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ClippedAtTheEdge, ADrawingCommandStopsAtTheRowsEdge)
{
    SimHarness h(GetParam().id);
    const ModelRow& row = h.m().model;
    const int w = row.width, hgt = row.height;
    auto point = [&](int x, int y) {
        return row.word_coordinates
                   ? Bytes{uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)}
                   : Bytes{uint8_t(x), uint8_t(y)};
    };
    // From 8 pixels inside the bottom-right corner to far beyond it (a word model keeps only
    // the low byte of y).
    const int far_x = row.word_coordinates ? 1000 : 255;
    h.run(cat({esc("DL"), esc("RS"), point(w - 8, hgt - 8), point(far_x, 255)}));
    h.run(cat({esc("RI"), point(w - 1, 0), point(w - 1, hgt - 1)}));
    const Display& d = h.m().display;
    const uint8_t* pic = d.mem.data();
    int set = 0;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            set += disp_pixel_test(d, pic, x, y);
    // 8 x 8 set, of which the last column's 8 were inverted back, and the rest of that
    // column (height - 8 pixels) inverted to set.
    EXPECT_EQ(8 * 7 + (hgt - 8), set);
    EXPECT_EQ(1, disp_pixel_test(d, pic, w - 2, hgt - 1));
    EXPECT_EQ(0, disp_pixel_test(d, pic, w - 1, hgt - 1));
    EXPECT_EQ(1, disp_pixel_test(d, pic, w - 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Lineages, ClippedAtTheEdge,
                         ::testing::Values(EdgeCase{SIM_ZOLT436_D}, EdgeCase{SIM_LOM450_E},
                                           EdgeCase{SIM_LOM436_C}, EdgeCase{SIM_LOM412_B}));

// No source file of the engine (with its display devices) or of the shell's core names Qt.
TEST(SimDevices, NoQtInTheEngineOrTheShellsCore)
{
    const fs::path simulators = fs::path(DMS_TEST_DATA_DIR) / "../..";
    const std::regex qt(R"((#include\s*<Q)|\bQ_OBJECT\b|\bQt::|\bQString\b)");
    int files = 0;
    for (const char* dir : {"engine", "shell/core"}) {
        for (const auto& e : fs::recursive_directory_iterator(simulators / dir)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            ++files;
            std::ifstream in(e.path());
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_FALSE(std::regex_search(text, qt)) << e.path();
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
