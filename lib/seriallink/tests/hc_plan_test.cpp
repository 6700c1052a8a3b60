// The hardcopy plans the module table's columns make: each row's request and reply layout,
// the newest series' request by its colours and frame, the program's greys, and where a
// reply starts.
#include "seriallink/hc_plan.h"

#include <gtest/gtest.h>

#include "support/pty_module.h"

namespace {

// Every row's hardcopy request and reply layout, as the modules answer.
TEST(HardcopyPlan, EveryRowAsksAndDecodesInItsModelsForm)
{
    struct Row {
        int row;
        const char* request;  // hex
        size_t header, row_len, expected;
        HcLayout layout;
        int bits;
        uint8_t care;  // the bytes of the head that are checked, a bit each
        size_t palette;
        int rle_at;
        HcPlanes planes;
    };
    const Row rows[] = {
        {MODULE_LOM412_B, "1B 48 00 00 77 1F", 2, 120, 480, HC_BANDS_V, 1, 3, 0, -1,
         HC_PLANES_NONE},
        {MODULE_LOM414_B, "1B 48 00 00 79 1F", 2, 122, 488, HC_BANDS_V, 1, 3, 0, -1,
         HC_PLANES_NONE},
        {MODULE_RY418_CQ, "1B 48 00 00 7F 3F", 2, 128, 1024, HC_BANDS_V, 1, 3, 0, -1,
         HC_PLANES_NONE},
        {MODULE_LOM416_C, "1B 48 00 00 7F 3F", 2, 128, 1024, HC_BANDS_V, 1, 3, 0, -1,
         HC_PLANES_NONE},
        {MODULE_LOM422_C, "1B 48 00 00 9F 4F", 2, 20, 1600, HC_ROWS_HREV, 1, 3, 0, -1,
         HC_PLANES_NONE},
        {MODULE_LOM422_D, "1B 48 00 00 9F 7F", 2, 20, 2560, HC_ROWS_H, 1, 3, 0, -1, HC_PLANES_NONE},
        {MODULE_LOM436_C, "1B 48 00 00 EF 3F", 2, 30, 1920, HC_ROWS_H, 1, 3, 0, -1, HC_PLANES_NONE},
        {MODULE_LOM436_D, "1B 48 00 00 EF 7F", 2, 30, 3840, HC_ROWS_H, 1, 3, 0, -1, HC_PLANES_NONE},
        {MODULE_LOM450_E, "1B 48", 62, 40, 9600, HC_BOTTOM_UP, 1, 3, 8, -1, HC_PLANES_NONE},
        {MODULE_LOM450K_E, "1B 55 48", 1078, 320, 76800, HC_BOTTOM_UP, 8, 3, 1024, -1,
         HC_PLANES_NONE},
        {MODULE_ZOLT418_C, "1B 55 48 00 00 7F 3F", 7, 16, 1024, HC_ROWS_H, 1, 4, 0, -1,
         HC_PLANES_NONE},
        {MODULE_ZOLT422_D, "1B 55 48 00 00 9F 67", 7, 20, 2080, HC_PLANES, 4, 4, 0, -1,
         HC_PLANES_GREY_BY_MARK},
        {MODULE_ZOLT436_D, "1B 55 48 00 00 EF 7F", 7, 30, 3840, HC_ROWS_H, 1, 4, 0, -1,
         HC_PLANES_NONE},
        {MODULE_ZOLT450_E, "1B 55 48 00 00 00 00 3F 01 EF 00", 16, 40, 9600, HC_ROWS_H, 1, 0, 0, -1,
         HC_PLANES_NONE},
        {MODULE_ZOLTTFT61_R, "1B 55 52 1B 55 48 00 00 00 00 3F 01 EF 00", 30, 640, 153600,
         HC_RGB565, 24, 0, 0, 29, HC_PLANES_NONE},
        {MODULE_ZOLTTFT66_R, "1B 55 52 1B 55 48 00 00 00 00 DF 01 0F 01", 30, 960, 261120,
         HC_RGB565, 24, 0, 0, 29, HC_PLANES_NONE},
        {MODULE_ZOLTTFT68_R, "1B 55 52 1B 55 48 00 00 00 00 7F 02 DF 01", 30, 1280, 614400,
         HC_RGB565, 24, 0, 0, 29, HC_PLANES_NONE},
        {MODULE_ZOLTTFT72_R, "1B 55 52 1B 55 48 00 00 00 00 1F 03 DF 01", 30, 1600, 768000,
         HC_RGB565, 24, 0, 0, 29, HC_PLANES_NONE},
        {MODULE_GRYFON34_R, "1B 55 48 00 00 AB 47", 13, 22, 3168, HC_PLANES, 4, 0, 0, -1,
         HC_PLANES_TWO},
        {MODULE_WEXO406_C, "1B 55 48 00 00 65 3F", 7, 13, 832, HC_ROWS_H, 1, 4, 0, -1,
         HC_PLANES_NONE},
        {MODULE_WEXO418_C, "1B 55 48 00 00 7F 3F", 7, 16, 1024, HC_ROWS_H, 1, 4, 0, -1,
         HC_PLANES_NONE},
    };
    for (const Row& r : rows) {
        const ModuleInfo& m = module_table_full()[size_t(r.row)];
        SCOPED_TRACE(std::string(module_name(m)));
        HcPlan plan;
        ASSERT_TRUE(hc_plan(m, {}, plan));
        EXPECT_EQ(hex_of(plan.request), r.request);
        EXPECT_EQ(plan.cfg.width, m.width);
        EXPECT_EQ(plan.cfg.height, m.height);
        EXPECT_EQ(plan.cfg.header_len, r.header);
        EXPECT_EQ(plan.cfg.row_len, r.row_len);
        EXPECT_EQ(plan.cfg.expected, r.expected);
        EXPECT_EQ(plan.cfg.layout, r.layout);
        EXPECT_EQ(plan.cfg.bits, r.bits);
        EXPECT_EQ(plan.head.care, r.care);
        EXPECT_EQ(plan.cfg.palette_len, r.palette);
        EXPECT_EQ(plan.cfg.palette_at, r.palette ? 54u : 0u);
        EXPECT_EQ(plan.cfg.rle_flag_at, r.rle_at);
        EXPECT_EQ(plan.cfg.planes, r.planes);
        HcDecoder d;
        EXPECT_TRUE(hc_decode_begin(d, plan.cfg));
    }
}

TEST(HardcopyPlan, NewestSeriesHasAPictureOnlyFor16And24BitColours)
{
    ModuleInfo m = module_table_full()[MODULE_MARVEX];  // the placeholder 999 x 999, 999
    HcPlan plan;
    EXPECT_FALSE(hc_plan(m, {}, plan));
    m.width = 320;
    m.height = 240;
    for (auto [colours, ok] : {std::pair{256, false}, {65536, true}, {16777216, true}}) {
        m.colours = colours;
        EXPECT_EQ(hc_plan(m, {}, plan), ok) << colours;
    }
    EXPECT_EQ(plan.cfg.row_len, 320u * 4);  // 4-byte dots
    EXPECT_EQ(std::string(plan.request.begin(), plan.request.end()), "#XHS21\r\n");
    EXPECT_TRUE(hc_plan(m, {.video = true}, plan));
    EXPECT_EQ(std::string(plan.request.begin(), plan.request.end()), "#XVS21\r\n");
}

// A program's greys go to the 4-bit pictures; rows without a hardcopy give no plan.
TEST(HardcopyPlan, GreysAreTheProgramsAndRowsWithoutAHardcopyHaveNoPlan)
{
    HcPlan plan;
    ASSERT_TRUE(hc_plan(module_table_full()[MODULE_GRYFON34_R],
                        {.grey_light = 165, .grey_dark = 76}, plan));
    EXPECT_EQ(plan.cfg.grey_light, 165);
    EXPECT_EQ(plan.cfg.grey_dark, 76);
    const ModuleInfo plain = module_row(480, 272, 'H', 65536, 'A', "ZoltTFT66-R", 255);
    EXPECT_FALSE(hc_plan(plain, {}, plan));
    // A program's own row without the columns still stands for the model.
    EXPECT_TRUE(module_same_model(plain, module_table_full()[MODULE_ZOLTTFT66_R]));
}

// The reply is taken from where its head starts: earlier bytes are dropped, up to a limit.
TEST(HardcopyPlan, HeadSyncDropsWhatCameBeforeTheReply)
{
    HcPlan plan;
    ASSERT_TRUE(hc_plan(module_table_full()[MODULE_ZOLT436_D], {}, plan));
    HcHeadSync sync;
    Bytes out;
    // Stale output, then a head whose third byte is the plane mark, split over two reads.
    EXPECT_TRUE(hc_head_sync(plan, sync, hex("41 42 F0 80"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(hc_head_sync(plan, sync, hex("4C 01 02"), out));
    EXPECT_EQ(hex_of(out), "F0 80 4C 01 02");
    EXPECT_EQ(sync.dropped, 2u);

    HcHeadSync never;
    Bytes none;
    const Bytes noise(HC_HEAD_DROP_MAX + 8, 'x');
    EXPECT_FALSE(hc_head_sync(plan, never, noise, none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
