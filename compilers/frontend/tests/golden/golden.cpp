// The golden-file harness.
#include "golden.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "golden_files.h"
#include "platform/clock.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "imaging/codecs/bmp.h"

namespace fs = std::filesystem;

namespace {

// Runs a compiler in-process in a temporary folder and turns all it shows or writes into a map
// from result name to text. The golden check compares that map with the stored tree of the case,
// or rewrites the tree when an update is wanted. The single-compile helper uses the same captured
// host but hands the results to the test. As the folder's name differs from run to run, the golden
// check swaps it for $WORK before comparing. The last functions build or format test data.
std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& data)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.empty())
        return text;
    // The search goes on behind the inserted text, which keeps it finite when the replacement
    // contains the pattern, as in shell_quote.
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// Keys are paths relative to root with forward slashes. A missing folder gives an empty map, so a
// case without stored results has each of its results reported as unexpected.
std::map<std::string, std::string> read_tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    if (!fs::is_directory(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
    return files;
}

// A single quote can't stand inside a single-quoted shell word, so each one closes the word, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s)
{
    return "'" + replace_all(s, "'", "'\\''") + "'";
}

// A unified diff of the two texts, made by the system's diff program.
std::string show_diff(const fs::path& scratch, const std::string& name, const std::string& expected,
                      const std::string& actual)
{
    fs::path a = scratch / "expected", b = scratch / "actual";
    write_file(a, expected);
    write_file(b, actual);
    std::string cmd = "diff -u --text --label expected/" + name + " --label actual/" + name + " " +
                      shell_quote(a.string()) + " " + shell_quote(b.string()) + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // Keeps a huge difference from flooding the test log. The limit is tested before a chunk
        // is added, so the text can pass it a little: full chunks of 4096 stop at 20480.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0 && out.size() < 20000)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TempDir::TempDir()
{
    std::string templ = (fs::temp_directory_path() / "dms-golden-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place; on failure path stays empty, which
    // callers can test.
    if (mkdtemp(templ.data()))
        path = templ;
}

TempDir::~TempDir()
{
    // With an error code the removal reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!path.empty())
        fs::remove_all(path, ec);
}

std::string golden_read_file(const std::string& path)
{
    return read_file(path);
}

void golden_write_file(const std::string& path, const std::string& data)
{
    write_file(path, data);
}

HostIO CapturedHost::io(const std::string& work_dir)
{
    HostIO io;
    // The flag is ignored, so all console text lands in one string in the order it was written.
    io.console_write = [this](std::string_view text, bool) { console.append(text); };
    io.console_read_line = [](std::string&) { return false; };
    io.console_is_terminal = false;
    io.editor_post = [this](int64_t, std::string_view text) {
        editor += "[";
        editor.append(text);
        editor += "]\n";
    };
    io.open_file = host_open_file;
    io.write_file = host_write_file;
    io.remove_file = [](const std::string& path) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    };
    io.work_dir = work_dir;
    io.program_dir = work_dir;
    return io;
}

std::string golden_first_error(const std::string& log)
{
    size_t pos = log.find("--->LINE ");
    if (pos == std::string::npos)
        return "";
    pos = log.find(": ", pos) + 2;
    return log.substr(pos, log.find("\r\n", pos) - pos);
}

void golden_capture_handoff(CompileContext& ctx)
{
    HandoffHost& host = ctx.io.handoff;
    host.open_in_window = [](const std::string&, const std::string&, const HandoffSaid&) {
        return HandoffOpen::NO_WINDOW;
    };
    // The launch lambda outlives this function, so it holds its own copy of the path.
    const std::string record = ctx.io.work_dir + "/started.txt";
    host.launch = [record](const std::string& program, const std::vector<std::string>& args,
                           const HandoffSaid&) {
        std::string text = program;
        for (const std::string& a : args)
            text += " " + a;
        // Appends by rewriting the file. Reading a file that does not exist yet gives an empty
        // string, so the first start needs no special case.
        golden_write_file(record, golden_read_file(record) + text + "\n");
        AppLaunched shown;
        // Reported as up, so that the hand-off takes the recorded start for a successful one.
        shown.up = AppUp::WINDOW;
        return shown;
    };
}

std::string golden_test_name(const std::string& case_name)
{
    std::string name = case_name;
    for (char& c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name;
}

std::vector<std::string> golden_cases(const std::string& dir)
{
    std::vector<std::string> cases;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_directory() && fs::exists(entry.path() / "args"))
            cases.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the tests stable.
    std::sort(cases.begin(), cases.end());
    return cases;
}

void golden_check(const std::string& case_dir, const GoldenCompiler& compile)
{
    const fs::path case_path(case_dir);
    // The diff's input files go to a folder of their own, so they can't mix with the run's files.
    TempDir run, scratch;
    ASSERT_FALSE(run.path.empty());
    ASSERT_FALSE(scratch.path.empty());
    const fs::path work = fs::path(run.path) / "work";
    fs::create_directories(work);
    if (fs::is_directory(case_path / "input"))
        fs::copy(case_path / "input", work, fs::copy_options::recursive);
    // Taken before the compile, so that afterwards unchanged inputs can be told from files the run
    // created or changed.
    const auto before = read_tree(work);
    const std::string work_text = work.string();

    std::vector<std::string> args;
    {
        std::istringstream in(read_file(case_path / "args"));
        std::string line;
        // Blank lines are skipped, so a case can't pass an empty argument.
        while (std::getline(in, line))
            if (!line.empty())
                args.push_back(replace_all(line, "$WORK", work_text));
    }

    CapturedHost host;
    int code;
    {
        // The fake clock lives just as long as the compile.
        FakeClock clock;
        code = compile(host.io(work_text), args);
    }
    const std::string& console = host.console;
    const std::string& editor = host.editor;

    std::map<std::string, std::string> actual;
    actual["console.txt"] = replace_all(console, work_text, "$WORK");
    actual["editor.txt"] = replace_all(editor, work_text, "$WORK");
    actual["exit.txt"] = std::to_string(code) + "\n";
    for (const auto& [name, data] : read_tree(work)) {
        auto old = before.find(name);
        // An input the run deleted is not noticed here, since only files still present are
        // visited.
        if (old == before.end() || old->second != data)
            actual["files/" + name] = replace_all(data, work_text, "$WORK");
    }

    const fs::path expected_dir = case_path / "expected";
    if (golden_update_wanted()) {
        // Clears the old tree first, or results the run no longer produces would stay expected.
        fs::remove_all(expected_dir);
        for (const auto& [name, data] : actual)
            write_file(expected_dir / name, data);
        std::printf("golden: wrote %s\n", expected_dir.string().c_str());
        return;
    }

    const auto expected = read_tree(expected_dir);
    for (const auto& [name, data] : actual) {
        auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << case_dir << ": unexpected result " << name << ":\n"
                          << data.substr(0, 4000);
            continue;
        }
        if (it->second != data)
            ADD_FAILURE() << case_dir << ": " << name << " differs:\n"
                          << show_diff(scratch.path, name, it->second, data);
    }
    // The loop above sees only what the run produced; this one finds stored results that are
    // missing from it.
    for (const auto& [name, data] : expected)
        if (!actual.count(name))
            ADD_FAILURE() << case_dir << ": expected result " << name << " was not produced";
}

CompileRun golden_compile(const CompilerProfile& profile, const std::string& source,
                          const std::map<std::string, std::string>& files,
                          const std::vector<std::string>& args)
{
    TempDir dir;
    golden_write_file(dir.path + "/main.lmc", source);
    for (const auto& [name, data] : files)
        golden_write_file(dir.path + "/" + name, data);
    CapturedHost host;
    CompileRun run;
    run.ctx = std::make_unique<CompileContext>(profile, host.io(dir.path));
    golden_capture_handoff(*run.ctx);
    FakeClock clock;
    std::vector<std::string> all = args;
    all.push_back("main.lmc");
    run.exit = compiler_run(*run.ctx, all);
    run.console = host.console;
    // The folder is removed on return, so its files are copied into the result now. Subfolders are
    // not entered.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        if (entry.is_regular_file())
            run.files[entry.path().filename().string()] = golden_read_file(entry.path().string());
    // Without a log this gives an empty string, and the look-up adds an empty "main.log" entry to
    // files.
    run.log = run.files["main.log"];
    return run;
}

std::string golden_hex(const std::string& bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        // Two digits, a blank and the terminating zero.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string golden_bmp1(const std::vector<std::string>& rows, bool black_first)
{
    DibImage dib;
    // The first row sets the width, so there must be at least one row and none longer than the
    // first.
    EXPECT_TRUE(dib_create(dib, int32_t(rows[0].size()), int32_t(rows.size()), 1, nullptr));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            dib_put_index(dib, int32_t(x), int32_t(y), (rows[y][x] == '#') != black_first);
    if (black_first) {
        dib_set_palette_entry(dib, 0, BgrTriple{0, 0, 0});
        dib_set_palette_entry(dib, 1, BgrTriple{255, 255, 255});
    }
    std::vector<uint8_t> file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return std::string(file.begin(), file.end());
}

std::string golden_font_text(int first, int last, int width, int height)
{
    std::string t = "; test font\n\n";
    for (int c = first; c <= last; ++c) {
        t += std::to_string(c) + "\n";
        for (int y = 0; y < height; ++y) {
            std::string row(size_t(width), '.');
            // The diagonal wraps in glyphs taller than wide: width 3 and height 5 put the ink in
            // columns 0, 1, 2, 0, 1. The width must not be 0.
            row[size_t(y % width)] = '#';
            t += row + "\n";
        }
        t += "\n";
    }
    return t;
}
