// The state of one compile: options, module selection, include stack, line cursor, report
// channels, counters and the settings keyword lines change.
//
// Everything a compile touches lives in one CompileContext, so a test (or the fuzzer) can
// compile a source in-process, any number of times, without leftovers. The stages of the
// front end keep their records here as named members; what the surroundings give a compile
// (console, files, programs, serial link) comes through HostIO, where tests put stand-ins.
//
// Typical use:
//   CompileContext ctx(zolt_profile(), host);          // host: console, editor, files
//   int code = compiler_run(ctx, args);                // see compile_driver.h
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/flash_image.h"
#include "frontend/handoff_host.h"
#include "frontend/macro_state.h"
#include "frontend/upload_file.h"
#include "seriallink/module_table.h"

struct CompilerProfile;
struct Link;
struct ExprStage;
struct PortConfig;
struct ProgTiming;

// Channels of a report (ReportMask bits).
using ReportMask = int;
constexpr ReportMask REPORT_CONSOLE = 1;
constexpr ReportMask REPORT_EDITOR = 2;
constexpr ReportMask REPORT_LOG = 4;
constexpr ReportMask REPORT_ALL = 7;

// What the program's surroundings give a compile. Tests and the fuzzer fill it with
// capturing stand-ins; host_io.h builds the real one.
struct HostIO {
    // Text for the console; error is true for error text (shown in colour on a terminal).
    std::function<void(std::string_view text, bool error)> console_write;
    // One line typed on the console (without its line end); false at the end of input.
    std::function<bool(std::string& line)> console_read_line;
    // True when console input and output both are a terminal: only then does a compile ask
    // ("Filename: ") or wait ("<RETURN>").
    bool console_is_terminal = false;
    // Posts one compiler line to the editor window given with -m. Empty: no link.
    std::function<void(int64_t window, std::string_view line)> editor_post;
    // Opens a file like fopen (sources, includes, the log); nullptr on failure.
    std::function<FILE*(const std::string& path, const char* mode)> open_file;
    // Replaces a result file of the run (upload, object, exports) by bytes as a whole: a
    // failed write keeps the old file and leaves nothing half-written. False with the reason
    // in error. Empty: no file can be written.
    std::function<bool(const std::string& path, std::span<const uint8_t> bytes, std::string& error)>
        write_file;
    // Removes a file of the run (the run's log when it is not kept). Empty: nothing removed.
    std::function<void(const std::string& path)> remove_file;
    // The directory relative names are completed against (the process's working directory
    // when the compiler runs as a program), without a trailing '/'.
    std::string work_dir;
    // The directory of the compiler program, without a trailing '/'.
    std::string program_dir;
    // The program link (editor lines, simulator windows) the host opened; nullptr: none.
    Link* link = nullptr;
    // Finding, starting and reaching simulator programs; empty entries take the system's
    // (windows reached over link).
    HandoffHost handoff;
    // The programmer's serial link: a port record the host owns, or nullptr for a fresh one
    // of the compiler's own build on every run.
    PortConfig* prog_port = nullptr;
    // The programmer's waits; nullptr: the compiler's own.
    const ProgTiming* prog_timing = nullptr;
    // Console progress while programming: 1 one updating line, 0 every tenth step on one
    // line, -1 the first when standard output is a terminal.
    int progress_terminal = -1;
};

// A compiler's settings from its command line and from keyword lines.
struct CompileOptions {
    int64_t editor_window = 0;            // -m; 0 = none
    int32_t object_file = 0;              // -o, OBJECTFILE (0 or 1)
    int32_t baud_rate = 0;                // -b, USB, COM; 0 = not set
    int32_t port = 0;                     // -c, COM; 0 = none, PORT_USB_ADAPTER = the USB adapter
    int32_t block_size = 8;               // -s, 1..256
    std::string source_path;              // the last argument that does not begin with '-'
    int32_t verify = 0;                   // VERIFY (0 or 1)
    int32_t autoscan = 1;                 // AUTOSCAN
    int32_t check_write_protect = 1;      // CHECKWRITEPROTECT
    int32_t rs485_address = -1;           // RS485ADR; -1 = none
    int32_t eeprom_address = 0;           // EEP32KADR, EEP64KADR; 0 = none
    int32_t eeprom_size_kb = 0;           // 32 or 64; 0 = unset
    std::string device_name;              // USB
    std::string simulator_program;        // SIMULATOR
    int32_t reply_timeout = 30;           // TIMEOUT: the module's answer time, 10 ms ticks
    std::vector<uint8_t> touch_firmware;  // PCAP: the touch controller's firmware; empty: none
    std::string touch_firmware_label;     // PCAP: the firmware file's name
    int32_t module_rate_index = -1;       // BAUD: the rate index the module keeps; -1 = none
};

constexpr int32_t PORT_USB_ADAPTER = 5512;

// Settings of keyword lines that later stages read (pictures, fonts).
struct KeywordSettings {
    int32_t transparency = 0;     // MAKETRANSPARENT 0..9
    int32_t dithering = 1;        // DITHERING
    int32_t export_blg = 0;       // EXPORTBLG 0..1
    int32_t export_overview = 0;  // EXPORTOVERVIEW
    int32_t export_winfont = 0;   // EXPORTWINFONT 0..1
    int32_t logfont_width = 0;    // LOGFONTWIDTH
    int32_t code_table = 1;       // CODETABLE 0..255: the table quoted text passes through
    // Colour pictures (defaults of the builds that have them).
    int32_t max_width = 480;  // MAXSIZE; a module line sets the model's size
    int32_t max_height = 480;
    int32_t max_keep_aspect = 1;    // MAXSIZE's third value 0 clears it
    int32_t max_color_depth = 16;   // MAXCOLORDEPTH 1, 4, 8, 16
    int32_t compress = 0;           // COMPRESS
    int32_t rle_mode = 2;           // DORLE 0..2
    int32_t gamma = 0;              // DOGAMMA 0..1
    int32_t alpha_threshold = 128;  // ALPHATHRESHOLD 0..255
    int32_t remove_border = 4;      // REMOVEBORDER 0..4
    std::array<int32_t, 4> instrument_params = {-180, 180, 5, 123456};  // INSTRUMENTPARAM
    // The start and end angle in effect: a built instrument whose INSTRUMENTPARAM angle lies
    // in -180..180 changes it, any other keeps the previous instrument's.
    std::array<int32_t, 2> instrument_angles = {0, 0};
    int32_t dummy_size_limit = 0;  // DISABLEBIGIMAGES: bytes a resource may take
    std::string dummy_kinds;       // DISABLEBIGIMAGES: the kinds that get dummies
    int32_t x_area_start = 0;      // module line: where the image's second area starts
};

// The files a file-name pattern with '?' stood for (source_names.h).
struct FileList {
    std::string dir;                 // the pattern's directory, ending in '/'
    std::vector<std::string> names;  // the matching files' names without the directory
    int32_t first_number = -1;       // the number in the first name at the pattern's first '?'
};

// One open source file on the include stack.
struct IncludeFrame {
    FILE* handle = nullptr;
    int32_t repeat = 1;     // passes left, counting the current one
    int32_t line = 0;       // lines read in the current pass
    std::string name;       // the name as opened (includes: the full path)
    std::string directory;  // the file's directory, ending in '/'
    std::string path;       // the search path PATH set in this file; empty at first
    uint64_t device = 0;    // identity of the open file, to refuse a file that includes itself
    uint64_t inode = 0;
};

// The macro being filled by '#' lines; number -1 = no macro open.
struct OpenMacro {
    int32_t number = -1;
    int32_t kind = -1;     // index into the build's macro kinds
    int32_t start = 0;     // image offset of its first byte
    int32_t length = 0;    // bytes so far
    int32_t page = 0;      // its page (paged kinds)
    int32_t commands = 0;  // display commands so far
};

struct CompileContext {
    CompileContext(const CompilerProfile& profile, HostIO host);
    ~CompileContext();
    CompileContext(const CompileContext&) = delete;
    CompileContext& operator=(const CompileContext&) = delete;

    const CompilerProfile& profile;
    HostIO io;
    CompileOptions options;
    KeywordSettings settings;

    // Module selection: this build's rows, the selected one (-1 until the module line).
    std::vector<ModuleInfo> modules;
    int module_row = -1;
    // The name a step of the compiler gave the selected model for the rest of the run
    // instead of its row's (context_model_name); empty: the row's.
    std::string model_name;

    // Source: the include stack (index = level), the level (-1 = no file open), the line
    // being processed and the cursor the line handlers share.
    std::vector<IncludeFrame> frames;
    int level = -1;
    std::string line;
    size_t cursor = 0;
    // Lines a run reads at the most (the end of a file's pass counts as one): reading ends
    // there as at the end of the source. The programs read everything; a fuzz target bounds
    // the work of one input with it (a few lines can repeat a file or include files that
    // include others many times over).
    int64_t line_budget = INT64_MAX;
    FileList files;  // what the last file-name pattern stood for

    // Reports: the log, the error-block flag of each channel, the counters.
    FILE* log = nullptr;
    bool error_block[3] = {false, false, false};  // console, editor, log
    int32_t error_count = 0;
    bool run_failed = false;  // a run step (simulator start, programming) failed

    // Paths of the run: base (source path without its extension), outputs, source directory.
    std::string base_path;
    std::string upload_path;
    std::string object_path;
    std::string log_path;
    std::string source_dir;

    std::string title;  // the image title, '#' already doubled
    FlashImage image;   // the memory image; image.length is the append position
    OpenMacro macro;
    // The page of the last macro or resource header read; extent functions called without
    // a page look there. Closing a macro sets it to 0.
    int32_t current_page = 0;

    // Records of the stages: macros recorded and their export settings, the expression
    // stage (made on first use, expr_context.h), the image as finished at the end
    // (image_layout.h), the upload file as written, fonts and pictures stored.
    MacroState macros;
    std::unique_ptr<ExprStage> expr;
    FinishedImage finished;
    UploadFile upload;
    ResourceStats resources;

    // The character at the cursor (as an unsigned byte), 0 at the end of the line.
    unsigned char at() const { return cursor < line.size() ? (unsigned char)line[cursor] : 0; }
    unsigned char at(size_t pos) const { return pos < line.size() ? (unsigned char)line[pos] : 0; }
    bool at_end() const { return cursor >= line.size(); }

    // The top include frame; only while level >= 0.
    IncludeFrame& frame() { return frames[level]; }
};

// The selected model as this run names it (hand-off, programming): model_name when a step
// set one, else the selected row's name; "" before the module line.
std::string context_model_name(const CompileContext& ctx);

// Closes every file the context still holds open (include frames, log).
void context_close_files(CompileContext& ctx);
