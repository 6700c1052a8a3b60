// Closing the module as its program closes (sim_close): what the module took from the host is
// carried out first, without its waits, so that an upload whose closing record came last is
// in the image however soon the close follows it, on every model, also where its last bytes
// still wait in the port when the link closes; an upload cut before its closing record leaves
// the image unmarked; the close ends at once when nothing is left.
#include <gtest/gtest.h>

#include <vector>

#include "eventually.h"
#include "sim_harness.h"
#include "sim_pty.h"
#include "engine/fw_thread.h"
#include "engine/sim_com_link.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"

namespace {

// The bound given to the close, shorter than the wait the uploads hold (the longest a command
// asks for, 25.5 s): a close that waited for it would not be done at its bound, and one that
// carries out what it took without the waits is done long before.
constexpr int CLOSE_MS = 20000;
const Bytes LONGEST_WAIT = esc("X", {255});

const SimModelId MODELS[] = {SIM_ZOLT436_D, SIM_LOM450_E, SIM_LOM450K_E, SIM_LOM436_D, SIM_LOM436_C,
                             SIM_LOM422_C,  SIM_LOM422_D, SIM_LOM416_C,  SIM_LOM412_B};

Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 13);
    return b;
}

// A record at `at` of the model's image, the module's longest wait, and the closing record (the
// compilers' uploads end with a wait before it, as the Zolt compiler's ESC 'X' 2).
Bytes upload(const ModelRow& row, uint32_t at, const Bytes& data)
{
    return cat({program_record(row, at, uint32_t(data.size()), 'W', data), LONGEST_WAIT,
                program_record(row, 0, 0, 'J')});
}

// Closes the module: whether it carried out what it took within the close's bound.
bool close_now(SimModule& m)
{
    return sim_close(m, CLOSE_MS);
}

bool holds(const SimModule& m, uint32_t at, const Bytes& data)
{
    return std::equal(data.begin(), data.end(), m.flash.bytes.begin() + at);
}

}  // namespace

// The upload is in the input ring, as the COM link leaves it once the host's last frame was
// acknowledged; the close comes at once. What follows the closing record is not run (the
// restart would have dropped it).
TEST(SimClose, AnUploadTakenJustBeforeTheCloseIsKeptInEveryModel)
{
    for (const SimModelId id : MODELS) {
        SimHarness h(id);
        const ModelRow& row = h.m().model;
        SCOPED_TRACE(row.name);
        const Bytes data = pattern(300, uint8_t(id));
        const Bytes after = pattern(16, 0x55);
        sim_input_write(h.m(),
                        cat({upload(row, 4000, data),
                             program_record(row, 6000, uint32_t(after.size()), 'W', after)}));
        EXPECT_TRUE(close_now(h.m()));
        EXPECT_TRUE(h.m().flash.changed);
        EXPECT_TRUE(holds(h.m(), 4000, data));
        EXPECT_EQ(h.m().flash.bytes[6000], 0xFF);
    }
}

// The firmware sits in the upload's wait when the close comes: the wait ends, the closing
// record runs.
TEST(SimClose, AWaitUnderWayEndsAndTheClosingRecordRuns)
{
    SimHarness h(SIM_ZOLT436_D);
    const Bytes data = pattern(64, 3);
    sim_input_write(h.m(), upload(h.m().model, 5000, data));
    // In the wait: only the closing record is left in the ring.
    const size_t closing = program_record(h.m().model, 0, 0, 'J').size();
    ASSERT_TRUE(eventually([&] { return h.m().input.count() == closing; }));
    EXPECT_TRUE(close_now(h.m()));
    EXPECT_TRUE(h.m().flash.changed);
    EXPECT_TRUE(holds(h.m(), 5000, data));
}

// A handed-over upload still being fed: its rest comes in and is carried out, an upload
// larger than the input ring too.
TEST(SimClose, TheRestOfAFedUploadIsCarriedOut)
{
    SimHarness h(SIM_LOM450_E);
    const ModelRow& row = h.m().model;
    Bytes file;
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < 40; ++i) {
        records.push_back(pattern(4000, uint8_t(i)));
        const Bytes r = program_record(row, 20000 + i * 4000, 4000, 'W', records.back());
        file.insert(file.end(), r.begin(), r.end());
    }
    const Bytes closing = cat({LONGEST_WAIT, program_record(row, 0, 0, 'J')});
    file.insert(file.end(), closing.begin(), closing.end());
    ASSERT_GT(file.size(), h.m().input.capacity());
    sim_set_feed(h.m(), file);
    EXPECT_TRUE(close_now(h.m()));
    EXPECT_TRUE(h.m().flash.changed);
    for (uint32_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(holds(h.m(), 20000 + i * 4000, records[i])) << "record " << i;
}

// Cut before its closing record (a record short of its data, or whole records alone), an
// upload leaves the image unmarked: the program does not write it. The close does not wait
// for the rest.
TEST(SimClose, AnUploadCutBeforeItsClosingRecordIsNotMarked)
{
    struct Case {
        const char* name;
        Bytes (*bytes)(const ModelRow& row);
    };
    const Case cases[] = {
        {"record short of its data",
         [](const ModelRow& row) {
             Bytes r = program_record(row, 4000, 200, 'W', pattern(200, 1));
             r.resize(r.size() - 100);
             return r;
         }},
        {"whole records, no closing record",
         [](const ModelRow& row) {
             return cat({program_record(row, 4000, 200, 'W', pattern(200, 1)), LONGEST_WAIT});
         }},
    };
    for (const Case& k : cases)
        for (const SimModelId id : {SIM_ZOLT436_D, SIM_LOM450K_E, SIM_LOM436_D}) {
            SimHarness h(id);
            SCOPED_TRACE(std::string(k.name) + ", " + h.m().model.name);
            sim_input_write(h.m(), k.bytes(h.m().model));
            EXPECT_TRUE(close_now(h.m()));
            EXPECT_FALSE(h.m().flash.changed);
        }
}

// Raw, what the host sent that the port holds when the link closes has reached the module: a
// polled link that made no pass since (the window closes before its next tick) takes it in.
TEST(SimClose, AnUploadWaitingInThePortWhenTheLinkClosesIsKept)
{
    SimPty pty;
    SimHarness h(SIM_LOM436_D);
    std::string error;
    ComLinkPtr link = com_link_open(h.m(), 5, 115200, false, &error);
    ASSERT_TRUE(link) << error;
    const Bytes data = pattern(500, 9);
    const Bytes bytes = upload(h.m().model, 4000, data);
    pty.send(bytes);
    ASSERT_TRUE(eventually([&] { return pty.unread() == int(bytes.size()); }));
    link.reset();
    EXPECT_TRUE(close_now(h.m()));
    EXPECT_TRUE(h.m().flash.changed);
    EXPECT_TRUE(holds(h.m(), 4000, data));
}
