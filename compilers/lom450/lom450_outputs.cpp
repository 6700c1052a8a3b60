// The LOM450 compiler's image, upload file and overview lines.
#include "lom450/lom450_outputs.h"

#include <array>

#include "frontend/compiler_profile.h"
#include "frontend/macro_directory.h"
#include "frontend/module_line.h"
#include "frontend/report.h"
#include "lom450/lom450_commands.h"
#include "zolt-family/zolt450_upload.h"

namespace {

// Fixes where the tables lie in the data-flash image and turns a finished image into an upload
// file and the overview lines. The layout, the system area and the upload header depend on the
// module row, looked up through lom450_row. Data is stored directly behind the system area, so the
// module line handler refuses a change of that area once data exists. Static assertions tie the
// table offsets, the rows' system areas and the resource slots together.
constexpr size_t FONT_TABLE_AT = 0;
// 16 font addresses of three bytes fill offsets 0 to 47.
constexpr size_t PICTURE_TABLE_AT = 48;
// 256 picture addresses of three bytes from 48 on: 48 + 768 = 816.
constexpr size_t MACRO_TABLE_AT = 816;
// Twice the size of an address, so one macro entry spans two resource slots: entry 1142 covers
// slots 0 and 1.
constexpr size_t ENTRY_BYTES = 6;
// Macro table entry 1142: the borders' addresses, then entry 1152 unused, then the buttons.
constexpr size_t RESOURCES_AT = MACRO_TABLE_AT + 1142 * ENTRY_BYTES;
// Slots 0 to 19 are the borders; 20 and 21 are the unused entry 1152.
constexpr size_t FIRST_BUTTON_SLOT = 22;

// Only the number of macro entries differs between rows. The resources lie inside the macro
// table's range on purpose, in entries that no macro kind uses.
constexpr ImageLayout layout_of(size_t macro_entries)
{
    return ImageLayout{
        .value_bytes = 3,
        .fonts = {.at = FONT_TABLE_AT, .count = 16},
        .pictures = {.at = PICTURE_TABLE_AT, .count = 256},
        .macros = {.at = MACRO_TABLE_AT, .count = macro_entries},
        .resources = {.at = RESOURCES_AT, .count = LOM450_RESOURCE_SLOTS},
        .length_in_slot0 = false,
        .title_at = -1,
        .title_size = 0,
        .crc_from = 0,
        .crc_stored = false,
    };
}
// A row's system area ends with its macro table.
constexpr bool table_ends_system_area(const Lom450Row& row)
{
    // For the LOM450-E 816 + 1283 * 6 = 8514, for the LOM450K-E 816 + 1539 * 6 = 10050.
    return MACRO_TABLE_AT + row.macro_entries * ENTRY_BYTES == size_t(row.system_area);
}
// Checks a default Lom450Row as well as the listed ones, so the struct's default values must also
// fit together.
constexpr bool tables_fill_system_area()
{
    for (const Lom450Row& row : LOM450_ROWS)
        if (!table_ends_system_area(row))
            return false;
    return table_ends_system_area(Lom450Row{});
}
static_assert(tables_fill_system_area(), "the macro table ends the system area");
// The slots must end where the system macros begin: 7668 + 276 * 3 = 8496 = 816 + 1280 * 6. One
// slot more would run into the power-on macro's entry.
static_assert(RESOURCES_AT + LOM450_RESOURCE_SLOTS * 3 ==
              MACRO_TABLE_AT + LOM450_SYSTEM_ENTRY * ENTRY_BYTES);

// The Zolt450's records and closing; at most 160 blocks, numbered from 0.
UploadFormat make_format()
{
    UploadFormat f = zolt450_upload_format();
    f.max_blocks = 160;
    f.first_number = 0;
    return f;
}

int32_t kind_value(const std::vector<int32_t>& values, int32_t kind)
{
    // The vector may be shorter than the kind's index, which then reads as 0.
    return size_t(kind) < values.size() ? values[size_t(kind)] : 0;
}

}  // namespace

size_t lom450_border_slot(int border)
{
    // Border 21 is slot 0 and border 40 slot 19. The number is not checked here, and a lower one
    // would wrap to a huge index.
    return size_t(border - LOM450_FIRST_BORDER);
}

size_t lom450_button_slot(int button)
{
    // Two slots per button: button 1 has 22 and 23, button 127 has 274 and 275, the last of the
    // 276.
    return FIRST_BUTTON_SLOT + 2 * size_t(button - 1);
}

int32_t lom450_system_area(int row)
{
    return lom450_row(row).system_area;
}

ImageLayout lom450_image_layout(int row)
{
    return layout_of(lom450_row(row).macro_entries);
}

const UploadFormat& lom450_upload_format()
{
    static const UploadFormat format = make_format();
    return format;
}

UploadFile lom450_upload_file(CompileContext& ctx, const FinishedImage& done)
{
    UploadFile file;
    file.block_size = upload_block_size(done.length, lom450_upload_format());
    // The division drops the remainder and one is added, so a length of exactly three blocks gives
    // 4.
    const int32_t bars = done.length / file.block_size + 1;
    const int right = ctx.modules[size_t(ctx.module_row)].width - 1;
    const std::string model = context_model_name(ctx);
    // The format string comes from the module row, so each row's header has to accept these
    // arguments in this order and with these types.
    file.header = text_format(lom450_row(ctx.module_row).upload_header, model.c_str(),
                              ctx.title.c_str(), done.length, unsigned(done.crc), 0, 35, right, 55,
                              0, bars, 0, 35, right, 55, 0, bars);
    file.next_number = lom450_upload_format().first_number;
    const ImageLayout layout = lom450_image_layout(ctx.module_row);
    const int32_t system = lom450_system_area(ctx.module_row);
    // The resource table needs no section of its own, since the macro section contains it. The
    // last section is the data behind the tables; it has length 0 when nothing was stored.
    const std::array<std::pair<size_t, size_t>, 4> sections = {{
        {layout.fonts.at, layout.fonts.count * 3},
        {layout.pictures.at, layout.pictures.count * 3},
        {layout.macros.at, layout.macros.count * ENTRY_BYTES},
        {size_t(system), size_t(done.length - system)},
    }};
    // The offset is passed twice because an image offset is also the address in the flash.
    for (const auto& [at, length] : sections)
        upload_add_records(file, lom450_upload_format(), uint32_t(at), uint32_t(at),
                           uint32_t(length));
    return file;
}

std::vector<std::string> lom450_overview_lines(CompileContext& ctx)
{
    const ResourceStats& res = ctx.resources;
    const int32_t system = lom450_system_area(ctx.module_row);
    // The system macros' bytes are added to the system area, so they get no line of their own.
    std::vector<std::string> out = {
        text_format("     System:        %5ld bytes\r\n",
                    long(system + macro_group_bytes(ctx, LOM450_GROUP_SYSTEM)))};
    // The formats use %ld, so the 32-bit byte count has to be widened to long.
    auto resource = [&](const char* format, int32_t count, int32_t bytes) {
        out.push_back(text_format(format, count, long(bytes)));
    };
    resource(" %3d Fonts:         %5ld bytes\r\n", res.fonts, res.font_bytes);
    resource(" %3d Pictures:      %5ld bytes\r\n", res.pictures, res.picture_bytes);
    resource(" %3d Borders:       %5ld bytes\r\n", kind_value(res.kind_count, LOM450_KIND_BORDER),
             kind_value(res.kind_bytes, LOM450_KIND_BORDER));
    resource(" %3d Buttons:       %5ld bytes\r\n", kind_value(res.kind_count, LOM450_KIND_BUTTON),
             kind_value(res.kind_bytes, LOM450_KIND_BUTTON));
    auto line = [&](const char* format, int32_t group) {
        resource(format, macro_group_count(ctx, group), macro_group_bytes(ctx, group));
    };
    line(" %3d Macros:        %5ld bytes\r\n", LOM450_GROUP_MACRO);
    line(" %3d Touchmacros:   %5ld bytes\r\n", LOM450_GROUP_TOUCH);
    line(" %3d Menumacros:    %5ld bytes\r\n", LOM450_GROUP_MENU);
    line(" %3d Portmacros:    %5ld bytes\r\n", LOM450_GROUP_PORT);
    line(" %3d Bitmacros:     %5ld bytes\r\n", LOM450_GROUP_BIT);
    line(" %3d Matrixmacros:  %5ld bytes\r\n", LOM450_GROUP_MATRIX);
    // This one flag switches both the analog and the process line.
    if (lom450_row(ctx.module_row).overview_analog) {
        line(" %3d Analogmacros:  %5ld bytes\r\n", LOM450_GROUP_ANALOG);
        line(" %3d Processmacros: %5ld bytes\r\n", LOM450_GROUP_PROCESS);
    }
    return out;
}

void lom450_kw_module_line(CompileContext& ctx, const KeywordEntry& entry)
{
    const std::string_view text = std::string_view(ctx.line).substr(ctx.cursor);
    const int row = module_find_by_name(ctx.modules, text, ctx.profile.module_compare_len);
    const int32_t in_force = lom450_system_area(ctx.module_row);
    // With the LOM450-E in force the image starts at 8514 bytes; a LOM450K-E line is accepted
    // while the length is still 8514 and refused after the first stored byte. Rows with equal
    // system areas may be exchanged at any time. An unknown name gives a negative row and is left
    // to kw_module_line.
    if (row >= 0 && lom450_system_area(row) != in_force && ctx.image.length != in_force) {
        report_error(ctx, text_format("%s must be selected before the first macro, picture or "
                                      "font !",
                                      module_name(ctx.modules[size_t(row)]).data()));
        // Leaves before kw_module_line, so the row in force and the stored addresses stay as they
        // were.
        return;
    }
    kw_module_line(ctx, entry);
}
