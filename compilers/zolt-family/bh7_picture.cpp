// Reading BH7 and BMP picture files into BH7 records.
#include "zolt-family/bh7_picture.h"

#include <algorithm>
#include <cstdio>

#include "frontend/report.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/bh7_command.h"
#include "imaging/formats/bh7_format.h"
#include "imaging/picture/byteio.h"
#include "frontend/picture_file.h"

namespace {

constexpr const char* LENGTH_MSG = "Picturefilelength is false!";
constexpr const char* ROOM_MSG = "Picturefile to big, not enough DATA-FLASH memory !";

// Colours of a depth; depths beyond 30 bits count as more than any module shows.
int64_t colours_of(int bpp)
{
    return bpp >= 0 && bpp <= 30 ? int64_t(1) << bpp : int64_t(1) << 31;
}

bool report_too_many_colours(CompileContext& ctx, int64_t colours)
{
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    report_error(ctx, text_format("This is a Picture with %lld colors ! (max. %dcolors are "
                                  "allowed) !",
                                  static_cast<long long>(colours), int(row.colours)));
    return false;
}

bool supported_colours(CompileContext& ctx, int64_t colours)
{
    if (colours == 2 || colours == 16 || colours == 256)
        return true;
    report_error(ctx, text_format("Picture with %lld colors are not supported!",
                                  static_cast<long long>(colours)));
    return false;
}

// The row's colour count, sides and the supported colour counts. A BH7 file is checked
// against the row's colours first; a BMP file's palette was checked against them already, so
// its depth must be a supported one before it is compared with the row. False after a
// reported error.
bool fits_row(CompileContext& ctx, int64_t colours, int64_t width, int64_t height,
              bool supported_first = false)
{
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    if (supported_first && !supported_colours(ctx, colours))
        return false;
    if (colours > row.colours)
        return report_too_many_colours(ctx, colours);
    if (!supported_first && !supported_colours(ctx, colours))
        return false;
    if (width < 1 || height < 1 || width > row.width || height > row.height) {
        report_error(ctx, text_format("The Picture is to big (max. %dx%d dots) !", int(row.width),
                                      int(row.height)));
        return false;
    }
    return true;
}

// A BH7 file is taken as it stands. Its size is checked with the format's row size
// ((width * bits + 7) / 8), so 4- and 8-bit pictures of any width are taken; only 4- and
// 8-bit files have a palette, so byte 15 of a 1-bit file may mark a double picture.
bool import_bh7(CompileContext& ctx, const std::vector<uint8_t>& file, size_t room, Bh7Picture& out)
{
    if (file.size() > room) {
        report_error(ctx, ROOM_MSG);
        return false;
    }
    const int width = get_le16(&file[10]);
    const int height_field = get_le16(&file[12]);
    const int bpp = file[14];
    const int64_t colours = colours_of(bpp);
    // Only 4- and 8-bit records carry a palette (a count of 0 stands for 256).
    int64_t palette = bpp == 4 || bpp == 8 ? file[15] : 0;
    if (palette == 0 && (bpp == 4 || bpp == 8))
        palette = 256;
    const int64_t height = height_field & 0x0FFF;
    const int64_t halves = (height_field & 0xF000) != 0 ? 2 : 1;
    const int64_t row = (int64_t(width) * bpp + 7) / 8;
    if (int64_t(file.size()) != int64_t(BH7_RECORD_HEADER) + palette * 3 + height * row * halves) {
        report_error(ctx, LENGTH_MSG);
        return false;
    }
    if (!fits_row(ctx, colours, width, height))
        return false;
    out.bytes = file;
    out.width = width;
    out.height = height_field;
    out.bpp = bpp;
    return true;
}

// A Windows bitmap of 1 bit becomes a monochrome record; one of 4 or 8 bits (only on a row
// with that many colours) a record of its depth with its palette.
bool import_bmp(CompileContext& ctx, const std::vector<uint8_t>& file, size_t room, Bh7Picture& out)
{
    BmpHeader h;
    const BmpProbeError probed = bmp_probe(file, h);
    if (probed == BmpProbeError::SHORT || probed == BmpProbeError::FILE_SIZE) {
        report_error(ctx, LENGTH_MSG);
        return false;
    }
    // The rest of the file's faults are the converters' to find, after the module's rules.
    // Rows stored top row first (a negative height) are taken like bottom-up ones.
    const int64_t width = h.width;
    const int64_t height = h.rows();
    int bpp = h.bpp;
    const int64_t palette = h.table_entries();
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    if (palette > row.colours)
        return report_too_many_colours(ctx, colours_of(bpp));
    if (bpp == 8 && palette <= 16)
        bpp = 4;
    // A 4- or 8-bit picture keeps its depth: a row with fewer colours cannot show it.
    if (!fits_row(ctx, colours_of(bpp), width, height, true))
        return false;
    if (h.compression != DIB_BI_RGB) {
        report_error(ctx, "Only uncompressed Pictures are allowed !");
        return false;
    }
    const int64_t entries = bpp == 1 ? 0 : std::max<int64_t>(palette, 0);
    const int64_t size =
        int64_t(BH7_RECORD_HEADER) + entries * 3 + height * int64_t(bh7_row_bytes(int(width), bpp));
    if (size > int64_t(room)) {
        report_error(ctx, ROOM_MSG);
        return false;
    }
    EncodedBlock block;
    ImgStatus why;
    const int converted = bpp == 1     ? bmp_to_bh7_command(block, file, &why)
                          : h.bpp == 4 ? bmp4_to_bh7_command(block, file, &why)
                                       : bmp8_to_bh7_command(block, file, &why);
    if (converted <= 0) {
        report_error(ctx, picture_refusal(LENGTH_MSG, why));
        return false;
    }
    if (block.data.size() > room) {
        report_error(ctx, ROOM_MSG);
        return false;
    }
    out.bytes = std::move(block.data);
    out.width = int(width);
    out.height = int(height);
    out.bpp = bpp;
    return true;
}

}  // namespace

bool bh7_import_picture(CompileContext& ctx, const std::string& path, size_t file_limit,
                        size_t room, Bh7Picture& out)
{
    out = Bh7Picture{};
    std::vector<uint8_t> file;
    if (!picture_file_read(ctx, path, file_limit, file))
        return false;
    if (file.size() >= BH7_RECORD_HEADER && file[0] == 0x1B && file[1] == 'u' && file[2] == 'l' &&
        file[7] == 'B' && file[8] == 'H' && file[9] == '7')
        return import_bh7(ctx, file, room, out);
    if (bmp_signature(file))
        return import_bmp(ctx, file, room, out);
    report_error(ctx, "This is not a Picturefile (*.BMP, *.BH7) !");
    return false;
}

int32_t bh7_picture_extent(std::span<const uint8_t> bytes, int64_t offset, char selector)
{
    if (offset < 0 || offset + int64_t(BH7_RECORD_HEADER) > int64_t(bytes.size()))
        return 0;
    const uint8_t* h = bytes.data() + offset;
    if (selector == 'W' || selector == 'w')
        return get_le16(h + 10);
    // Byte 15 marks a double picture only in a monochrome record; a colour record holds its
    // palette count there.
    if (selector == 'H' || selector == 'h')
        return get_le16(h + 12) / (h[14] == 1 && h[BH7_DOUBLE_FLAG] != 0 ? 2 : 1);
    return 0;
}
