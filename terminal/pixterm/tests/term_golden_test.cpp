// Every model's hardcopy reply (hc_replies.h), scripted on a pseudo-terminal, decodes to its
// golden BMP (kept gzipped) byte for byte: Pixterm's own in tests/golden/hardcopy/, else the
// one it shares with the hardcopy viewer in the checkout's tests/golden/hardcopy/. The update
// switch (golden_files.h) writes the files anew (look at them before committing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "golden_files.h"
#include "imaging/codecs/bmp.h"
#include "platform/file_io.h"
#include "seriallink/com_link.h"
#include "hc_replies.h"
#include "support/pty_module.h"
#include "term_hardcopy.h"

using ::testing::IsEmpty;

namespace {

// Each case plays both ends of a serial line: a scripted FakeModule answers on a pseudo-terminal
// while term_hardcopy runs against an open port. The module first returns an identification for
// the case's row, then the picture reply built from the same plan that supplies the expected
// request. The resulting BMP is read back from a temporary directory and compared with the case's
// golden file, looked up through these directories, Pixterm's own listed before the shared one.
const std::vector<std::string> GOLDEN = {golden_own_dir() + "/hardcopy",
                                         golden_shared_dir("hardcopy")};

struct GoldenCase {
    // Indexes the table made from TERM_MODULES, and is also handed to the builders of the
    // identification and the reply, so all three must agree on the numbering.
    int row;
    char mark;  // Zolt422-D: 'G' grey planes, 'L' one plane made monochrome
    const char* file;
};

class HardcopyGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(HardcopyGolden, ReplyDecodesToTheGoldenPicture)
{
    const GoldenCase gc = GetParam();
    PtyPair pty;
    PtyTempDir dir;
    Term t;
    std::string out;
    // No console is set, so the terminal's output goes only into this string, which the assertions
    // below print on failure.
    t.capture = &out;
    t.pc = link_on_pty(TERM_LINK, pty, dir);
    // Replaces the handshake of 1 that TERM_LINK brings, before the port is opened.
    t.pc.handshake = 0;
    // Down from TERM_LINK's 500, so waits governed by this limit stay short.
    t.pc.cts_limit = 10;
    // Any port from 1 up makes term_to_sim false, so the module link uses t.pc; the number matches
    // the one opened below.
    t.tl.port = 3;
    t.tl.baud = 115200;
    t.tl.hardcopy_base = dir / "Hardcopy";
    ASSERT_TRUE(com_open(t.pc, 3, 115200));

    std::vector<ModuleInfo> table = module_table(TERM_MODULES);
    HcPlan plan;
    ASSERT_TRUE(hc_plan(table[size_t(gc.row)], HC_PLAN_CONSOLE, plan));
    Bytes reply = hc_test_reply(plan.cfg, gc.row, gc.mark);
    {
        // The inner scope ends the fake module before the port is closed and the file is read.
        FakeModule module(pty, ModuleScript()
                                   .expect(hex("1B 3F"))
                                   .reply(hc_test_identification(table[size_t(gc.row)], gc.row))
                                   .expect(plan.request)
                                   .reply(reply));
        EXPECT_EQ(term_hardcopy(t), 1) << out;
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    com_close(t.pc);
    std::vector<uint8_t> got;
    ASSERT_TRUE(file_read_all(dir / "Hardcopy.bmp", got, 8u << 20)) << out;
    // An empty result means a match; otherwise the returned text shows up in the failure.
    EXPECT_EQ(hc_test_golden(GOLDEN, gc.file, got), "");
}

// Row 2 (RY418-CQ) is the same display as row 3 and is never the one identified.
INSTANTIATE_TEST_SUITE_P(Rows, HardcopyGolden,
                         ::testing::Values(GoldenCase{MODULE_LOM412_B, 0, "LOM412-B.bmp"},
                                           GoldenCase{MODULE_LOM414_B, 0, "LOM414-B.bmp"},
                                           GoldenCase{MODULE_LOM416_C, 0, "LOM416-C.bmp"},
                                           GoldenCase{MODULE_LOM422_C, 0, "LOM422-C.bmp"},
                                           GoldenCase{MODULE_LOM422_D, 0, "LOM422-D.bmp"},
                                           GoldenCase{MODULE_LOM436_C, 0, "LOM436-C.bmp"},
                                           GoldenCase{MODULE_LOM436_D, 0, "LOM436-D.bmp"},
                                           GoldenCase{MODULE_LOM450_E, 0, "LOM450-E.bmp"},
                                           GoldenCase{MODULE_LOM450K_E, 0, "LOM450K-E.bmp"},
                                           GoldenCase{MODULE_ZOLT418_C, 0, "Zolt418-C.bmp"},
                                           GoldenCase{MODULE_ZOLT422_D, 'G', "Zolt422-D-grey.bmp"},
                                           GoldenCase{MODULE_ZOLT422_D, 'L', "Zolt422-D-mono.bmp"},
                                           GoldenCase{MODULE_ZOLT436_D, 0, "Zolt436-D.bmp"},
                                           GoldenCase{MODULE_ZOLT450_E, 0, "Zolt450-E.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT61_R, 0, "ZoltTFT61-R.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT66_R, 0, "ZoltTFT66-R.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT68_R, 0, "ZoltTFT68-R.bmp"},
                                           GoldenCase{MODULE_ZOLTTFT72_R, 0, "ZoltTFT72-R.bmp"},
                                           GoldenCase{MODULE_GRYFON34_R, 0, "Gryfon34-R.bmp"}),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) {
                             std::string n = i.param.file;
                             // Drops the four characters of ".bmp", then replaces what GoogleTest
                             // does not allow in a test name: "Zolt422-D-grey.bmp" becomes
                             // "Zolt422_D_grey". Names must be unique, so file names must still
                             // differ after this.
                             n = n.substr(0, n.size() - 4);
                             for (char& c : n)
                                 if (!std::isalnum(uint8_t(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
