// The module table: every display module the suite knows, one ModuleInfo row per model.
//
// Code refers to rows by their index. Each program carries its own subset of rows (mostly
// the first N rows of the full table; the LOM and LOM450 compilers have rows of their own
// at the end), so a program asks for its table once with module_table() and keeps the
// returned copy: some programs change their copy at run time (the hardcopy viewer stores a
// module's reported size into the matched row, the Zolt compiler shortens one name).
//
// Typical use:
//   std::vector<ModuleInfo> table = module_table(ModuleTableBuild::ZOLT);   // rows 0..18
//   int row = module_find_by_name(table, line);          // module line "Zolt436-D ..." -> 12
//   ModuleDisplay seen{128, 240, 'H', 2, 'B'};
//   int hit = module_find_display(table, seen, ModuleMatch::TURNED);        // -> 12
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Longest model name a row holds (the rows of most programs keep 15 characters, the
// hardcopy viewer's 16 with the terminating NUL); name is always NUL-terminated.
constexpr int MODULE_NAME_MAX = 15;

// Colour count of the newest-series row: "any".
constexpr int32_t MODULE_COLOURS_ANY = 999;

// One row of the module table.
struct ModuleInfo {
    int32_t width;        // display width in dots
    int32_t height;       // display height in dots
    int32_t orientation;  // 'V' vertical byte columns of 8 dots, 'H' horizontal runs of 8 dots,
                          // 'h' horizontal with the bits in the other order (one model)
    int32_t colours;      // 2, 4, 16 or 65536; MODULE_COLOURS_ANY for the newest series
    int32_t family;       // 'A', 'B' (the Zolt touch series), 'C' (the Wexo series)
    char name[MODULE_NAME_MAX + 1];  // model name, NUL-padded
    int32_t text_limit;              // longest text one string command of the model may carry
};

// The model name of a row as a view (up to the first NUL).
std::string_view module_name(const ModuleInfo& row);

// Sets a row's name, cut to MODULE_NAME_MAX characters (e.g. the Zolt compiler's upload
// header cuts "Zolt418-C" to 7 characters for the rest of the run).
void module_set_name(ModuleInfo& row, std::string_view name);

// Which program's table to build.
enum class ModuleTableBuild {
    HARDCOPY,  // the hardcopy viewer: rows 0..21 (the full table, with the newest series)
    WEXO,      // the Wexo compiler: rows 0..20
    ZOLT,      // the Zolt compiler and the console terminal: rows 0..18
    ZOLTTFT,   // the ZoltTFT compiler and the Zolt450 compiler: rows 0..17
    LOM,       // the LOM compiler: rows 0..13, then four TFT rows of its own (18 rows)
    LOM450,    // the LOM450 compiler: rows 0..10, Zolt436-D, Zolt450-E, three TFT rows (16)
};

// The full table (the hardcopy viewer's 22 rows), by index.
std::span<const ModuleInfo> module_table_full();

// A fresh copy of the rows one program carries, in that program's index order.
std::vector<ModuleInfo> module_table(ModuleTableBuild build);

// Indexes of rows in the full table, for readable code and tests.
enum ModuleRow : int {
    MODULE_LOM412_B = 0,
    MODULE_LOM414_B,
    MODULE_RY418_CQ,
    MODULE_LOM416_C,
    MODULE_LOM422_C,
    MODULE_LOM422_D,
    MODULE_LOM436_C,
    MODULE_LOM436_D,
    MODULE_LOM450_E,
    MODULE_LOM450K_E,
    MODULE_ZOLT418_C,
    MODULE_ZOLT422_D,
    MODULE_ZOLT436_D,
    MODULE_ZOLT450_E,
    MODULE_ZOLTTFT61_R,
    MODULE_ZOLTTFT66_R,
    MODULE_ZOLTTFT68_R,
    MODULE_ZOLTTFT72_R,
    MODULE_GRYFON34_R,
    MODULE_WEXO406_C,
    MODULE_WEXO418_C,
    MODULE_MARVEX,
    MODULE_ROW_COUNT
};

// Where a row of the full table stands in one program's table: its index there, or -1 when
// the program does not carry it (the LOM compilers carry TFT rows of their own in place of
// the full table's). Code that means a model by its row looks it up in its own program's
// table this way, never by the full table's index.
constexpr int module_build_row(ModuleTableBuild build, ModuleRow row)
{
    if (row < 0 || row >= MODULE_ROW_COUNT)
        return -1;
    switch (build) {
    case ModuleTableBuild::HARDCOPY: return row;
    case ModuleTableBuild::WEXO: return row <= MODULE_WEXO418_C ? row : -1;
    case ModuleTableBuild::ZOLT: return row <= MODULE_GRYFON34_R ? row : -1;
    case ModuleTableBuild::ZOLTTFT: return row <= MODULE_ZOLTTFT72_R ? row : -1;
    case ModuleTableBuild::LOM:
        return row <= MODULE_ZOLT450_E     ? row
               : row == MODULE_ZOLTTFT66_R ? 14
               : row == MODULE_ZOLTTFT72_R ? 17
                                           : -1;
    case ModuleTableBuild::LOM450:
        return row <= MODULE_ZOLT418_C     ? row
               : row == MODULE_ZOLT436_D   ? 11
               : row == MODULE_ZOLT450_E   ? 12
               : row == MODULE_ZOLTTFT66_R ? 13
                                           : -1;
    }
    return -1;
}

// A display as a module reports it in its identification answer.
struct ModuleDisplay {
    int32_t width;
    int32_t height;
    int32_t orientation;
    int32_t colours;
    int32_t family;
};

enum class ModuleMatch {
    EXACT,   // width and height as reported
    TURNED,  // also width and height swapped (a module mounted turned by 90 degrees)
};

// True when the row fits the reported display: width and height equal (or, with TURNED,
// swapped) and orientation letter, colours and family equal.
bool module_row_matches(const ModuleInfo& row, const ModuleDisplay& shown, ModuleMatch match);

// Index of the LAST row that matches the reported display, -1 when none does (rows 2 and 3
// are the same display; the last match is the one every caller takes).
int module_find_display(std::span<const ModuleInfo> table, const ModuleDisplay& shown,
                        ModuleMatch match);

// Module line: the index of the LAST row whose name agrees, without regard to case, with the
// start of text. compare_len 0 compares over the whole name (the Zolt compilers: "Zolt436-D"
// matches "zolt436-d <title>"); compare_len n compares the first n characters only, stopping
// early where both end (the LOM compilers use 8: "RY418-CQN" selects RY418-CQ). -1: no row.
int module_find_by_name(std::span<const ModuleInfo> table, std::string_view text,
                        int compare_len = 0);

// 2 to the power n by repeated doubling; 1 for n <= 0 (turns a colour-depth code into a
// colour count: 1 -> 2, 16 -> 65536).
int power_of_two(int n);
