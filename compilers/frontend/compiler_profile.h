// What makes one compiler of the suite different from the others: its tables, limits, texts
// and the steps of later stages. The front end's code is the same for every compiler; each
// compiler hands it one CompilerProfile.
//
// How a stage joins a compiler:
//   - keyword lines: give the stage's rows of the keyword table a handler (a row without one
//     ends in "Unknown Command !"); table-driven handlers read their data from the row;
//   - '#' lines and macros: set display_command and macro_close; the open macro is
//     CompileContext::macro (number -1: none, so '#' lines report "No Macronumber defined !");
//   - end of the compile: end_checks, then the steps of output_tail.h with the profile's
//     image layout, upload file, memory names, overview lines and programmer (only without
//     errors so far; failures to write are counted errors; a failed hand-off or programming
//     makes the run fail with exit code 2 and "E R R O R");
//   - the expression stage: expr_build (required), expr_resources for the pictures and fonts
//     PICTURE_W/H and STRING_W/H read back from the image, markup_rows;
//   - state: the stages' records are named members of CompileContext and start fresh with
//     every context.
// Files of the run (upload, object, exports) are opened through ctx.io.open_file with
// context_host_path (compile_driver.h), so tests and the fuzzer see every one of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/enc_tables.h"
#include "frontend/flash_image.h"
#include "frontend/image_layout.h"
#include "frontend/module_rows.h"
#include "frontend/upload_file.h"
#include "seriallink/module_table.h"

class ExprResources;
struct CompileContext;
struct ExprBuild;
struct KeywordEntry;

// A keyword line's handler: the cursor stands at the start of the keyword's word.
using KeywordHandler = void (*)(CompileContext& ctx, const KeywordEntry& entry);

// One row of a keyword table. The tests run in table order, the first match wins.
struct KeywordEntry {
    const char* word;        // compared without regard to case
    int compare_len;         // characters compared; the word's further ones are not examined
    bool on_line = false;    // compared with the start of the line instead of the word
    bool closes = false;     // closes the open macro first
    uint64_t only_rows = 0;  // bits of the module rows it is available for; 0 = all
    uint64_t not_rows = 0;   // bits of the module rows it is not available for
    KeywordHandler handler = nullptr;  // nullptr: not built in this compiler (unknown command)
    // Data for table-driven handlers.
    int32_t arg = 0;                                // the handler's own number (kind, size ...)
    int32_t lo = 0, hi = 0;                         // the accepted range of a value
    const char* range_msg = nullptr;                // reported for a value outside lo..hi
    const char* missing_msg = nullptr;              // reported when the line has no value
    int32_t* (*target)(CompileContext&) = nullptr;  // where a value goes
    // How the word is compared beyond the prefix.
    bool whole_word = false;     // the word must be the keyword itself (no longer word)
    bool digit_follows = false;  // the word's character behind the compared ones is a digit
    // The line is taken as it stands: not cut at ';' and not an assignment for its '='.
    bool literal_line = false;
};

// A step of the end of a compile or of a run; false when it failed.
using RunStep = bool (*)(CompileContext& ctx);
using LineStep = void (*)(CompileContext& ctx);

struct CompilerProfile {
    const char* name;         // for messages of the program itself
    std::string_view banner;  // printed at start (console, later editor and log)
    // The module rows this compiler carries, in its own index order (a fresh copy a compile
    // may change).
    std::vector<ModuleInfo> (*module_rows)() = nullptr;
    std::span<const KeywordEntry> keywords;
    std::span<const int32_t> baud_rates;  // the rates -b, USB and COM accept

    // Command line: the messages of a rate or port option it does not take start with a line
    // end (instead of ending with one), and such a rate clears one given before.
    bool option_errors_lead = false;

    // Source reading.
    size_t line_limit = 2047;       // bytes of one line; a longer line is an error
    int include_depth = 10;         // frames of the include stack
    size_t frame_name_limit = 255;  // longest name or directory of an include frame
    size_t path_limit = 511;        // longest completed path
    bool include_repeat = true;     // INCLUDE takes a repeat count
    bool file_patterns = true;      // a '?' in a file name stands for the files that match
    const char* no_file_name_msg = "Cannot found a Filename !";  // a line without '<'
    const char* no_path_msg = "Cannot found a Path !";           // PATH without '<'

    // Reports.
    int open_file_mask = 6;  // channels of "Open File <%s>\r\n"
    // The log: nullptr = the source's base path with log_ext; else this file in the work
    // directory. log_errors_only: normal output never reaches it (only error text), and
    // it is removed at the end of a run without errors.
    const char* log_name = nullptr;
    bool log_errors_only = false;
    const char* echo_format = "---> %s\r\n";  // the echoed source line of an error block

    // Module line and title.
    size_t title_limit = 30;                   // source characters of a title
    bool title_double_hash = true;             // '#' written twice
    bool title_stops_high = true;              // a byte from 0x80 on ends a title
    int32_t (*data_start)(int row) = nullptr;  // image length after the module line
    int module_compare_len = 0;          // characters of a row's name compared (0: the whole name)
    bool module_reselect = false;        // every module line selects (the last match wins); else
                                         // only the first line that matches a row
    int default_module_row = -1;         // the row selected before any module line
    LineStep module_selected = nullptr;  // settings that follow a module line's row

    // Programming settings of keyword lines.
    int32_t usb_rate = 115200;      // the rate a USB line without one sets
    int32_t usb_autoscan_rate = 0;  // ... while AUTOSCAN is on (0: usb_rate)

    // A result file (object, upload) that cannot be written: one %s, the path; a counted
    // error.
    const char* write_failure = "Cannot write file %s !";

    // Outputs (extension of the source path replaced by these).
    const char* upload_ext = ".EEP";
    const char* object_ext = ".EEO";
    const char* log_ext = ".log";
    const char* program_only_ext = "eep";  // a source path with this extension is programmed

    // Memory image (flash_image.h): buffer size, bytes kept free at its end for the CRC,
    // and the slots of its tables.
    size_t image_size = 65536;
    size_t image_reserve = 2;
    size_t font_slots = 16;
    size_t picture_slots = 256;
    size_t macro_entries = 1288;
    // Resources kept apart from the macro bodies (FlashImage::second): buffer and pointer
    // slots; 0: none.
    size_t second_size = 0;
    size_t resource_slots = 0;
    const char* overflow_msg = FLASH_OVERFLOW_MSG;  // data that does not fit in the image
    // The memory in messages (resources, "Write EEPROM Upload File"), and where the object
    // file's message and the overview's title name it otherwise (nullptr: memory_word).
    const char* memory_word = "EEPROM";
    const char* memory_title = nullptr;

    // Display commands and macros (enc_tables.h): the command table, how parameter lists
    // are written, the macro kinds (a macro header row's arg is its kind's index).
    std::span<const CommandRule> commands;
    EncDialect enc_dialect;
    std::span<const MacroKind> macro_kinds;
    // Each recorded macro prints its statistics line (kind, number[page], commands, bytes).
    bool macro_statistics = false;
    // Each recorded macro's end is rounded up to this many bytes (the bytes between stay
    // 0xFF; the kind's byte total counts them); a macro longer than macro_length_limit
    // (0: no limit) is an error, since its entry cannot hold its length.
    int32_t macro_align = 1;
    int32_t macro_length_limit = 0;
    // Stores the picture file path behind a picture command at the image end; false when it
    // failed (reported). nullptr: pictures are not built.
    bool (*picture_data)(CompileContext& ctx, const std::string& path) = nullptr;

    // Fonts: the slots are 1 .. font_slots - 1; the size line of a FONT starts with this.
    const char* font_indent = "              ";
    // A font text's own errors (no glyph, too large) name the font file and its last line,
    // as its other errors do; else they stand at the source line.
    bool font_errors_located = false;
    // Each stored font record starts on a multiple of this (the fill stays 0xFF and counts
    // as the font's bytes).
    int32_t resource_align = 1;

    // The expression dialect (expr_build.h); every compiler names its own (required).
    const ExprBuild* expr_build = nullptr;
    // Makes the stored resources the extent functions read for this compile (the image's
    // pictures and fonts); nullptr: none are stored, every extent is 0.
    std::unique_ptr<ExprResources> (*expr_resources)(CompileContext& ctx) = nullptr;
    // Module rows whose texts are measured with other markup characters than the dialect's,
    // and those characters.
    uint64_t markup_rows = 0;
    const char* row_markup = "";

    // Reported where a step needs the model and no module line chose one yet.
    const char* no_module_msg = "No module defined !";

    // Steps of later stages; nullptr: not built in this compiler.
    LineStep display_command = nullptr;     // a '#' line while a macro is open
    LineStep macro_close = nullptr;         // closes the open macro (keywords that close, end)
    LineStep code_definition = nullptr;     // a line that starts with a quote (character codes)
    const char* code_syntax_indent = "";    // in front of the message of a malformed one
    LineStep end_checks = nullptr;          // checks after the last line (may count errors)
    RunStep program_upload_file = nullptr;  // programs options.source_path as it is
    LineStep finish = nullptr;              // frees what later stages hold (always called)

    // The end of a compile without errors (output_tail.h); no image_layout: no files.
    ImageLayout (*image_layout)(const CompileContext& ctx) = nullptr;  // of the selected model
    const UploadFormat& (*upload_format)() = nullptr;  // record form and closing record
    // The upload file of the finished image: header and records.
    UploadFile (*upload_file)(CompileContext& ctx, const FinishedImage& done) = nullptr;
    // The memory overview: the lines between its title and its rule (system, resources,
    // macro kinds), the rule, the sum (one %ld: the image's bytes), lines after the sum.
    std::vector<std::string> (*overview_lines)(CompileContext& ctx) = nullptr;
    const char* overview_rule = " ----------------------------\r\n";
    const char* overview_sum = "          sumary: %5ld bytes\r\n";
    std::vector<std::string> (*overview_notes)(CompileContext& ctx) = nullptr;
    // To every channel before a recorded simulator program is started.
    const char* simulation_msg = "\r\nstart Zolt-Simulation\r\n";
    RunStep program_after_compile = nullptr;  // programs the module (false: failed)
};
