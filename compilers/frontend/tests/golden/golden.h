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
// Set DMS_GOLDEN_UPDATE=1 to write the expected files from the run instead of comparing
// (then review them with git diff before committing).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compile_context.h"

// Runs one compile with the given surroundings and arguments; returns the exit code.
using GoldenCompiler = std::function<int(HostIO io, const std::vector<std::string>& args)>;

// The case folders under dir (sorted by name).
std::vector<std::string> golden_cases(const std::string& dir);

// Runs the case and reports every difference as a test failure with a diff.
void golden_check(const std::string& case_dir, const GoldenCompiler& compile);
