// Reading a picture file into the form the Zolt modules store.
//
// The picture work is the imaging library's, unchanged: BMP files are decoded by bmp_decode
// (every header field checked against the file; 16-bit files become RGB565 without
// dithering, 32-bit files 24-bit), grey pictures made by dib_to_4gray (whose ditherer maps
// onto the grey table, never onto an RGB565 picture) and encoded by blg_encode. The file is
// read once, through the compile's host, and decoded from memory.
#include "zolt/zolt_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frontend/blh_picture.h"
#include "frontend/report.h"
#include "imaging/formats/blg_format.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/depth.h"
#include "imaging/formats/modbmp_mono.h"
#include "frontend/picture_file.h"
#include "zolt/zolt_rows.h"

namespace {

constexpr size_t BLH_HEADER = MODBMP_SHORT_HEADER;
constexpr const char* LENGTH_MSG = "Picturefilelength is false!";
constexpr const char* SIZE_LINE = "              size: %dx%d dots, ";

struct Target {
    int32_t width;    // the module's width W
    int32_t height;   // and height H
    int64_t colours;  // colours of the module row
    bool gryfon;
    bool z436;
};

Target target_of(const CompileContext& ctx)
{
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    const ZoltPictureLayout pictures = zolt_row(ctx.module_row).pictures;
    return {row.width, row.height, row.colours, pictures == ZoltPictureLayout::Gryfon,
            pictures == ZoltPictureLayout::Zolt436};
}

void not_a_picture(CompileContext& ctx, const Target& t)
{
    report_error(ctx, t.gryfon ? "This is not a Picturefile (*.BMP, *.BLH, *.BLG) !"
                               : "This is not a Picturefile (*.BMP, *.BLH) !");
}

// The module's size rule: width up to W; height up to H on the Zolt436-D, up to W (a picture
// may be as tall as the module is wide) elsewhere. The stored forms hold a side in one byte,
// so no side may exceed 255 dots whatever the module's size.
bool size_fits(CompileContext& ctx, const Target& t, int32_t width, int32_t height)
{
    const int32_t tallest = t.z436 ? t.height : t.width;
    if (width > t.width || height > tallest) {
        report_error(ctx,
                     text_format("The Picture is to big (max. %dx%d dots) !", t.width, t.height));
        return false;
    }
    if (width > MODBMP_MAX_SIDE || height > MODBMP_MAX_SIDE) {
        report_error(ctx, text_format("The Picture is to big (max. %dx%d dots) !",
                                      std::min(t.width, MODBMP_MAX_SIDE),
                                      std::min(t.height, MODBMP_MAX_SIDE)));
        return false;
    }
    return true;
}

// "monochrome, " / "4-greyshades, " and "transparency, " of a BLG block's header.
std::string blg_kind(std::span<const uint8_t> block)
{
    const int planes = block[2];
    const int mask = block[3];
    std::string text = planes - mask <= 1 ? "monochrome, " : "4-greyshades, ";
    if (mask == 1)
        text += "transparency, ";
    return text;
}

void report_size(CompileContext& ctx, int32_t width, int32_t height, const std::string& kind,
                 size_t bytes)
{
    report_output(
        ctx, text_format(SIZE_LINE, width, height) + kind + text_format("%d bytes\r\n", int(bytes)),
        REPORT_ALL);
}

// A file whose length is exactly that of a BLH picture (or, on the Gryfon34-R, of a BLG
// block) is taken as it is. 0: not such a file; 1 taken; -1 refused (reported).
int ready_made(CompileContext& ctx, const Target& t, std::span<const uint8_t> data, size_t room,
               ZoltPicture& out)
{
    const size_t length = data.size();
    int32_t width = 0, height = 0;
    std::string kind;
    if (t.gryfon && length >= BLG_HEADER_SIZE && data[0] == 0 && data[1] == 0) {
        width = get_le16(&data[4]);
        height = get_le16(&data[6]);
        const size_t expected =
            modbmp_row_bytes(width) * size_t(height) * data[2] + BLG_HEADER_SIZE;
        if (length != expected)
            return 0;
        BlgBitmap blg;
        if (!blg_parse(data, blg)) {  // a side of 0, a mask flag or plane count out of use
            not_a_picture(ctx, t);
            return -1;
        }
        kind = blg_kind(data);
    } else if (length >= BLH_HEADER && data[0] != 0 && data[1] != 0) {
        width = data[0];
        height = data[1];
        if (!blh_is_ready(data))
            return 0;
    } else {
        return 0;
    }
    if (length > room) {
        report_error(ctx, "Picturefile to big, not enough EEPROM-memory !");
        return -1;
    }
    if (!size_fits(ctx, t, width, height))
        return -1;
    report_size(ctx, width, height, kind, length);
    out.bytes.assign(data.begin(), data.end());
    out.width = width;
    out.height = height;
    return 1;
}

// The position MAKETRANSPARENT k names: 1..9 row by row over the corners, edge middles and
// centre, halves rounded down.
void key_position(int k, int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    const int32_t xs[3] = {0, (width - 1) / 2, width - 1};
    const int32_t ys[3] = {0, (height - 1) / 2, height - 1};
    x = xs[(k - 1) % 3];
    y = ys[(k - 1) / 3];
}

bool room_for(CompileContext& ctx, size_t bytes, size_t room)
{
    if (bytes > room) {
        report_error(ctx, "Picturefile to big, not enough EEPROM memory !");
        return false;
    }
    return true;
}

bool monochrome_bmp(CompileContext& ctx, const Target& t, std::span<const uint8_t> data,
                    int32_t width, int32_t height, size_t room, ZoltPicture& out)
{
    const size_t stored = modbmp_row_bytes(width) * size_t(height) + BLH_HEADER;
    if (!room_for(ctx, stored, room))
        return false;
    if (ImgStatus s = blh_from_bmp1(data, out.bytes); !s) {
        report_error(ctx, picture_refusal(LENGTH_MSG, s));
        return false;
    }
    report_size(ctx, width, height, t.gryfon ? "monochrome, " : "", stored);
    if (ctx.settings.export_blg) {
        // A one-plane grey block of the same rows.
        out.export_bytes = {0, 0, 1, 0, uint8_t(width), 0, uint8_t(height), 0};
        out.export_bytes.insert(out.export_bytes.end(), out.bytes.begin() + BLH_HEADER,
                                out.bytes.end());
    }
    return true;
}

bool grey_bmp(CompileContext& ctx, std::span<const uint8_t> data, size_t room, ZoltPicture& out)
{
    DibImage dib;
    if (ImgStatus s = bmp_decode(data, dib, BmpReadOptions{}, nullptr); !s) {
        report_error(ctx, picture_refusal(LENGTH_MSG, s));
        return false;
    }
    BgrTriple key;
    const BgrTriple* keyed = nullptr;
    if (const int k = ctx.settings.transparency; k >= 1 && k <= 9) {
        int32_t x = 0, y = 0;
        key_position(k, dib.width(), dib.height(), x, y);
        key = bgr_of(dib_pixel(dib, x, y));
        keyed = &key;
    }
    EncodedBlock block;
    ImgStatus made = dib_to_4gray(dib, ctx.settings.dithering, keyed);
    if (made)
        made = blg_encode(dib, block, keyed);
    if (!made) {
        dib_free(dib);
        report_error(ctx, picture_refusal("Not enough memory for the picture !", made));
        return false;
    }
    dib_free(dib);
    if (!room_for(ctx, block.data.size(), room))
        return false;
    report_size(ctx, get_le16(&block.data[4]), get_le16(&block.data[6]), blg_kind(block.data),
                block.data.size());
    out.bytes = std::move(block.data);
    if (ctx.settings.export_blg)
        out.export_bytes = out.bytes;
    return true;
}

}  // namespace

std::string zolt_blg_export_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".blg";
    return path.substr(0, dot) + ".blg";
}

bool zolt_import_picture(CompileContext& ctx, const std::string& path, size_t room,
                         ZoltPicture& out)
{
    out = ZoltPicture{};
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size()) {
        report_error(ctx, ctx.profile.no_module_msg);
        return false;
    }
    const Target t = target_of(ctx);
    std::vector<uint8_t> data;
    if (!picture_file_read(ctx, path, ZOLT_PICTURE_FILE_LIMIT, data))
        return false;

    if (int ready = ready_made(ctx, t, data, room, out); ready != 0)
        return ready > 0;

    BmpHeader h;
    const BmpProbeError probed = bmp_probe(data, h);
    if (probed == BmpProbeError::NOT_BMP) {
        not_a_picture(ctx, t);
        return false;
    }
    if (probed == BmpProbeError::SHORT || probed == BmpProbeError::FILE_SIZE) {
        report_error(ctx, LENGTH_MSG);
        return false;
    }
    // The rest of the file's faults are the decoder's to find, after the module's rules.
    const int bpp = h.bpp;
    if (!bmp_depth_in(BMP_DEPTHS_KNOWN, bpp)) {
        not_a_picture(ctx, t);
        return false;
    }
    if (!t.gryfon && (int64_t(1) << bpp) > t.colours) {
        report_error(ctx, text_format("This is a Picture with %lld colors ! (max. %lldcolors are "
                                      "allowed) !",
                                      (long long)(int64_t(1) << bpp), (long long)t.colours));
        return false;
    }
    // Rows stored top row first (a negative height) are read like bottom-up ones.
    const int32_t width = h.width;
    const int32_t stored_height = h.height;
    if (width <= 0 || stored_height == 0 || stored_height == INT32_MIN) {
        not_a_picture(ctx, t);
        return false;
    }
    const int32_t height = std::abs(stored_height);
    if (!size_fits(ctx, t, width, height))
        return false;

    const bool stored = bpp == 1 ? monochrome_bmp(ctx, t, data, width, height, room, out)
                                 : grey_bmp(ctx, data, room, out);
    if (!stored) {
        out = ZoltPicture{};
        return false;
    }
    out.width = width;
    out.height = height;
    if (!out.export_bytes.empty())
        out.export_path = zolt_blg_export_name(path);
    return true;
}
