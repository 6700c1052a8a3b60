// The module table: every display module the suite knows, one ModuleInfo row per model.
//
// Code refers to rows by their index. Each program carries its own subset of rows, described
// by a ModuleTableShape it owns: the first N rows of the full table, then rows of its own (a
// model whose data differs from the full table's row of the same name, say). A program asks
// for its table once with module_table() and keeps the returned copy: some programs change
// their copy at run time (store a module's reported size into the matched row, shorten a name).
//
// The full table's rows also say how each model gives its screen (ModuleHardcopy: the request
// and the layout of the reply), from which hc_plan.h makes a read-out's request and decoding.
//
// Typical use:
//   constexpr ModuleTableShape SHAPE{.first_rows = MODULE_GRYFON34_R + 1};   // rows 0..18
//   std::vector<ModuleInfo> table = module_table(SHAPE);
//   int row = module_find_by_name(table, line);          // module line "Zolt436-D ..." -> 12
//   ModuleDisplay seen{128, 240, 'H', 2, 'B'};
//   int hit = module_find_display(table, seen, ModuleMatch::TURNED);        // -> 12
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Longest model name a row holds (15 characters; 16 with the terminating NUL where a program
// stores the name with it); name is always NUL-terminated.
constexpr int MODULE_NAME_MAX = 15;

// Colour count of the newest-series row: "any".
constexpr int32_t MODULE_COLOURS_ANY = 999;

// The longest memory record any module's upload files hold (the largest images of the newest
// series, in at most 250 blocks): what a sender that does not know the module's family takes
// as the longest fill a cut of its send can need.
constexpr size_t MODULE_LONGEST_RECORD = 0x8400;

// ---- How a model gives its screen (its hardcopy): columns of its row

// The request.
enum class HardcopyAsk : uint8_t {
    NONE,        // the model gives none
    WHOLE,       // the command alone
    AREA,        // the command, then 0 0 w-1 h-1, a byte each
    AREA_WORDS,  // the command, then 0 0 w-1 h-1, 16 bits each, low byte first
    NEWEST,      // the newest series' text: "#XHS22\r\n" (65536 colours), else "#XHS21\r\n"
};

// The rows of the reply, after its header.
enum class HardcopyRows : uint8_t {
    BITS,         // 1 bit, 8 dots a byte (orientation 'h': the least significant bit leftmost)
    BANDS,        // 1 bit, bands of 8 dot rows: a byte a column, bit 0 on top
    BMP_ROWS,     // a BMP file's rows, bottom row first; its colour table from reply byte 54 on
    GREY_PLANES,  // 1-bit planes: two of 4 greys when reply byte 2 is 'G', else one
    PLANES,       // two 1-bit planes of 4 greys
    RGB565,       // 16-bit dots, in runs of dots when the header's last byte is nonzero
    RUNS,         // the newest series: 16-bit or 4-byte dots, bottom row first, in runs
};

// What every reply of the model starts with (bytes before it are earlier output).
enum class HardcopyStart : uint8_t {
    ANY,   // nothing certain
    SIZE,  // its width and height, a byte each
    BMP,   // 'B' 'M'
    MARK,  // a third byte 'L' (one plane) or 'G' (grey planes)
};

constexpr int HARDCOPY_COMMAND_MAX = 7;

struct ModuleHardcopy {
    HardcopyAsk ask = HardcopyAsk::NONE;
    char command[HARDCOPY_COMMAND_MAX + 1] = {};  // the request's first bytes, NUL-terminated
    uint16_t header = 0;                          // reply bytes before the rows
    HardcopyRows rows = HardcopyRows::BITS;
    HardcopyStart start = HardcopyStart::ANY;

    friend constexpr bool operator==(const ModuleHardcopy&, const ModuleHardcopy&) = default;
};

// The columns from their values (command cut to HARDCOPY_COMMAND_MAX).
constexpr ModuleHardcopy module_hardcopy(HardcopyAsk ask, const char* command, uint16_t header,
                                         HardcopyRows rows,
                                         HardcopyStart start = HardcopyStart::ANY)
{
    ModuleHardcopy h{ask, {}, header, rows, start};
    for (int i = 0; i < HARDCOPY_COMMAND_MAX && command[i] != '\0'; ++i)
        h.command[i] = command[i];
    return h;
}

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
    ModuleHardcopy hardcopy{};       // how it gives its screen

    friend constexpr bool operator==(const ModuleInfo&, const ModuleInfo&) = default;
};

// A row from its fields (name cut to MODULE_NAME_MAX), for tables of rows.
constexpr ModuleInfo module_row(int32_t width, int32_t height, char orientation, int32_t colours,
                                char family, const char* name, int32_t text_limit,
                                const ModuleHardcopy& hardcopy = {})
{
    ModuleInfo r{width, height, orientation, colours, family, {}, text_limit, hardcopy};
    for (int i = 0; i < MODULE_NAME_MAX && name[i] != '\0'; ++i)
        r.name[i] = name[i];
    return r;
}

// The model name of a row as a view (up to the first NUL).
std::string_view module_name(const ModuleInfo& row);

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

namespace module_rows_detail {
using enum HardcopyAsk;
using enum HardcopyRows;
using enum HardcopyStart;
// The requests' commands: ESC 'H', ESC 'U' 'H', ESC 'U' 'R' ESC 'U' 'H'.
inline constexpr char LOM_H[] = "\x1bH";
inline constexpr char ZOLT_H[] = "\x1bUH";
inline constexpr char TFT_H[] = "\x1bUR\x1bUH";
inline constexpr ModuleHardcopy LOM_BANDS = module_hardcopy(AREA, LOM_H, 2, BANDS, SIZE);
inline constexpr ModuleHardcopy LOM_ROWS = module_hardcopy(AREA, LOM_H, 2, BITS, SIZE);
inline constexpr ModuleHardcopy ZOLT_ROWS = module_hardcopy(AREA, ZOLT_H, 7, BITS, MARK);
inline constexpr ModuleHardcopy TFT_ROWS = module_hardcopy(AREA_WORDS, TFT_H, 30, RGB565);
}  // namespace module_rows_detail

// Every module the suite knows, by ModuleRow index.
inline constexpr std::array<ModuleInfo, MODULE_ROW_COUNT> MODULE_ROWS = [] {
    using namespace module_rows_detail;
    return std::array<ModuleInfo, MODULE_ROW_COUNT>{{
        module_row(120, 32, 'V', 2, 'A', "LOM412-B", 95, LOM_BANDS),
        module_row(122, 32, 'V', 2, 'A', "LOM414-B", 87, LOM_BANDS),
        module_row(128, 64, 'V', 2, 'A', "RY418-CQ", 31, LOM_BANDS),
        module_row(128, 64, 'V', 2, 'A', "LOM416-C", 31, LOM_BANDS),
        module_row(160, 80, 'h', 2, 'A', "LOM422-C", 129, LOM_ROWS),
        module_row(160, 128, 'H', 2, 'A', "LOM422-D", 189, LOM_ROWS),
        module_row(240, 64, 'H', 2, 'A', "LOM436-C", 187, LOM_ROWS),
        module_row(240, 128, 'H', 2, 'A', "LOM436-D", 191, LOM_ROWS),
        module_row(320, 240, 'H', 2, 'A', "LOM450-E", 255,
                   module_hardcopy(WHOLE, LOM_H, 62, BMP_ROWS, BMP)),
        module_row(320, 240, 'H', 16, 'A', "LOM450K-E", 255,
                   module_hardcopy(WHOLE, ZOLT_H, 1078, BMP_ROWS, BMP)),
        module_row(128, 64, 'H', 2, 'B', "Zolt418-C", 255, ZOLT_ROWS),
        module_row(160, 104, 'H', 2, 'B', "Zolt422-D", 255,
                   module_hardcopy(AREA, ZOLT_H, 7, GREY_PLANES, MARK)),
        module_row(240, 128, 'H', 2, 'B', "Zolt436-D", 255, ZOLT_ROWS),
        module_row(320, 240, 'H', 2, 'B', "Zolt450-E", 255,
                   module_hardcopy(AREA_WORDS, ZOLT_H, 16, BITS)),
        module_row(320, 240, 'H', 65536, 'A', "ZoltTFT61-R", 255, TFT_ROWS),
        module_row(480, 272, 'H', 65536, 'A', "ZoltTFT66-R", 255, TFT_ROWS),
        module_row(640, 480, 'H', 65536, 'A', "ZoltTFT68-R", 255, TFT_ROWS),
        module_row(800, 480, 'H', 65536, 'A', "ZoltTFT72-R", 255, TFT_ROWS),
        module_row(172, 72, 'H', 4, 'A', "Gryfon34-R", 255,
                   module_hardcopy(AREA, ZOLT_H, 13, PLANES)),
        module_row(102, 64, 'H', 2, 'C', "Wexo406-C", 255, ZOLT_ROWS),
        module_row(128, 64, 'H', 2, 'C', "Wexo418-C", 255, ZOLT_ROWS),
        module_row(999, 999, 'H', MODULE_COLOURS_ANY, 'A', "Marvex", 255,
                   module_hardcopy(NEWEST, "", 32, RUNS)),
    }};
}();

// The rows one program carries, in its index order: the full table's rows 0..first_rows-1,
// then own_rows. The default shape is the full table.
struct ModuleTableShape {
    int first_rows = MODULE_ROW_COUNT;
    std::span<const ModuleInfo> own_rows = {};
};

// The full table, by index.
std::span<const ModuleInfo> module_table_full();

// A fresh copy of the rows of a shape (first_rows is kept within 0..MODULE_ROW_COUNT).
std::vector<ModuleInfo> module_table(const ModuleTableShape& shape = {});

// True when two rows describe the same model: every field but the hardcopy columns (which a
// program that reads no screen leaves out of its own rows).
constexpr bool module_same_model(const ModuleInfo& a, const ModuleInfo& b)
{
    for (int i = 0; i <= MODULE_NAME_MAX; ++i)
        if (a.name[i] != b.name[i])
            return false;
    return a.width == b.width && a.height == b.height && a.orientation == b.orientation &&
           a.colours == b.colours && a.family == b.family && a.text_limit == b.text_limit;
}

// Where a row of the full table stands in a program's table: its index there, or -1 when the
// program does not carry it. A row of the program's own stands for a full-table row only when
// it describes the same model. Code that means a model by its row looks it up in its own
// program's table this way, never by the full table's index.
constexpr int module_shape_row(const ModuleTableShape& shape, ModuleRow row)
{
    if (row < 0 || row >= MODULE_ROW_COUNT)
        return -1;
    if (row < shape.first_rows)
        return row;
    for (size_t i = 0; i < shape.own_rows.size(); ++i)
        if (module_same_model(shape.own_rows[i], MODULE_ROWS[size_t(row)]))
            return std::clamp(shape.first_rows, 0, int(MODULE_ROW_COUNT)) + int(i);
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
// start of text. compare_len 0 compares over the whole name ("Zolt436-D" matches
// "zolt436-d <title>"); compare_len n compares the first n characters only, stopping early
// where both end (with 8: "RY418-CQN" selects RY418-CQ). -1: no row.
int module_find_by_name(std::span<const ModuleInfo> table, std::string_view text,
                        int compare_len = 0);

// 2 to the power n by repeated doubling; 1 for n <= 0 (turns a colour-depth code into a
// colour count: 1 -> 2, 16 -> 65536).
int power_of_two(int n);
