// Pictures of the LOM compiler: module bitmap files taken as they are, 1-bit Windows bitmaps
// converted to the row's byte order.
#include <algorithm>

#include "frontend/compile_driver.h"
#include "frontend/enc_bytes.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/byteio.h"
#include "frontend/picture_file.h"
#include "lom/lom_resources.h"

namespace {

constexpr const char* NO_ROOM_MSG = "Picturefile to big, not enough EEPROM-memory !";
constexpr const char* NOT_MONO_MSG = "This is not a monochrome Windows Bitmap file !";
// A record holds each side in one byte.
constexpr int RECORD_SIDE_MAX = 255;

const ModuleInfo& row_of(const CompileContext& ctx)
{
    return ctx.modules[size_t(ctx.module_row)];
}

size_t record_size(int orientation, size_t width, size_t height)
{
    return orientation == 'V' ? (height + 7) / 8 * width + 2 : (width + 7) / 8 * height + 2;
}

// The entry of the file's own colour table that set bits stand for: entry 0 when it is black
// (all its bytes zero), else entry 1. swapped tells that the reader turned the table around
// (it keeps entry 0 the brighter one), so a set bit of the decoded picture is file index 1 ^ 1.
bool bmp_ink_bit(std::span<const uint8_t> file, const BmpHeader& header, const DibImage& dib,
                 int& ink)
{
    // The reader takes info headers of 40 bytes and more, whose table entries have 4 bytes.
    constexpr size_t entry = 4;
    const uint64_t at = uint64_t(BMP_FILE_HEADER_SIZE) + header.header_size;
    if (at > file.size() || file.size() - at < 2 * entry)
        return false;
    auto bright = [&](size_t i) {
        return int(file[at + i * entry]) + file[at + i * entry + 1] + file[at + i * entry + 2];
    };
    const bool black0 =
        std::all_of(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + entry),
                    [](uint8_t b) { return b == 0; });
    const bool swapped = dib_table_entries(dib) >= 2 && bright(0) < bright(1);
    const int file_ink = black0 ? 0 : 1;
    ink = file_ink ^ (swapped ? 1 : 0);
    return true;
}

bool convert_bmp(CompileContext& ctx, std::span<const uint8_t> file, size_t room,
                 std::vector<uint8_t>& record)
{
    // The header for the ink; the decoder judges the file (a declared size other than the
    // length too). A file of another depth is refused by its header: a few bytes of
    // run-length codes may stand for a picture of millions of pixels.
    BmpHeader header;
    (void)bmp_probe(file, header);
    DibImage dib;
    if (header.bpp != 1) {
        report_error(ctx, NOT_MONO_MSG);
        return false;
    }
    if (ImgStatus s = bmp_decode(file, dib, BmpReadOptions{}, nullptr); !s) {
        report_error(ctx, picture_refusal(NOT_MONO_MSG, s));
        return false;
    }
    if (dib.bpp() != 1) {
        report_error(ctx, NOT_MONO_MSG);
        return false;
    }
    int ink = 1;
    if (!bmp_ink_bit(file, header, dib, ink)) {
        report_error(ctx, NOT_MONO_MSG);
        return false;
    }
    const ModuleInfo& row = row_of(ctx);
    const int max_w = std::min(row.width, RECORD_SIDE_MAX);
    const int max_h = std::min(row.height, RECORD_SIDE_MAX);
    const int width = dib.width(), height = dib.height();
    if (width > max_w || height > max_h) {
        report_error(ctx, text_format("The Picture is to big (max. %dx%d dots) !", max_w, max_h));
        return false;
    }
    if (record_size(row.orientation, size_t(width), size_t(height)) > room) {
        report_error(ctx, NO_ROOM_MSG);
        return false;
    }
    record = {uint8_t(width), uint8_t(height)};
    std::vector<uint8_t> dots = lom_pack_dots(row.orientation, width, height, [&](int x, int y) {
        return int(dib_get_index(dib, x, y)) == ink;
    });
    record.insert(record.end(), dots.begin(), dots.end());
    return true;
}

}  // namespace

std::vector<uint8_t> lom_pack_dots(int orientation, int width, int height,
                                   const std::function<bool(int x, int y)>& ink)
{
    const size_t w = size_t(std::max(width, 0)), h = size_t(std::max(height, 0));
    std::vector<uint8_t> out(record_size(orientation, w, h) - 2, 0);
    const size_t row_bytes = (w + 7) / 8;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            if (!ink(int(x), int(y)))
                continue;
            if (orientation == 'V')
                out[x + w * (y / 8)] |= uint8_t(1 << (y % 8));
            else if (orientation == 'h')
                out[y * row_bytes + x / 8] |= uint8_t(1 << (x % 8));
            else
                out[y * row_bytes + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return out;
}

bool lom_import_picture(CompileContext& ctx, const std::string& path, size_t room,
                        std::vector<uint8_t>& record)
{
    std::vector<uint8_t> file;
    if (!picture_file_read(ctx, path, LOM_PICTURE_FILE_LIMIT, file))
        return false;
    const int orientation = row_of(ctx).orientation;
    if (file.size() >= 2 && file.size() == record_size(orientation, file[0], file[1])) {
        if (file.size() > room) {
            report_error(ctx, NO_ROOM_MSG);
            return false;
        }
        record = std::move(file);
        return true;
    }
    if (bmp_signature(file) && file.size() >= BMP_FILE_HEADER_SIZE)
        return convert_bmp(ctx, file, room, record);
    report_error(ctx, orientation == 'V' ? "This is not a Picturefile (*.BMP, *.BLV) !"
                                         : "This is not a Picturefile (*.BMP, *.BLH) !");
    return false;
}

void lom_picture_keyword(CompileContext& ctx, const KeywordEntry&)
{
    source_skip_word(ctx);
    if (!ctx.at_end())
        ++ctx.cursor;
    std::vector<uint8_t> numbers;
    if (parse_byte_list(ctx, numbers, ctx.profile.enc_dialect.list_limit) == 0) {
        report_error(ctx, "No Picturenumber !");
        return;
    }
    const int number = numbers[0];
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    int32_t& slot = ctx.image.picture_table[size_t(number)];
    if (slot != FLASH_UNSET) {
        report_error(ctx, text_format("Picturenumber %d already exists !", number));
        return;
    }
    report_output(ctx, text_format("Open Picture-File <%s>\r\n", path.c_str()),
                  REPORT_CONSOLE | REPORT_EDITOR);
    std::vector<uint8_t> record;
    const int32_t start = ctx.image.length;
    if (!lom_import_picture(ctx, path, flash_room(ctx.image), record) ||
        !flash_append_checked(ctx, record))
        return;
    slot = start;
    ctx.resources.pictures += 1;
    ctx.resources.picture_bytes += int32_t(record.size());
}

bool lom_picture_data(CompileContext& ctx, const std::string& path)
{
    std::vector<uint8_t> record;
    return lom_import_picture(ctx, path, flash_room(ctx.image), record) &&
           flash_append_checked(ctx, record);
}
