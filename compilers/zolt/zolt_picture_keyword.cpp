// The PICTURE keyword and the picture data behind #UL.
#include <algorithm>

#include "frontend/compile_driver.h"
#include "frontend/enc_bytes.h"
#include "frontend/flash_image.h"
#include "frontend/picture_file.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/formats/modbmp_mono.h"
#include "zolt/zolt_picture.h"
#include "zolt/zolt_rows.h"

namespace {

constexpr int32_t ZOLT436_BUTTON_HEIGHT = 63;  // the height byte holds 0x80 + 2 * h

// The grey block of the Gryfon34-R starts with two zero bytes; no button can be made of it.
bool is_grey_block(const ZoltPicture& pic)
{
    return pic.bytes.size() >= 2 && pic.bytes[0] == 0 && pic.bytes[1] == 0;
}

bool only_one_picture(CompileContext& ctx)
{
    report_error(
        ctx, text_format("Only one picture is allowed for %s !", context_model_name(ctx).c_str()));
    return false;
}

// The second picture of a button line (the cursor before its '<'); first becomes the
// button's stored form. False after a reported error (nothing stored then).
bool add_button_picture(CompileContext& ctx, ZoltPicture& first)
{
    std::string path;
    if (!source_file_name(ctx, path))
        return false;
    const ZoltPictureLayout layout = zolt_row(ctx.module_row).pictures;
    if (layout == ZoltPictureLayout::Gryfon)
        return only_one_picture(ctx);
    report_output(ctx, text_format("Import Picture-File <%s>\r\n", path.c_str()), REPORT_ALL);
    const size_t room = flash_room(ctx.image);
    ZoltPicture second;
    if (!zolt_import_picture(ctx, path, room - std::min(room, first.bytes.size()), second))
        return false;
    if (second.width != first.width || second.height != first.height) {
        report_error(ctx, "Only two pictures with the same size are allowed for buttons!");
        return false;
    }
    // A grey picture (a model with more colours reduces its BMP files to grey) has no rows
    // of its own to join.
    if (is_grey_block(first) || is_grey_block(second))
        return only_one_picture(ctx);
    std::vector<uint8_t>& bytes = first.bytes;
    if (layout == ZoltPictureLayout::Zolt436) {
        if (first.height > ZOLT436_BUTTON_HEIGHT) {
            report_error(ctx, "The Button-Picture is to big (max. Buttonheight 63 dots) !");
            return false;
        }
        bytes[1] = uint8_t(0x80 + 2 * first.height);
    } else {
        bytes.insert(bytes.begin(), 0);
    }
    bytes.insert(bytes.end(), second.bytes.begin() + MODBMP_SHORT_HEADER, second.bytes.end());
    return true;
}

}  // namespace

void zolt_picture_stored(CompileContext& ctx, const ZoltPicture& pic)
{
    if (pic.export_path.empty())
        return;
    std::string error;
    if (!ctx.io.write_file ||
        !ctx.io.write_file(context_host_path(ctx, pic.export_path), pic.export_bytes, error))
        return;
    report_output(ctx, text_format("Export BLG-Image <%s>\r\n", pic.export_path.c_str()),
                  REPORT_ALL);
}

void zolt_picture_keyword(CompileContext& ctx, const KeywordEntry&)
{
    int number = 0;
    std::string path;
    if (!picture_line_start(ctx, number, path))
        return;
    int32_t& slot = ctx.image.picture_table[size_t(number)];
    ZoltPicture picture;
    if (!zolt_import_picture(ctx, path, flash_room(ctx.image), picture))
        return;
    if (ctx.line.find('<', ctx.cursor) != std::string::npos) {
        if (!add_button_picture(ctx, picture))
            return;
    }
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, picture.bytes))
        return;
    slot = start;
    ctx.resources.pictures += 1;
    ctx.resources.picture_bytes += int32_t(picture.bytes.size());
    zolt_picture_stored(ctx, picture);
}

bool zolt_picture_data(CompileContext& ctx, const std::string& path)
{
    ZoltPicture picture;
    if (!zolt_import_picture(ctx, path, flash_room(ctx.image), picture) ||
        !flash_append_checked(ctx, picture.bytes))
        return false;
    zolt_picture_stored(ctx, picture);
    return true;
}
