/*
 * Converts a picture file into a load-picture command, or decides that its bytes are command data
 * or must be refused. The path version reads the file and hands the bytes to pict_import_bytes,
 * which sorts them into one of these results. pict_import_deliver then turns a result into command
 * bytes or an error text. The size limits are tested before a command is built, because placing it
 * relies on the picture fitting the display.
 */
#include "engine/display/pict_import.h"

#include <cstdio>
#include <memory>

#include "platform/file_io.h"

#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/bh7_command.h"
#include "imaging/formats/bh7_format.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/modbmp_block.h"

namespace {

const char* const LENGTH_FALSE = "Picturefilelength is false!";

PictImport refused(const std::string& message)
{
    PictImport r;
    r.result = PictImportResult::Refused;
    r.message = message;
    return r;
}

std::string too_big(const PictImportLimits& lim)
{
    return pict_import_too_big(lim.width, lim.height);
}

// Moves a picture that would cross the right or lower edge back inside: 64 dots wide at x = 200 on
// a 240-dot display starts at 176. The size must already be within the limits, or the corner would
// go negative.
PictImport command(const PictImportLimits& lim, int x, int y, int w, int h,
                   std::span<const uint8_t> rows)
{
    PictImport r;
    r.result = PictImportResult::Command;
    if (x + w > lim.width)
        x = lim.width - w;
    if (y + h > lim.height)
        y = lim.height - h;
    r.command = {27, 'U', 'L', uint8_t(x), uint8_t(y), uint8_t(w), uint8_t(h)};
    r.command.insert(r.command.end(), rows.begin(), rows.end());
    return r;
}

}  // namespace

PictImport pict_import_bytes(std::span<const uint8_t> file, int x, int y,
                             const PictImportLimits& lim)
{
    const int max_w = lim.width, max_h = lim.height;
    // All length tests below work on the bytes left after this cut.
    if (file.size() > lim.bytes)
        file = file.first(lim.bytes);
    const size_t len = file.size();
    // The 320-pixel modules' load-picture command is command data here, whatever its length.
    if (!bh7_is_command(file) && len >= 2 && size_t((file[0] + 7) / 8) * file[1] + 2 == len) {
        if (file[0] > max_w || file[1] > max_h)
            return refused(too_big(lim));
        return command(lim, x, y, file[0], file[1], file.subspan(2));
    }
    BmpHeader h;
    const BmpProbeError e = bmp_probe(file, h);
    if (e == BmpProbeError::NOT_BMP) {
        PictImport r;
        r.result = PictImportResult::NotPicture;
        return r;
    }
    // A file too short for its headers has the wrong length.
    if (e == BmpProbeError::SHORT)
        return refused(LENGTH_FALSE);
    // The order of the tests picks the message: a colour picture with a wrong file length is
    // reported as not monochrome.
    if (h.bpp != 1)
        return refused("This is not a monochrome Picture !");
    if (e == BmpProbeError::FILE_SIZE)
        return refused(LENGTH_FALSE);
    if (h.width > max_w || h.rows() > max_h)
        return refused(too_big(lim));
    if (h.compression != DIB_BI_RGB)
        return refused("Only uncompressed Pictures are allowed !");
    // The rows must lie behind the headers and the palette, inside the bytes read; the
    // converter checks the picture once more.
    EncodedBlock block;
    // The size test keeps the reads at offsets 10 and 12 and the subspan at 16 inside the block,
    // whose rows start after 16 bytes.
    if (e != BmpProbeError::NONE || !bmp_to_bh7_command(block, file) || block.data.size() < 16)
        return refused(LENGTH_FALSE);
    int bw = get_le16(block.data.data() + 10);
    int bh = get_le16(block.data.data() + 12);
    return command(lim, x, y, bw, bh, std::span<const uint8_t>(block.data).subspan(16));
}

bool pict_import_command(std::span<const uint8_t> file, int x, int y,
                         const PictImportLimits& limits, std::vector<uint8_t>& command,
                         std::string& error)
{
    return pict_import_deliver(pict_import_bytes(file, x, y, limits), file, command, error);
}

// On failure `command` keeps its old content and `error` gets the message. For data that is no
// picture the whole of `file` is passed on, so pict_import_command delivers even the bytes beyond
// limits.bytes.
bool pict_import_deliver(PictImport r, std::span<const uint8_t> file, std::vector<uint8_t>& command,
                         std::string& error)
{
    if (r.result == PictImportResult::Command) {
        command = std::move(r.command);
        return true;
    }
    if (r.result == PictImportResult::NotPicture) {
        command.assign(file.begin(), file.end());  // not a picture: fed as command data
        return true;
    }
    error = r.message;
    return false;
}

std::string pict_import_too_big(int width, int height)
{
    char text[80];
    std::snprintf(text, sizeof text, "The Picture is to big (max. %dx%d dots) !", width, height);
    return text;
}

// Reads at most limits.bytes. A file that can't be opened or read gives a default PictImport,
// without a message set here.
PictImport pict_import(const std::string& path, int x, int y, const PictImportLimits& limits)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(file_open_regular(path, "rb"),
                                                               &std::fclose);
    if (!file)
        return PictImport{};
    std::vector<uint8_t> bytes(limits.bytes);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short read is normal at the end of the file; only ferror tells a failed read from it.
    if (got < bytes.size() && std::ferror(file.get()))
        return PictImport{};
    // The length tests need the true byte count, not the buffer's size.
    bytes.resize(got);
    return pict_import_bytes(bytes, x, y, limits);
}
