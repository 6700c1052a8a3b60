// The end of a compile every compiler shares: the files and their messages, a file that
// cannot be written, an image that does not fit its layout, the overview's parts in order,
// and a programmer that fails.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "frontend/compile_driver.h"
#include "frontend/output_tail.h"
#include "frontend/report.h"
#include "support/test_profile.h"

namespace {

// Runs whole compiles of a one-line source with a small profile whose hooks give fixed texts, then
// checks the console, the files and the exit code. TailTest resets the shared flags and writes the
// source, the test picks a profile, and compile() makes a new context and runs it. The programming
// hook and the tests share state only through the two flags, so a test must change them after the
// fixture is built and before compile().
constexpr std::array<uint8_t, 2> LEAD = {0x1B, 'W'};
constexpr std::array<uint8_t, 2> CLOSE = {0x1B, 'J'};

bool programmed = false;
bool program_result = true;

const UploadFormat& tiny_format()
{
    // Built on the first call and kept until the process ends, so the returned reference outlives
    // each profile that names this function.
    static const UploadFormat format = [] {
        UploadFormat f;
        f.record_lead = LEAD;
        f.closing = CLOSE;
        return f;
    }();
    return format;
}

// A profile that writes files: no tables, the title at 0x16E0 (the data starts at 5888),
// value_bytes as given (1: the image length does not fit slot 0).
CompilerProfile tail_profile(int value_bytes)
{
    // Only a value_bytes of 1 selects the narrow layout; with another value the width stays at the
    // ImageLayout default. The lambdas capture nothing, so the choice has to be made here and not
    // inside them.
    CompilerProfile p = test_profile();
    p.memory_word = "TINY";
    p.memory_title = "Tiny";
    if (value_bytes == 1)
        p.image_layout = [](const CompileContext&) {
            // Slot 0 takes the image length, and one byte holds at most 255, far below 5888.
            return ImageLayout{.value_bytes = 1, .fonts = {.at = 0, .count = 1}};
        };
    else
        p.image_layout = [](const CompileContext&) {
            // 0x16E0 is 5856, which leaves 32 bytes for the title before the data at 5888.
            return ImageLayout{.fonts = {.at = 0, .count = 1}, .title_at = 0x16E0};
        };
    p.upload_format = tiny_format;
    p.upload_file = [](CompileContext& ctx, const FinishedImage& done) {
        UploadFile file;
        file.header = "head " + ctx.title;
        file.block_size = upload_block_size(done.length, tiny_format());
        // done.length includes the CRC, so the records cover all 5890 bytes and not just the 5888
        // that slot 0 names.
        upload_add_records(file, tiny_format(), 0, 0, uint32_t(done.length));
        return file;
    };
    p.overview_lines = [](CompileContext&) { return std::vector<std::string>{"kinds\r\n"}; };
    p.overview_rule = "----\r\n";
    p.overview_sum = "sum %ld\r\n";
    p.overview_notes = [](CompileContext&) { return std::vector<std::string>{"notes\r\n"}; };
    // Prints a line besides setting the flag, so that a test can also check where programming
    // falls in the output.
    p.program_after_compile = [](CompileContext& ctx) {
        report_output(ctx, "programming\r\n", REPORT_ALL);
        programmed = true;
        return program_result;
    };
    return p;
}

struct TailTest : FrontTest {
    TailTest()
    {
        // The flags are globals: without this reset a test that sets program_result to false would
        // change the next one in the same process.
        programmed = false;
        program_result = true;
        write("main.zmc", "ZOLT418-C <t>\r\n");
    }
    int compile(const CompilerProfile& p, const std::vector<std::string>& args = {"main.zmc"})
    {
        // Only the address is kept, so p must live until the run is over. It is set before fresh()
        // makes the context that the run uses.
        profile = &p;
        fresh();
        golden_capture_handoff(*ctx);  // no simulator window is reached
        FakeClock clock;
        return compiler_run(*ctx, args);
    }
    std::string file(const std::string& name) { return log(name); }
};

}  // namespace

TEST(OutputTail, FilesThenOverviewThenProgramming)
{
    TailTest t;
    const CompilerProfile p = tail_profile(2);
    ASSERT_EQ(t.compile(p, {"-o", "main.zmc"}), EXIT_COMPILED) << t.host.console;
    const std::string& out = t.host.console;
    // The overview is one string on purpose: title, kinds, rule, sum and notes must follow each
    // other with nothing between them. The sum is 5888 bytes of image plus 2 of CRC.
    const std::vector<std::string> order = {
        "Write Tiny Object-File main.EEO\r\n", "Write TINY Upload File main.EEP\r\n",
        "\r\nTiny Memory overview:\r\nkinds\r\n----\r\nsum 5890\r\nnotes\r\n", "programming\r\n"};
    size_t at = 0;
    for (const std::string& part : order) {
        // The search starts behind the previous part, so a part that is printed too early is not
        // found and the order is proved, not just the presence.
        const size_t found = out.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " in\n" << out;
        at = found + part.size();
    }
    EXPECT_TRUE(programmed);
    EXPECT_EQ(t.ctx->finished.length, 5890);
    const std::string object = t.file("main.EEO");
    ASSERT_EQ(object.size(), 5890u);
    // 5888 is 0x1700, stored low byte first. The explicit size keeps the leading zero byte, at
    // which a plain literal would end.
    EXPECT_EQ(object.substr(0, 2), std::string("\x00\x17", 2));  // the length without the CRC
    EXPECT_EQ(object.substr(0x16E0, 2), std::string("t\0", 2));
    const std::string upload = t.file("main.EEP");
    EXPECT_EQ(upload.substr(0, 6), "head t");
    // The closing sequence has to be the very last thing in the file, after all records.
    EXPECT_EQ(upload.substr(upload.size() - 2), "\x1BJ");
    EXPECT_EQ(t.ctx->upload.records.size(), 24u);
    // The log holds the same lines.
    EXPECT_NE(t.log().find("Write TINY Upload File main.EEP"), std::string::npos);
}

TEST(OutputTail, ObjectFileOnlyWhenAskedFor)
{
    TailTest t;
    const CompilerProfile p = tail_profile(2);
    // The same profile as above but without -o, so the option alone decides about the object file.
    ASSERT_EQ(t.compile(p), EXIT_COMPILED) << t.host.console;
    EXPECT_EQ(t.host.console.find("Object-File"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(t.work + "/main.EEO"));
    EXPECT_FALSE(t.file("main.EEP").empty());
}

TEST(OutputTail, UnwritableObjectFileIsCountedAndTheUploadFileStillWritten)
{
    TailTest t;
    // A directory of that name makes opening the file for writing fail, whatever rights the user
    // running the test has.
    std::filesystem::create_directory(t.work + "/main.EEO");  // no file can replace it
    const CompilerProfile p = tail_profile(2);
    EXPECT_EQ(t.compile(p, {"-o", "main.zmc"}), EXIT_COMPILE_ERRORS);
    const std::string& out = t.host.console;
    EXPECT_NE(out.find("Cannot write file main.EEO !"), std::string::npos) << out;
    EXPECT_NE(out.find("Write TINY Upload File main.EEP"), std::string::npos) << out;
    EXPECT_FALSE(t.file("main.EEP").empty());
    EXPECT_NE(out.find("---> found 1 Errors !"), std::string::npos) << out;
    // One counted error is enough to drop the overview and the programming, though the upload file
    // was written.
    EXPECT_EQ(out.find("Memory overview"), std::string::npos) << out;
    EXPECT_FALSE(programmed);
}

TEST(OutputTail, UnwritableUploadFileIsCounted)
{
    TailTest t;
    std::filesystem::create_directory(t.work + "/main.EEP");
    const CompilerProfile p = tail_profile(2);
    EXPECT_EQ(t.compile(p), EXIT_COMPILE_ERRORS);
    EXPECT_NE(t.host.console.find("Cannot write file main.EEP !"), std::string::npos);
    EXPECT_EQ(t.host.console.find("Memory overview"), std::string::npos);
    EXPECT_FALSE(programmed);
}

TEST(OutputTail, ImageThatDoesNotFitItsLayoutWritesNothing)
{
    TailTest t;
    const CompilerProfile p = tail_profile(1);
    EXPECT_EQ(t.compile(p, {"-o", "main.zmc"}), EXIT_COMPILE_ERRORS);
    const std::string& out = t.host.console;
    EXPECT_NE(out.find(p.overflow_msg), std::string::npos) << out;
    // "Write " begins the message of both files, so this one search rules out either being
    // announced.
    EXPECT_EQ(out.find("Write "), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(t.work + "/main.EEO"));
    EXPECT_FALSE(std::filesystem::exists(t.work + "/main.EEP"));
}

TEST(OutputTail, FailedProgrammingFailsTheRunWithoutCountingAnError)
{
    TailTest t;
    // Must come after the fixture, whose constructor sets the flag back to true.
    program_result = false;
    const CompilerProfile p = tail_profile(2);
    EXPECT_EQ(t.compile(p), EXIT_RUN_FAILED);
    EXPECT_TRUE(programmed);
    // The failure shows only in the exit code, which differs from the one for compile errors. The
    // upload file stays because it is written before programming starts.
    EXPECT_EQ(t.ctx->error_count, 0);
    EXPECT_FALSE(t.file("main.EEP").empty());
}

TEST(OutputTail, ProfileWithoutLayoutWritesNothing)
{
    TailTest t;
    ASSERT_EQ(t.compile(test_profile()), EXIT_COMPILED);
    EXPECT_EQ(t.host.console.find("Write "), std::string::npos);
    EXPECT_EQ(t.host.console.find("Memory overview"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(t.work + "/main.EEP"));
}
