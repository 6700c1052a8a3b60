// Reading sources: line ends, long lines, the include stack, repeat counts, PATH and the
// limits that keep a source from overrunning the stack.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "frontend/source_reader.h"
#include "platform/clock.h"
#include "support/test_profile.h"

namespace {

// Lines as source_read_line delivers them from a file's bytes.
std::vector<std::string> read_lines(FrontTest& t, const std::string& bytes)
{
    t.write("src.txt", bytes);
    CompileContext& ctx = t.fresh();
    EXPECT_TRUE(source_open_include(ctx, t.work + "/src.txt", 1));
    std::vector<std::string> lines;
    while (source_read_line(ctx))
        lines.push_back(ctx.line);
    EXPECT_EQ(ctx.frame().line, int(lines.size()));
    return lines;
}

}  // namespace

TEST(SourceReader, LineEndsAndControlBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf", "A 1\r\nB 2\r\n", {"A 1", "B 2"}},
        {"lf", "A 1\nB 2\n", {"A 1", "B 2"}},
        {"no final end", "A 1\nB", {"A 1", "B"}},
        {"trailing tabs and blanks kept", "A 1 \t\t\r\n", {"A 1 "}},
        {"only one control byte stays", "\n\r\n\t\n", {"\n", "\r", "\t"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"8-bit text kept", "T '\xe4\xf6\xfc\xdf'\r\n", {"T '\xe4\xf6\xfc\xdf'"}},
        {"NUL ends the line", std::string("AB\0CD\n", 6), {"AB"}},
        {"bare CR is no line end", "A\rB\n", {"A\rB"}},
    };
    for (const Case& c : cases) {
        FrontTest t;
        EXPECT_EQ(read_lines(t, c.bytes), c.lines) << c.name;
    }
}

TEST(SourceReader, LineLongerThanTheLimitIsRefusedWhole)
{
    const std::string full(2047, 'a');  // the test profile's limit
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        int errors;
    } cases[] = {
        {"one more", full + "b\r\nnext\n", {"", "next"}, 1},
        {"far more", full + std::string(3000, 'b') + "\nnext\n", {"", "next"}, 1},
        {"more without a line end", full + "b", {""}, 1},
        {"a bare CR is part of the line", full + "\rb\nnext\n", {"", "next"}, 1},
        {"the limit, CR LF", full + "\r\nnext\n", {full, "next"}, 0},
        {"the limit, LF", full + "\nnext\n", {full, "next"}, 0},
        {"the limit at the end", full, {full}, 0},
        {"the limit, CR at the end", full + "\r", {full}, 0},
    };
    for (const Case& c : cases) {
        FrontTest t;
        EXPECT_EQ(read_lines(t, c.bytes), c.lines) << c.name;
        EXPECT_EQ(t.ctx->error_count, c.errors) << c.name;
    }
    // The error stands at the long line, and the next line keeps its number.
    FrontTest t;
    t.write("main.src", "\r\n" + full + "bc\r\nWRONG\r\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    EXPECT_NE(t.log().find("--->LINE 2: Line too long (at most 2047 characters) !\r\n"),
              std::string::npos)
        << t.log();
    EXPECT_NE(t.log().find("--->LINE 3: Unknown Command !\r\n"), std::string::npos) << t.log();
    EXPECT_EQ(t.ctx->error_count, 2);
}

TEST(SourceReader, RepeatedIncludeRestartsLineNumbers)
{
    FrontTest t;
    t.write("main.src", "ZOLT418-C\r\nINCLUDE <part.lmi>,3\r\nBAD\r\n");
    t.write("part.lmi", "PATH <x>\r\nWRONG\r\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    std::string log = t.log();
    std::string block =
        "--->ERROR in file <" + t.work + "/part.lmi>\r\n--->LINE 2: Unknown Command !\r\n";
    size_t pos = 0;
    int found = 0;
    while ((pos = log.find(block, pos)) != std::string::npos) {
        ++found;
        pos += block.size();
    }
    EXPECT_EQ(found, 3) << log;
    EXPECT_NE(log.find("--->ERROR in file <main.src>\r\n--->LINE 3: Unknown Command !"),
              std::string::npos)
        << log;
}

TEST(SourceReader, RepeatCountsBelowTwoReadOnce)
{
    for (const char* count : {"0", "1", "-4", ""}) {
        FrontTest t;
        t.write("main.src", std::string("INCLUDE <p.lmi>") + (*count ? "," : "") + count + "\n");
        t.write("p.lmi", "WRONG\n");
        EXPECT_EQ(t.run({"main.src"}), 1);
        EXPECT_EQ(t.ctx->error_count, 1) << "count " << count;
    }
}

// A repeat count beyond 65535 refuses the line (a huge count read a small file for hours);
// 65535 itself is taken.
TEST(SourceReader, RepeatCountsBeyondTheLimitAreRefused)
{
    FrontTest big;
    big.write("main.src", "INCLUDE <p.lmi>,2000000000\nINCLUDE <p.lmi>,65536\n");
    big.write("p.lmi", "WRONG\n");
    EXPECT_EQ(big.run({"main.src"}), 1);
    EXPECT_EQ(big.ctx->error_count, 2);
    EXPECT_NE(big.log().find("Repeat count 65536 is too large (at most 65535) !"),
              std::string::npos)
        << big.log();

    FrontTest most;
    most.write("main.src", "INCLUDE <p.lmi>,65535\n");
    most.write("p.lmi", "; a comment\n");
    most.run({"main.src"});
    EXPECT_EQ(most.ctx->error_count, 0) << most.log();
}

// A run with a line budget reads that many lines (the end of a pass counts as one) and ends
// as at the end of its source, every file closed, however many passes were still to come.
TEST(SourceReader, LineBudgetEndsTheRun)
{
    FrontTest t;
    t.write("main.src", "INCLUDE <a.lmi>,1000\nWRONG\n");
    t.write("a.lmi", "INCLUDE <b.lmi>,1000\nWRONG\n");
    t.write("b.lmi", "WRONG\nWRONG\n");
    for (int64_t budget : {1, 2, 7, 50}) {
        CompileContext& ctx = t.fresh();
        ctx.line_budget = budget;
        FakeClock clock;
        // A line of main and one of a, then b's passes: two errors and the end in each.
        const int64_t in_b = std::max<int64_t>(budget - 2, 0);
        const int64_t errors = in_b / 3 * 2 + std::min<int64_t>(in_b % 3, 2);
        EXPECT_EQ(compiler_run(ctx, {"main.src"}), errors > 0 ? 1 : 0);
        EXPECT_EQ(ctx.error_count, errors) << budget;
        EXPECT_EQ(ctx.level, -1);
        for (const IncludeFrame& frame : ctx.frames)
            EXPECT_EQ(frame.handle, nullptr);
    }
}

TEST(SourceReader, PathBelongsToItsFile)
{
    FrontTest t;
    // main sets PATH lib; the include does not inherit it (its own names resolve against the
    // work folder), and after the include main's PATH applies again.
    t.write("main.src", "PATH <lib>\nINCLUDE <a.lmi>\nINCLUDE <b.lmi>\n");
    t.write("lib/a.lmi", "INCLUDE <b.lmi>\n");
    t.write("lib/b.lmi", "LIBB\n");
    t.write("b.lmi", "ROOTB\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    std::string log = t.log();
    size_t root =
        log.find("--->ERROR in file <" + t.work + "/b.lmi>\r\n--->LINE 1: Unknown Command !");
    size_t lib =
        log.find("--->ERROR in file <" + t.work + "/lib/b.lmi>\r\n--->LINE 1: Unknown Command !");
    ASSERT_NE(root, std::string::npos) << log;
    ASSERT_NE(lib, std::string::npos) << log;
    EXPECT_LT(root, lib);
    EXPECT_EQ(t.ctx->error_count, 2);
}

TEST(SourceReader, NamesResolveLikeWindowsSources)
{
    FrontTest t;
    // Backslashes, a dot name beside the including file, names in another letter case.
    t.write("main.src", "INCLUDE <Sub\\Inner.LMI>\n");
    t.write("sub/inner.lmi", "INCLUDE <.\\Next.lmi>\nPATH <..\\Lib>\nINCLUDE <x.lmi>\n");
    t.write("sub/next.lmi", "N1\n");
    t.write("lib/x.lmi", "X1\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    std::string log = t.log();
    EXPECT_NE(log.find("Open File <" + t.work + "/Sub/Next.lmi>"), std::string::npos) << log;
    EXPECT_NE(log.find("Open File <" + t.work + "/Lib/x.lmi>"), std::string::npos) << log;
    EXPECT_EQ(t.ctx->error_count, 2) << log;  // N1 and X1, nothing cannot be opened
}

TEST(SourceReader, StackLimitsGiveCannotOpen)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int errors;
        std::string message;
    } cases[] = {
        {"itself", {{"main.src", "INCLUDE <main.src>\n"}}, 1, "Cannot Open File <$W/main.src> !"},
        {"cycle",
         {{"main.src", "INCLUDE <a.lmi>\n"}, {"a.lmi", "INCLUDE <main.src>\n"}},
         1,
         "Cannot Open File <$W/main.src> !"},
        {"missing", {{"main.src", "INCLUDE <none.lmi>\n"}}, 1, "Cannot Open File <$W/none.lmi> !"},
        {"folder", {{"main.src", "INCLUDE <d>\n"}, {"d/x", ""}}, 1, "Cannot Open File <$W/d> !"},
        {"no name", {{"main.src", "INCLUDE x.lmi\n"}}, 1, "Cannot found a Filename !"},
        {"long name",
         {{"main.src", "INCLUDE <" + std::string(300, 'n') + ">\n"}},
         1,
         "File name too long (at most 255 characters) !"},
    };
    for (const Case& c : cases) {
        FrontTest t;
        for (const auto& [name, text] : c.files)
            t.write(name, text);
        EXPECT_EQ(t.run({"main.src"}), 1) << c.name;
        EXPECT_EQ(t.ctx->error_count, c.errors) << c.name;
        std::string expected = c.message;
        if (size_t w = expected.find("$W"); w != std::string::npos)
            expected.replace(w, 2, t.work);
        EXPECT_NE(t.log().find("--->LINE 1: " + expected), std::string::npos) << c.name << "\n"
                                                                              << t.log();
    }
}

TEST(SourceReader, PipeIsRefusedAtOnce)
{
    // Opening a pipe to read would wait for a writer: a source, an include or any other file
    // to read must be a regular file.
    FrontTest t;
    t.write("main.src", "INCLUDE <pipe.lmi>\n");
    ASSERT_EQ(::mkfifo((t.work + "/pipe.lmi").c_str(), 0600), 0);
    EXPECT_EQ(t.run({"main.src"}), 1);
    EXPECT_NE(t.log().find("--->LINE 1: Cannot Open File <" + t.work + "/pipe.lmi> !"),
              std::string::npos)
        << t.log();
    errno = 0;
    EXPECT_EQ(host_open_file(t.work + "/pipe.lmi", "rb"), nullptr);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(host_open_file(t.work, "r"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST(SourceReader, EleventhLevelIsRefused)
{
    FrontTest t;
    t.write("main.src", "INCLUDE <l1.lmi>\n");
    for (int i = 1; i <= 10; ++i)
        t.write("l" + std::to_string(i) + ".lmi", "INCLUDE <l" + std::to_string(i + 1) + ".lmi>\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    EXPECT_EQ(t.ctx->error_count, 1);
    std::string log = t.log();
    EXPECT_NE(log.find("\nOpen File <" + t.work + "/l9.lmi>"), std::string::npos);
    EXPECT_EQ(log.find("\nOpen File <" + t.work + "/l10.lmi>"), std::string::npos);
    // l10.lmi exists: the message says the nesting is too deep, not that it cannot be opened.
    EXPECT_NE(log.find("--->ERROR in file <" + t.work +
                       "/l9.lmi>\r\n--->LINE 1: Includes nest too deep (at most 10 levels): <" +
                       t.work + "/l10.lmi> not opened !"),
              std::string::npos)
        << log;
}
