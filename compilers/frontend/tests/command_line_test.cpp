// The command line: options, their messages and the source path.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "frontend/command_line.h"
#include "frontend/compile_driver.h"
#include "support/test_profile.h"

// Parses the options alone, with no compile, and checks the resulting fields and the console text.
// A refused value leaves its field at 0, as with -b1000. The block size is held to 1..256 and is 8
// without -s, so -s1000 gives 256 and -s-5 gives 1. A port number too large for 32 bits saturates
// at INT32_MAX. Of two source names the last one wins, and the unknown -x and a lone "-" pass
// without a message.
TEST(CommandLine, OptionsAndMessages)
{
    struct Case {
        std::vector<std::string> args;
        int32_t baud, port, block;
        int64_t editor;
        int32_t object;
        std::string source;
        std::string console;
    } cases[] = {
        {{"-b9600"}, 9600, 0, 8, 0, 0, "", ""},
        {{"-B57600"}, 57600, 0, 8, 0, 0, "", ""},
        {{"-b1000"}, 0, 0, 8, 0, 0, "", "Baudrate 1000 is not supported !\n"},
        {{"-b"}, 0, 0, 8, 0, 0, "", "Baudrate 0 is not supported !\n"},
        {{"-c3"}, 0, 3, 8, 0, 0, "", ""},
        {{"-c5512"}, 0, 5512, 8, 0, 0, "", ""},
        {{"-cX"}, 0, 0, 8, 0, 0, "", "Comport -cX is not supported !\n"},
        {{"-C"}, 0, 0, 8, 0, 0, "", "Comport -C is not supported !\n"},
        {{"-s1000"}, 0, 0, 256, 0, 0, "", ""},
        {{"-s64"}, 0, 0, 64, 0, 0, "", ""},
        {{"-s0"}, 0, 0, 1, 0, 0, "", ""},
        {{"-s-5"}, 0, 0, 1, 0, 0, "", ""},
        {{"-m123456", "-O"}, 0, 0, 8, 123456, 1, "", ""},
        {{"-x", "-", "a.src", "b.src"}, 0, 0, 8, 0, 0, "b.src", ""},
        {{"-c99999999999"}, 0, INT32_MAX, 8, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        FrontTest t;
        CompileContext& ctx = t.fresh();
        options_parse(ctx, c.args);
        std::string what = c.args[0];
        EXPECT_EQ(ctx.options.baud_rate, c.baud) << what;
        EXPECT_EQ(ctx.options.port, c.port) << what;
        EXPECT_EQ(ctx.options.block_size, c.block) << what;
        EXPECT_EQ(ctx.options.editor_window, c.editor) << what;
        EXPECT_EQ(ctx.options.object_file, c.object) << what;
        EXPECT_EQ(ctx.options.source_path, c.source) << what;
        EXPECT_EQ(t.host.console, c.console) << what;
    }
}

// Checks the exit code against the last text sent to the editor window: 0 for a clean end, 1 for a
// missing or unreadable source, 2 when an upload has a port but no programmer. A name ending in
// .EEP, in either case of letters, is taken as an upload file and not compiled, so x.EEP need not
// exist here.
TEST(CommandLine, RunEndingsAndExitCodes)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::string editor_tail;
    } cases[] = {
        {"no source", {"-m7"}, 1, "[\r\n]\n[error: no File!]\n[E R R O R]\n"},
        {"missing source",
         {"-m7", "none.src"},
         1,
         "[Cannot Open File <none.src> !]\n[E R R O R]\n"},
        {"clean", {"-m7", "ok.src"}, 0, "[\r\n]\n[R E A D Y]\n"},
        {"upload file without port", {"-m7", "x.EEP"}, 0, "[R E A D Y]\n"},
        {"upload file, no programmer",
         {"-m7", "-c3", "x.eep"},
         2,
         "[ERROR: this compiler cannot program a module\r\n]\n[E R R O R]\n"},
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.write("ok.src", "ZOLT436-D\n");
        EXPECT_EQ(t.run(c.args), c.exit) << c.name;
        const std::string& editor = t.host.editor;
        // Without this check a shorter output would make the subtraction below wrap around, and
        // substr would throw instead of showing a failed comparison. ASSERT leaves the test at
        // once, so later rows do not run after such a failure.
        ASSERT_GE(editor.size(), c.editor_tail.size()) << c.name;
        EXPECT_EQ(editor.substr(editor.size() - c.editor_tail.size()), c.editor_tail)
            << c.name << "\n"
            << editor;
    }
}

// None of these sources is written to disk, so the paths have to be derived from the name even
// when the compile then fails. Only the last extension is cut ("two.dots.src" gives "two.dots"), a
// dot in a directory name is no extension ("./a.b/noext" stays whole), and '\' becomes '/'.
TEST(CommandLine, OutputPathsFromTheSource)
{
    struct Case {
        std::string source, base, dir;
    } cases[] = {
        {"main.src", "main", ""},
        {"proj\\Main.Src", "proj/Main", "proj/"},
        {"./a.b/noext", "./a.b/noext", "./a.b/"},
        {"two.dots.src", "two.dots", ""},
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.run({c.source});
        EXPECT_EQ(t.ctx->base_path, c.base) << c.source;
        EXPECT_EQ(t.ctx->source_dir, c.dir) << c.source;
        EXPECT_EQ(t.ctx->upload_path, c.base + ".EEP") << c.source;
        EXPECT_EQ(t.ctx->object_path, c.base + ".EEO") << c.source;
        EXPECT_EQ(t.ctx->log_path, c.base + ".log") << c.source;
    }
}

// A missing file name is asked for only at a terminal, and only there does a failed compile wait
// for RETURN. In the first row "bad.src" answers the question and the wait then finds no more
// input. With -m3 an editor window is given, so there is no wait even at a terminal.
TEST(CommandLine, AsksAndWaitsOnlyAtATerminal)
{
    struct Case {
        bool terminal;
        std::vector<std::string> args;
        std::vector<std::string> answers;
        int exit;
        std::string console_tail;
        size_t answers_left;
    } cases[] = {
        {true, {}, {"bad.src"}, 1, "---> see File <bad.log>\r\n<RETURN>\n", 0},
        {true, {}, {""}, 1, "Filename: \r\nerror: no File!", 0},
        {false, {}, {"bad.src"}, 1, "error: no File!", 1},
        {false, {"bad.src"}, {"x"}, 1, "---> see File <bad.log>\r\n", 1},
        {true, {"-m3", "bad.src"}, {"x"}, 1, "---> see File <bad.log>\r\n", 1},  // the editor waits
                                                                                 // for nobody
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.write("bad.src", "BAD\n");
        CompileContext& ctx = t.fresh();
        // The reader below consumes this copy by reference, so it has to live until compiler_run
        // returns.
        std::vector<std::string> answers = c.answers;
        ctx.io.console_is_terminal = c.terminal;
        ctx.io.console_read_line = [&answers](std::string& line) {
            if (answers.empty())
                return false;
            line = answers.front();
            answers.erase(answers.begin());
            return true;
        };
        FakeClock clock;
        EXPECT_EQ(compiler_run(ctx, c.args), c.exit);
        const std::string& console = t.host.console;
        ASSERT_GE(console.size(), c.console_tail.size());
        EXPECT_EQ(console.substr(console.size() - c.console_tail.size()), c.console_tail)
            << console;
        // The answers left over show how often the console was read, so a needless question or
        // wait fails here.
        EXPECT_EQ(answers.size(), c.answers_left);
    }
}
