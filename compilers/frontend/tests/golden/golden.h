// Golden-file runs of a compiler: a case folder holds the sources and the expected results
// of one run; the run happens in-process in a fresh temporary folder and every result is
// compared byte for byte with the stored one.
//
// A case folder <case>/ holds:
//   args            the command line, one argument per line ($WORK: the run's folder)
//   input/...       the files copied into the run's folder (sources, includes, pictures)
//   expected/console.txt   console output
//   expected/editor.txt    lines posted to the editor, each as [text] on a line of its own
//   expected/exit.txt      the exit code
//   expected/files/...     every file the run created or changed, by its path in the folder
// In every result the run's folder is written $WORK.
//
// Set DMS_UPDATE_GOLDEN=1 (the suite's update switch, golden_files.h) to write the expected
// files from the run instead of comparing (then review them with git diff before committing).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/compile_context.h"

// A fresh temporary folder, removed with everything in it at the end of the scope.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;  // empty when it could not be made
};

// Surroundings that capture what a compile shows: console text, editor posts (each as
// [text] and a line end), no console input, real files, the work folder given.
struct CapturedHost {
    std::string console;
    std::string editor;
    HostIO io(const std::string& work_dir);  // the lambdas refer to this object
};

std::string golden_read_file(const std::string& path);
void golden_write_file(const std::string& path, const std::string& data);

// Runs one compile with the given surroundings and arguments; returns the exit code.
using GoldenCompiler = std::function<int(HostIO io, const std::vector<std::string>& args)>;

// The case folders under dir (sorted by name).
std::vector<std::string> golden_cases(const std::string& dir);

// Runs the case and reports every difference as a test failure with a diff.
void golden_check(const std::string& case_dir, const GoldenCompiler& compile);

// The message of the first error block of a log ("" when there is none).
std::string golden_first_error(const std::string& log);

// A simulator hand-off for golden runs: no simulator window runs, and a simulator the source
// names is not started: its command line goes to "started.txt" in the run's folder instead.
void golden_capture_handoff(CompileContext& ctx);

// The name of a case's test: the folder's name with every character but letters and digits
// turned into '_'.
std::string golden_test_name(const std::string& case_name);

// One in-process compile of main.lmc in a fresh temporary folder, for tests that check a few
// results rather than a whole golden case.
struct CompileRun {
    int exit = 0;
    std::string log;
    std::string console;
    std::map<std::string, std::string> files;  // every file of the folder after the run
    std::unique_ptr<CompileContext> ctx;
};

// Compiles source as main.lmc beside the given files, with the arguments before the source
// name, a fixed clock and the golden hand-off.
CompileRun golden_compile(const CompilerProfile& profile, const std::string& source,
                          const std::map<std::string, std::string>& files = {},
                          const std::vector<std::string>& args = {});

// The bytes as upper-case hex pairs separated by blanks ("1B 41 01").
std::string golden_hex(const std::string& bytes);

// A 1-bit BMP of the given dots ('#' ink), black ink on white, or with the colour table turned
// around (entry 0 black, the bits inverted): the same picture.
std::string golden_bmp1(const std::vector<std::string>& rows, bool black_first = false);

// A font text of the codes first..last, every glyph width x height with a diagonal of ink.
std::string golden_font_text(int first, int last, int width, int height);
