// The Wexo compiler's image, upload file and overview lines.
#include "wexo/wexo_outputs.h"

#include <array>

#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "wexo/wexo_commands.h"
#include "wexo/wexo_touch.h"

namespace {

// The tables lie at fixed bytes: fonts 0..31, pictures 32..543, macros 544..5775 with 4 bytes an
// entry, and the title 6112..6143. Font numbers start at 1, so slot 0 is free to hold the length.
// Offsets count 4-byte units from the end of the system area, which lets 16 bits reach beyond 64
// KB but requires each stored item to start on a multiple of 4.
constexpr ImageLayout WEXO_LAYOUT{.value_bytes = 2,
                                  .fonts = {.at = 0, .count = 16},
                                  .pictures = {.at = 32, .count = 256},
                                  .macros = {.at = 544, .count = WEXO_MACRO_ENTRIES},
                                  .length_in_slot0 = true,
                                  .title_at = 6112,
                                  .title_size = 32,
                                  .crc_from = 0,
                                  .crc_stored = true,
                                  .value_base = WEXO_SYSTEM_SIZE,
                                  .value_unit = 4};

constexpr std::array<uint8_t, 4> RECORD_LEAD = {0x1B, 'B', 'A', 0x01};
constexpr std::array<uint8_t, 11> CLOSING = {0x1B, 'X', 0x02, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
// Used for the records as well as for the block count in the head, so the two stay in step.
constexpr int32_t RECORD_BYTES = 1024;

// With these settings a record starts with 13 bytes: 4 of lead, the number, 0x1B, '&' and the area
// letter, 2 of address, 2 of length and 'W'.
UploadFormat make_format()
{
    UploadFormat f;
    f.block_unit = RECORD_BYTES;
    f.record_boundary = 256;
    f.record_lead = RECORD_LEAD;
    f.first_number = 0;
    f.area = 'E';
    f.address_bytes = 2;
    f.closing = CLOSING;
    return f;
}

constexpr const char* CLEAR = "#MS0;#DO0;#DL#TE#TC0;";
// Takes the model name, title, length and check value, then the same four coordinates and block
// count once for each of the two #BR commands. The arguments in wexo_upload_file have to keep this
// order and these types.
constexpr const char* HEAD = "\x12\x0Cprogram\r\n%s\r\n\r\n\033ZT%s#TP%d,$%04X;"
                             "#BR1,%d,%d,%d,%d,0,%d,1,4;#BR2,%d,%d,%d,%d,0,%d,1,4;";

}  // namespace

const ImageLayout& wexo_image_layout()
{
    return WEXO_LAYOUT;
}

// Built on the first call and kept, so the returned reference stays valid.
const UploadFormat& wexo_upload_format()
{
    static const UploadFormat format = make_format();
    return format;
}

// The firmware block goes between the clearing commands and the head; without firmware the lead is
// just the clearing commands.
std::string wexo_upload_lead(const CompileContext& ctx)
{
    std::string lead = CLEAR;
    const std::vector<uint8_t>& firmware = ctx.options.touch_firmware;
    if (!firmware.empty()) {
        const std::vector<uint8_t> block = touch_block(firmware);
        lead.append(block.begin(), block.end());
    }
    return lead;
}

UploadFile wexo_upload_file(const CompileContext& ctx, const FinishedImage& done)
{
    const UploadFormat& format = wexo_upload_format();
    UploadFile file;
    file.block_size = RECORD_BYTES;
    // Without a selected module there is no width or name to print, so the header stays empty and
    // the module list is not indexed with -1.
    if (ctx.module_row >= 0 && size_t(ctx.module_row) < ctx.modules.size()) {
        const int right = ctx.modules[size_t(ctx.module_row)].width - 1;
        // Rounded down: 6146 bytes give 6 and 8190 give 7.
        const int blocks = done.length / RECORD_BYTES;
        file.header = wexo_upload_lead(ctx) + text_format(HEAD, context_model_name(ctx).c_str(),
                                                          ctx.title.c_str(), done.length,
                                                          unsigned(done.check), 0, 48, right, 63,
                                                          blocks, 0, 48, right, 63, blocks);
    }
    // Set once for both sections, as the record numbers run on: the system area takes 0 to 5 and
    // the data starts with 6.
    file.next_number = format.first_number;
    upload_add_section(file, format,
                       {.area = 'O', .offset = 0, .length = uint32_t(WEXO_SYSTEM_SIZE)});
    // The address has only 2 bytes, so it counts 4-byte units here: the second record, 1024 bytes
    // on, has address 256. The length includes the CRC, so this section holds at least 2 bytes
    // even for a source without data.
    upload_add_section(file, format,
                       {.area = 'E',
                        .offset = uint32_t(WEXO_SYSTEM_SIZE),
                        .length = uint32_t(done.length - WEXO_SYSTEM_SIZE),
                        .address_unit = 4});
    return file;
}

void wexo_end_checks(CompileContext& ctx)
{
    // Nothing can be laid out for no model; after errors a macro header already said so.
    if (ctx.module_row < 0 && ctx.error_count == 0)
        report_error(ctx, ctx.profile.no_module_msg);
}

std::vector<std::string> wexo_overview_lines(CompileContext& ctx)
{
    const ResourceStats& res = ctx.resources;
    // Each format needs the count first and the bytes second.
    auto line = [&](const char* format, int32_t group) {
        return text_format(format, macro_group_count(ctx, group), macro_group_bytes(ctx, group));
    };
    // The 2 bytes are the CRC. The four single macros have no line of their own and are counted
    // here, so a source without them shows 6146.
    return {
        text_format("     System:       %5d bytes\r\n",
                    WEXO_SYSTEM_SIZE + 2 + macro_group_bytes(ctx, WEXO_GROUP_SYSTEM)),
        text_format(" %3d Fonts:        %5d bytes\r\n", res.fonts, res.font_bytes),
        text_format(" %3d Pictures:     %5d bytes\r\n", res.pictures, res.picture_bytes),
        line(" %3d Macros:       %5d bytes\r\n", WEXO_GROUP_MACRO),
        line(" %3d Touchmacros:  %5d bytes\r\n", WEXO_GROUP_TOUCH),
        line(" %3d Menumacros:   %5d bytes\r\n", WEXO_GROUP_MENU),
        line(" %3d Portmacros:   %5d bytes\r\n", WEXO_GROUP_PORT),
        line(" %3d Bitmacros:    %5d bytes\r\n", WEXO_GROUP_BIT),
        line(" %3d Analogmacros: %5d bytes\r\n", WEXO_GROUP_ANALOG),
    };
}

std::vector<std::string> wexo_overview_notes(CompileContext& ctx)
{
    const CompileOptions& opt = ctx.options;
    // Decided by the firmware bytes and not by the label, because kw_pcap sets the label before it
    // knows whether the file can be read as firmware.
    return {opt.touch_firmware.empty()
                ? std::string("Capcitive Touchpanel: no change\r\n")
                : text_format("Capcitive Touchpanel: %s\r\n", opt.touch_firmware_label.c_str())};
}
