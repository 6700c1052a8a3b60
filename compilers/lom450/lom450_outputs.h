// The LOM450 compiler's outputs: the data-flash image (font table, picture table and macro
// table in a system area of 8514 bytes, 10050 for the LOM450K-E, then the data), the upload
// file (a text header, records from address 0) and the memory overview's lines (the front
// end's output_tail.h writes the files).
// Every address is the data's image offset: the data is appended behind the system area of
// the module line in force, so nothing is moved at the end.
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/image_layout.h"
#include "frontend/upload_file.h"
#include "lom450/lom450_rows.h"

constexpr size_t LOM450_FLASH_SIZE = 0x100000;

// Font slots: 0 the pattern font, 1 the touch-key font, 6..15 fonts 7..16.
constexpr int LOM450_PATTERN_SLOT = 0;
constexpr int LOM450_TOUCH_KEY_SLOT = 1;
constexpr int LOM450_FIRST_FONT = 7;
constexpr int LOM450_LAST_FONT = 16;

// FlashImage::resource_table: borders 21..40 (one address each), an unused entry, then the
// buttons 1..127 (the second picture's address, then the first's); laid over macro table
// entries 1142..1279.
constexpr int LOM450_FIRST_BORDER = 21;
constexpr int LOM450_LAST_BORDER = 40;
constexpr int LOM450_LAST_BUTTON = 127;
constexpr size_t LOM450_RESOURCE_SLOTS = 20 + 2 + 2 * LOM450_LAST_BUTTON;
size_t lom450_border_slot(int border);
size_t lom450_button_slot(int button);  // the second picture's; the first's follows

// ResourceStats kinds.
enum Lom450ResourceKind : int32_t { LOM450_KIND_BORDER, LOM450_KIND_BUTTON };

// The system area in force with module row `row` (the image length a module line sets).
int32_t lom450_system_area(int row);

ImageLayout lom450_image_layout(int row);
const UploadFormat& lom450_upload_format();

// The upload file of a finished image: header and records.
UploadFile lom450_upload_file(CompileContext& ctx, const FinishedImage& done);

// The memory overview's lines between its title and its rule.
std::vector<std::string> lom450_overview_lines(CompileContext& ctx);

// A module line: selects the row and reads the title. A line that would change the system
// area after data was stored behind it is refused (the stored addresses would point into
// the tables).
void lom450_kw_module_line(CompileContext& ctx, const KeywordEntry& entry);
