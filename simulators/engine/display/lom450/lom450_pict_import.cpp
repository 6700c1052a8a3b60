/*
 * Turns a picture file into a load-picture command for the module, or into a refusal with a
 * message. The file's first bytes decide the route: a ready command is checked against its own
 * header, a BMP is probed and then converted. Both routes produce the same layout, with x at byte
 * 3, y at 5, width at 10, height at 12, depth at 14 and the palette count at 15. Accepted commands
 * then pass through placed(), which writes the position.
 */
#include "engine/display/lom450/lom450_pict_import.h"

#include <cstdio>
#include <string>

#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/bh7_command.h"
#include "imaging/formats/bh7_format.h"
#include "imaging/picture/byteio.h"
#include "engine/display/lom450/lom450_pict.h"

namespace {

constexpr size_t E_FILE_LIMIT = 10000;
constexpr size_t K_RECORD_LIMIT = 40000;
constexpr size_t K_BMP_LIMIT = 80000;
// Seven bytes of command and position, then nine of the record: "BH7", width, height, depth and
// palette count.
constexpr size_t HEADER = 16;

const char* const LENGTH_FALSE = "Picturefilelength is false!";
const char* const FILE_TOO_BIG = "Picturefile to big !";
const char* const NOT_MONO = "This is not a monochrome Picture !";
const char* const COMPRESSED = "Only uncompressed Pictures are allowed !";
const char* const NOT_SUPPORTED = "Picture with %lld colors are not supported!";

PictImport refused(const std::string& message)
{
    PictImport r;
    r.result = PictImportResult::Refused;
    r.message = message;
    return r;
}

PictImport too_big()
{
    return refused(pict_import_too_big(LOM450_IMPORT_WIDTH, LOM450_IMPORT_HEIGHT));
}

std::string colours_text(const char* format, long long colours)
{
    char text[120];
    // The format must hold exactly one %lld; a text longer than the buffer is cut and still
    // terminated.
    std::snprintf(text, sizeof text, format, colours);
    return text;
}

// The command at x, y: a picture that would reach past the display's edge is moved in.
PictImport placed(std::vector<uint8_t> command, int x, int y)
{
    // Needs a full header and a picture no larger than the import size, which the callers' checks
    // ensure; a wider one would make x negative below.
    const int w = get_le16(command.data() + 10), h = get_le16(command.data() + 12);
    // A picture 100 wide placed 50 pixels before the right edge moves left by 50, so that its last
    // column is the display's last.
    if (x + w - 1 >= LOM450_IMPORT_WIDTH)
        x = LOM450_IMPORT_WIDTH - w;
    if (y + h - 1 >= LOM450_IMPORT_HEIGHT)
        y = LOM450_IMPORT_HEIGHT - h;
    command[3] = uint8_t(x);
    command[4] = uint8_t(x >> 8);
    command[5] = uint8_t(y);
    command[6] = uint8_t(y >> 8);
    PictImport r;
    r.result = PictImportResult::Command;
    r.command = std::move(command);
    return r;
}

PictImport mono_record(std::span<const uint8_t> f)
{
    // A depth of 0 would leave the rows to be read as commands: only 1 bit is monochrome.
    if (f[14] != 1)
        return refused(NOT_MONO);
    if (f.size() > E_FILE_LIMIT)
        return refused(FILE_TOO_BIG);
    const size_t w = get_le16(f.data() + 10), h = get_le16(f.data() + 12);
    // The length must match exactly: 20 by 10 pixels need 3 * 10 + 16 = 46 bytes. A shorter file
    // would leave the module waiting for rows, and a longer one would have its tail read as
    // commands.
    if (f.size() != (w + 7) / 8 * h + HEADER)
        return refused(LENGTH_FALSE);
    if (w > LOM450_IMPORT_WIDTH || h > LOM450_IMPORT_HEIGHT)
        return too_big();
    std::vector<uint8_t> command(f.begin(), f.end());
    command[15] = 0;  // a 1-bit picture has no palette: the module would read rows as one
    return PictImport{PictImportResult::Command, std::move(command), {}};
}

PictImport colour_record(std::span<const uint8_t> f)
{
    if (f.size() > K_RECORD_LIMIT)
        return refused(FILE_TOO_BIG);
    const int bpp = f[14];
    const size_t w = get_le16(f.data() + 10), h = get_le16(f.data() + 12);
    // Counts the palette the way read_record does, so that the length checked is the length the
    // module will consume.
    const size_t entries = f[15] == 0 && bpp > 1 ? 256 : f[15];
    // A 4-bit picture of 10 by 5 pixels with 16 entries needs 48 + 16 + 5 * 5 = 89 bytes.
    const size_t expected = 3 * entries + HEADER + size_t(lom450_pict_row_bytes(int(w), bpp)) * h;
    if (f.size() != expected)
        return refused(LENGTH_FALSE);
    // The depth is a raw file byte of up to 255, and a shift by 63 or more does not fit a long
    // long; -1 marks such a depth for refusal.
    const long long colours = bpp < 63 ? 1LL << bpp : -1;
    if (colours > 16 || colours < 0)
        return refused(colours_text(
            "This is a Picture with %lld colors ! (max. 16 colors are allowed) !", colours));
    // Leaves depths 1 and 4. Depth 0 counts as 1 colour and depth 2 as 4, and both are refused
    // here.
    if (colours != 2 && colours != 16)
        return refused(colours_text(NOT_SUPPORTED, colours));
    if (w > LOM450_IMPORT_WIDTH || h > LOM450_IMPORT_HEIGHT)
        return too_big();
    return PictImport{PictImportResult::Command, std::vector<uint8_t>(f.begin(), f.end()), {}};
}

PictImport bmp(std::span<const uint8_t> f, bool colour)
{
    BmpProbeLimits limits;
    limits.max_file_bytes = colour ? K_BMP_LIMIT : E_FILE_LIMIT;
    BmpHeader h;
    const BmpProbeError e = bmp_probe(f, h, limits);
    // A file too short for its headers has the wrong length.
    if (e == BmpProbeError::SHORT)
        return refused(LENGTH_FALSE);
    const int bpp = h.bpp;
    // Tested ahead of the file size, so a colour BMP gets this message even when it is also too
    // large.
    if (!colour && bpp != 1)
        return refused(NOT_MONO);
    if (e == BmpProbeError::FILE_TOO_LARGE)
        return refused(FILE_TOO_BIG);
    if (e == BmpProbeError::FILE_SIZE)
        return refused(LENGTH_FALSE);
    if (h.width > LOM450_IMPORT_WIDTH || h.rows() > LOM450_IMPORT_HEIGHT)
        return too_big();
    if (h.compression != DIB_BI_RGB)
        return refused(COMPRESSED);
    // An 8-bit BMP is let through when its table has at most 16 entries, since its pixels may then
    // fit 4 bits.
    if (bpp != 1 && bpp != 4 && !(bpp == 8 && h.table_entries() <= 16))
        return refused(colours_text(NOT_SUPPORTED, bpp < 63 ? 1LL << bpp : -1));
    EncodedBlock block;
    const int converted = bpp == 1   ? bmp_to_bh7_command(block, f)
                          : bpp == 4 ? bmp4_to_bh7_command(block, f)
                                     : bmp8_to_bh7_command(block, f);
    // The converters check the table, the pixel-data offset and the rows against the bytes.
    if (converted == 0 || block.data.size() < HEADER)
        return refused(LENGTH_FALSE);
    // Byte 14 is the depth the converter chose, so this judges the result and not the source file.
    if (block.data[14] > 4)  // the table holds more than 16 colours after all
        return refused(colours_text(NOT_SUPPORTED, 256));
    return PictImport{PictImportResult::Command, std::move(block.data), {}};
}

}  // namespace

PictImport lom450_import_bytes(std::span<const uint8_t> file, int x, int y, bool colour)
{
    PictImport r;
    if (bh7_is_command(file)) {
        // The checks behind this read header bytes at fixed offsets up to 15, so a shorter file
        // must stop here.
        if (file.size() < HEADER)
            return refused(LENGTH_FALSE);
        r = colour ? colour_record(file) : mono_record(file);
    } else if (bmp_signature(file)) {
        r = bmp(file, colour);
    } else {
        // Kept apart from a refusal: the file is of neither known kind, and no message is set.
        r.result = PictImportResult::NotPicture;
        return r;
    }
    // A refusal carries no command bytes, and placed() would read past the end of an empty one.
    if (r.result != PictImportResult::Command)
        return r;
    return placed(std::move(r.command), x, y);
}

bool lom450e_picture_import(SimModule&, const std::vector<uint8_t>& file, int x, int y,
                            std::vector<uint8_t>& command, std::string& error)
{
    // The false limits this model to 1-bit pictures and to the smaller file limit.
    return pict_import_deliver(lom450_import_bytes(file, x, y, false), file, command, error);
}

bool lom450k_picture_import(SimModule&, const std::vector<uint8_t>& file, int x, int y,
                            std::vector<uint8_t>& command, std::string& error)
{
    // The true admits up to 16 colours and selects the larger limits, which differ for records and
    // BMP files.
    return pict_import_deliver(lom450_import_bytes(file, x, y, true), file, command, error);
}
