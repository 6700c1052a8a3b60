// An upload made by the Zolt compiler from the demo project programs a Zolt436-D engine:
// the image equals the compiler's object file over its length, and the closing record
// restarts the module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "sim_harness.h"

namespace fs = std::filesystem;

namespace {

Bytes read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(CompiledUpload, TheDemoProjectProgramsTheZolt436DAndRestartsIt)
{
    const fs::path work = fs::temp_directory_path() / ("simupload_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(DMS_TEST_DATA_DIR) / "../../examples/zolt", work,
             fs::copy_options::recursive);
    const ProcStart started = proc_start({std::string(DMS_BIN_DIR) + "/Zoltcompiler", "demo.lmc"},
                                         work.string(), ProcMode::Waitable);
    ASSERT_TRUE(started.ok()) << platform_failure_text(started.failure);
    ASSERT_EQ(proc_wait(started.pid, 60000), 0);
    const Bytes upload = read_all(work / "demo.EEP");
    const Bytes object = read_all(work / "demo.EEO");
    fs::remove_all(work);
    ASSERT_FALSE(upload.empty());
    ASSERT_GT(object.size(), 3632u);

    SimHarness h(SIM_ZOLT436_D);
    const uint64_t passes = sim_power_on_count(h.m());
    sim_set_feed(h.m(), upload);
    h.idle();
    EXPECT_EQ(Bytes(h.m().flash.bytes.begin(), h.m().flash.bytes.begin() + long(object.size())),
              object);
    EXPECT_TRUE(h.m().flash.changed);
    EXPECT_EQ(sim_power_on_count(h.m()), passes + 1);
    EXPECT_TRUE(h.replies().empty());  // no overflow, no stray answers
    // The head's text reached the terminal.
    EXPECT_NE(h.observer.take_plain().find("program Zolt436-D"), std::string::npos);
}

}  // namespace
