/*
 * Loads the picture files a source line names and appends them to the image as monochrome records.
 * Both handlers go through picture_load, which takes a BLH file unchanged or converts a 1-bit BMP,
 * checks it against the current module and the room left, and reports what it refuses.
 * wexo_picture_keyword then joins two pictures into a button if a second file is named, aligns the
 * image and fills the picture table, while wexo_picture_data only appends. The image is written
 * only after all of a line's files have loaded.
 */
#include "wexo/wexo_pictures.h"

#include <algorithm>
#include <cstdint>

#include "frontend/blh_picture.h"
#include "frontend/enc_bytes.h"
#include "frontend/flash_image.h"
#include "frontend/picture_file.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/modbmp_mono.h"

namespace {

constexpr size_t PICTURE_FILE_LIMIT = 64000;
constexpr int32_t SIDE_LIMIT = 255;  // the record holds each side in a byte

struct Picture {
    std::vector<uint8_t> bytes;  // the BLH record
    int32_t width = 0;
    int32_t height = 0;
};

// Accepted when it fits the module, or when both sides are at most the module's width.
bool size_fits(CompileContext& ctx, int32_t width, int32_t height)
{
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    // On a 320x240 module a 200x300 picture passes by the second test, since 300 is within the
    // width of 320, although it is taller than the module.
    const bool fits =
        (width <= row.width && height <= row.height) || (width <= row.width && height <= row.width);
    if (fits && width <= SIDE_LIMIT && height <= SIDE_LIMIT)
        return true;
    // The message names the limit that was broken: on a 320x240 module a 300x200 picture fits but
    // exceeds a byte, so it reports 255x240, while a 400x200 one reports 320x240.
    report_error(ctx, text_format("The Picture is to big (max. %dx%d dots) !",
                                  fits ? std::min(row.width, SIDE_LIMIT) : row.width,
                                  fits ? std::min(row.height, SIDE_LIMIT) : row.height));
    return false;
}

void report_size(CompileContext& ctx, const Picture& pic, size_t bytes)
{
    report_output(ctx,
                  text_format("              size: %dx%d dots, %d bytes\r\n", pic.width, pic.height,
                              int(bytes)),
                  REPORT_ALL);
}

// The picture file at path as a BLH record that fits into room bytes; false after an error.
bool picture_load(CompileContext& ctx, const std::string& path, size_t room, Picture& pic)
{
    std::vector<uint8_t> data;
    if (!picture_file_read(ctx, path, PICTURE_FILE_LIMIT, data))
        return false;
    if (blh_is_ready(data)) {
        if (data.size() > room) {
            report_error(ctx, "Picturefile to big, not enough EEPROM-memory !");
            return false;
        }
        // Both sides come from single bytes, so a BLH file can fail size_fits only on the module's
        // sides, not on SIDE_LIMIT.
        pic.width = data[0];
        pic.height = data[1];
        if (!size_fits(ctx, pic.width, pic.height))
            return false;
        // The size is reported before the move, which takes the bytes out of data.
        report_size(ctx, pic, data.size());
        pic.bytes = std::move(data);
        return true;
    }
    BmpHeader h;
    const BmpProbeError probed = bmp_probe(data, h);
    if (probed == BmpProbeError::NOT_BMP) {
        report_error(ctx, "This is not a Picturefile (*.BMP, *.BLH) !");
        return false;
    }
    if (probed == BmpProbeError::SHORT || probed == BmpProbeError::FILE_SIZE) {
        report_error(ctx, "Picturefilelength is false!");
        return false;
    }
    // The rest of the file's faults are the converter's to find, after the module's rules.
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    const int bpp = h.bpp;
    if (bpp != 1 || int64_t(row.colours) < int64_t(h.table_entries())) {
        // Only depths 1 to 32 are shifted, in 64 bits, so 24 bits reports 16777216 colours and 32
        // bits does not overflow; any other depth reports 0.
        const int64_t colours = bpp >= 1 && bpp <= 32 ? int64_t(1) << bpp : 0;
        report_error(ctx, text_format("This is a Picture with %lld colors ! (max. %dcolors are "
                                      "allowed) !",
                                      (long long)colours, int(row.colours)));
        return false;
    }
    const int32_t width = h.width;
    // A negative height stands for rows stored top-down; the most negative one has no size.
    const int32_t height = h.height == INT32_MIN ? 0 : int32_t(h.rows());
    // size_fits tests upper limits only and would accept a zero or negative side, so these have to
    // be refused first, including the 0 set above for INT32_MIN.
    if (width <= 0 || height <= 0) {
        report_error(ctx, "This is not a Picturefile (*.BMP, *.BLH) !");
        return false;
    }
    if (!size_fits(ctx, width, height))
        return false;
    pic.width = width;
    pic.height = height;
    // The record's size follows from the sides alone, so a picture that is too large is refused
    // before any conversion.
    if (blh_size(width, height) > room) {
        report_error(ctx, "Picturefile to big, not enough EEPROM memory !");
        return false;
    }
    if (ImgStatus s = blh_from_bmp1(data, pic.bytes); !s) {
        report_error(ctx, picture_refusal("Picturefilelength is false!", s));
        return false;
    }
    report_size(ctx, pic, pic.bytes.size());
    return true;
}

// The room for a record: what is left of the image less the fill to the next 4-byte unit.
size_t record_room(const CompileContext& ctx, size_t used)
{
    const size_t room = flash_room(ctx.image);
    // With 103 bytes left and none used the result is 100. The first test also keeps the unsigned
    // subtraction from wrapping when used exceeds room.
    return room < used + 3 ? 0 : (room - used) & ~size_t(3);
}

}  // namespace

void wexo_picture_keyword(CompileContext& ctx, const KeywordEntry&)
{
    int number = 0;
    std::string path;
    if (!picture_line_start(ctx, number, path))
        return;
    int32_t& slot = ctx.image.picture_table[size_t(number)];
    Picture first;
    if (!picture_load(ctx, path, record_room(ctx, 0), first))
        return;
    std::vector<uint8_t> record = std::move(first.bytes);
    // A further '<' behind the first file name makes the line a button; without one the record
    // stays a plain picture.
    if (ctx.line.find('<', ctx.cursor) != std::string::npos) {
        if (!source_file_name(ctx, path))
            return;
        report_output(ctx, text_format("Import Picture-File <%s>\r\n", path.c_str()), REPORT_ALL);
        Picture second;
        // The button gains one leading byte and drops the second picture's width and height, so
        // the first picture takes up record.size() - 1 bytes of the room.
        if (!picture_load(ctx, path, record_room(ctx, record.size() - 1), second))
            return;
        // The button keeps only the first picture's width and height, so the second must match
        // them. Moving first.bytes away left these two fields intact.
        if (second.width != first.width || second.height != first.height) {
            report_error(ctx, "Only two pictures with the same size are allowed for buttons!");
            return;
        }
        // The leading 0 tells a button from a plain picture, whose first byte is its width; the
        // PICTURE_W/H lookup in wexo_resources.cpp depends on it.
        record.insert(record.begin(), 0);
        record.insert(record.end(), second.bytes.begin() + MODBMP_SHORT_HEADER, second.bytes.end());
    }
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, record) || !flash_align(ctx, ctx.profile.resource_align))
        return;
    // The table entry is set last, so a line that fails at any step leaves the slot as it was.
    slot = start;
    ctx.resources.pictures += 1;
    // The alignment fill is counted too: a 101-byte record that starts on a 4-byte unit adds 104.
    ctx.resources.picture_bytes += ctx.image.length - start;
}

// Adds no fill and sets no table slot, so the whole remaining room is offered without rounding.
// The append runs only if the load succeeded.
bool wexo_picture_data(CompileContext& ctx, const std::string& path)
{
    Picture picture;
    return picture_load(ctx, path, flash_room(ctx.image), picture) &&
           flash_append_checked(ctx, picture.bytes);
}
