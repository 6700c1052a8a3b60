// The Zolt450 compiler's image layout, upload file and memory overview.
#include "zolt450/zolt450_outputs.h"

#include <array>

#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "zolt450/zolt450_commands.h"
#include "zolt-family/zolt450_upload.h"

namespace {

// Describes the layout of a finished Zolt450 image and derives the upload file and the memory
// overview from it. The layout is constant data; the two functions read the finished length, check
// value and counters from the context or the FinishedImage, so they belong after the image is
// finished. The last directory block starts at 496 and runs to the end of the system area at 576.
constexpr size_t Z450_SYSTEM_AREA = 576;
// The data area's size: the system area, the lists and the data together never exceed it.
constexpr int64_t Z450_IMAGE_LIMIT = 0x814000;

// The three macro directories share one table and differ by base: 16, 4112 and 8208. These must
// agree with the bases in zolt450_macro_kinds(), or macros would be listed under another kind.
constexpr std::array<PagedDirectory, 4> Z450_DIRECTORIES = {{
    {.table = ImageSource::PICTURES, .base = 0, .records_at = 256},
    {.table = ImageSource::MACROS, .base = Z450_SYSTEM_SLOTS, .records_at = 336},
    {.table = ImageSource::MACROS,
     .base = Z450_SYSTEM_SLOTS + Z450_KIND_ENTRIES,
     .records_at = 416},
    {.table = ImageSource::MACROS,
     .base = Z450_SYSTEM_SLOTS + 2 * Z450_KIND_ENTRIES,
     .records_at = 496},
}};

constexpr ImageLayout Z450_LAYOUT{
    .value_bytes = 3,
    .fonts = {.at = 0, .count = 32},
    .length_in_slot0 = true,
    .crc_from = 0,
    .crc_stored = true,
    .directories = Z450_DIRECTORIES,
    .system_size = Z450_SYSTEM_AREA,
    .system_macros = {.at = 160, .count = Z450_SYSTEM_SLOTS},
    .total_limit = Z450_IMAGE_LIMIT,
};

// The placeholders take model name, title, length and check value, then two runs of six numbers,
// in the order zolt450_upload_file passes them.
constexpr const char* HEADER = "#MS0;#DL#TE#TC0;#TW1,1,40,30,0;\fprogram %s\r\n\033ZT%s#TP%d,$%04X;"
                               "#BR1,%d,%d,%d,%d,%d,%d,1,4;#BR2,%d,%d,%d,%d,%d,%d,1,4;";

}  // namespace

const ImageLayout& zolt450_image_layout()
{
    return Z450_LAYOUT;
}

UploadFile zolt450_upload_file(CompileContext& ctx, const FinishedImage& done)
{
    UploadFile file;
    file.block_size = upload_block_size(done.length, zolt450_upload_format());
    // The division drops a partial last block: 578 bytes in blocks of 256 give 2.
    const int32_t blocks = done.length / file.block_size;
    const int right = ctx.modules[size_t(ctx.module_row)].width - 1;
    ctx.model_name = context_model_name(ctx);
    file.header =
        text_format(HEADER, ctx.model_name.c_str(), ctx.title.c_str(), done.length,
                    unsigned(done.check), 0, 20, right, 40, 0, blocks, 0, 20, right, 40, 0, blocks);
    file.next_number = zolt450_upload_format().first_number;
    upload_add_records(file, zolt450_upload_format(), 0, 0, uint32_t(done.length));
    return file;
}

std::vector<std::string> zolt450_overview_lines(CompileContext& ctx)
{
    const ResourceStats& res = ctx.resources;
    // The finished system_size already includes the macro lists, 582 bytes for a source with one
    // macro; the 2 stands for the stored CRC.
    const int32_t system = ctx.finished.system_size + macro_group_bytes(ctx, Z450_GROUP_SYSTEM) + 2;
    std::vector<std::string> out = {text_format("     System:     %7d bytes\r\n", system)};
    out.push_back(text_format(" %3d Fonts:      %7d bytes\r\n", res.fonts, res.font_bytes));
    out.push_back(text_format(" %3d Pictures:   %7d bytes\r\n", res.pictures, res.picture_bytes));
    auto line = [&](const char* format, int32_t group) {
        out.push_back(
            text_format(format, macro_group_count(ctx, group), macro_group_bytes(ctx, group)));
    };
    line(" %3d Macros:     %7d bytes\r\n", Z450_GROUP_MACRO);
    line(" %3d Touchmacros:%7d bytes\r\n", Z450_GROUP_TOUCH);
    line(" %3d Menumacros: %7d bytes\r\n", Z450_GROUP_MENU);
    return out;
}
