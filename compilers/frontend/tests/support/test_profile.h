// A small compiler profile for the front end's own tests, and a fixture that compiles
// sources written into a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "golden.h"

// Rows: ZOLT and GRYFON (module lines), PATH, INCLUDE, DESTINATION, LEVEL n (0..9, Gryfon34-R
// only), USB, COM, RS485ADR, EEP32KADR (Zolt436-D only), MAKRO (not built), TOUCHMAKRO (closes,
// records its closes in test_closes, not on Gryfon34-R), then rows that record their word and
// the line from the cursor in test_rows: TEXT (the whole word; its line as it stands), GAUGE
// and GAUGEPARAM (whole words), PORT (over 4, a digit behind).
const CompilerProfile& test_profile();

// How often the test profile's macro_close ran, and the recording rows' records (reset by
// FrontTest).
extern int test_closes;
extern std::vector<std::string> test_rows;

class FrontTest {
public:
    FrontTest();
    // Writes a file into the work folder (name relative to it; folders are made).
    void write(const std::string& name, const std::string& text);
    // A fresh context on the work folder, reading from it.
    CompileContext& fresh();
    // Compiles with the arguments (after a fresh context); returns the exit code.
    int run(const std::vector<std::string>& args);
    // The log of the last run.
    std::string log(const std::string& name = "main.log");

    TempDir dir;
    std::string work;
    const CompilerProfile* profile = &test_profile();  // the profile fresh() compiles with
    CapturedHost host;
    std::unique_ptr<CompileContext> ctx;
};
