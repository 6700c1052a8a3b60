#include "zolttft/tft_instruments.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "frontend/compile_driver.h"
#include "frontend/overview_chart.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/i16_block.h"
#include "imaging/formats/imgfile.h"
#include "imaging/picture/imglist_ops.h"
#include "instrument/ins_file.h"
#include "platform/file_io.h"
#include "zolttft/tft_picture_prep.h"
#include "zolttft/tft_pictures.h"
#include "zolttft/tft_resources.h"

namespace {

constexpr int32_t NO_POINT = 123456;  // INSTRUMENTPARAM's fourth value: a position code

// The first block of an instrument file, checked by its CRC. False after a reported error.
bool read_instrument_file(CompileContext& ctx, const std::string& path, std::vector<uint8_t>& block)
{
    report_output(ctx, text_format("Import Instrument <%s>\r\n", path.c_str()), REPORT_ALL);
    const std::string cannot = text_format("cannot load instrument <%s> !", path.c_str());
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, cannot);
        return false;
    }
    // The length field may claim anything: the file is read as it really is (its size looked
    // at first, up to the largest instrument file) and the block is found in those bytes.
    std::vector<uint8_t> bytes;
    const bool failed = file_read_stream(file, bytes, ins_file_max_size()) != PlatformError::NONE;
    std::fclose(file);
    const InsImageBlockView view = ins_image_block_view(bytes);
    if (view.error == InsError::IMAGE_CRC) {
        report_error(
            ctx, text_format("crc is wrong $%04X != $%04X !", view.computed_crc, view.stored_crc));
        return false;
    }
    // A block whose frames lie outside it would have the module read past it: it is
    // refused like a file that cannot be read.
    auto frames = std::make_unique<ImageList>();
    if (failed || view.error != InsError::NONE ||
        view.block.size() < InstrumentImageBlock::HEADER_SIZE ||
        !i16_decode(*frames, view.block, false)) {
        report_error(ctx, cannot);
        return false;
    }
    block.assign(view.block.begin(), view.block.end());
    return true;
}

// The reference point INSTRUMENTPARAM gives for a first picture of width x height.
void reference_point(const CompileContext& ctx, int32_t width, int32_t height, int32_t& x,
                     int32_t& y)
{
    const std::array<int32_t, 4>& p = ctx.settings.instrument_params;
    if (p[3] < NO_POINT) {
        x = p[2];
        y = p[3];
        return;
    }
    const int32_t code = p[2] >= 1 && p[2] <= 9 ? p[2] : 5;
    const int32_t xs[3] = {0, width / 2, width};
    const int32_t ys[3] = {0, height / 2, height};
    x = xs[(code - 1) % 3];
    y = ys[(code - 1) / 3];
}

// Frame 0 is the first file: a copy of it when the files are numbered from 1, the file
// itself when they are numbered from 0 (first_number: the number in the first file's name,
// whatever operands follow the pattern).
bool place_frame_zero(ImageList& list, int32_t first_number)
{
    if (list.first != 1)
        return !list.images[0].empty();
    if (first_number == 1) {
        if (!dib_duplicate(list.images[1], list.images[0]))
            return false;
    } else {
        for (int slot = 1; slot < list.first + list.count; ++slot) {
            list.images[size_t(slot - 1)] = std::move(list.images[size_t(slot)]);
            list.delay[size_t(slot - 1)] = list.delay[size_t(slot)];
        }
        list.images[size_t(list.count)] = DibImage{};
        --list.count;
    }
    list.first = 0;
    ++list.count;
    return true;
}

// An instrument block built from the pictures of a '?' pattern. False after a reported error.
bool build_instrument(CompileContext& ctx, std::vector<uint8_t>& out)
{
    const std::string rest = ctx.line.substr(ctx.cursor);
    if (rest.find('?') == std::string::npos) {
        report_error(ctx, text_format("wrong instrument type %s !", rest.c_str()));
        return false;
    }
    auto lists = std::make_unique<PictureLists>();
    ImageList& list = lists->list;
    std::string file;
    if (!res_import_pictures(ctx, *lists, "Instrument", IMGLIST_SLOTS, file))
        return false;
    if (list.count < 2) {
        report_error(ctx, "an instrument is only possible with 2 or more pictures !");
        return false;
    }
    std::array<int32_t, 2>& angles = ctx.settings.instrument_angles;
    for (size_t i = 0; i < 2; ++i)
        if (const int32_t a = ctx.settings.instrument_params[i]; a >= -180 && a <= 180)
            angles[i] = a;
    const DibImage& first = list.images[list.first];
    PicReference point;
    reference_point(ctx, first.width(), first.height(), point.x, point.y);
    const KeywordSettings& set = ctx.settings;
    pic_remove_border(ctx, list, set.remove_border, &point);
    if (!pic_fit_size(ctx, list, set.max_width, set.max_height, set.max_keep_aspect,
                      set.remove_border))
        return false;
    EncodedBlock block;
    if (!imglist_set_depth(list, 16, 0) || !place_frame_zero(list, lists->first_number) ||
        !imglist_frame_delta(list) || !i16_encode(list, block, RLE_ALWAYS)) {
        report_error(ctx, "cannot convert animation !");
        return false;
    }
    uint8_t* fields = block.data.data() + InstrumentImageBlock::FIELDS_OFFSET;
    put_le16(fields, uint32_t(point.x));
    put_le16(fields + 2, uint32_t(point.y));
    put_le16(fields + 4, uint32_t(tft_instrument_angle(angles[0])));
    put_le16(fields + 6, uint32_t(tft_instrument_angle(angles[1])));
    out = std::move(block.data);
    return true;
}

// EXPORTOVERVIEW 4: the frames as the module shows them, their block (0x100) and pictures
// (0x200) and their chart, and with 0x400 the chart of the frames as stored (each its box).
void export_instrument(CompileContext& ctx, const EncodedBlock& block, int number)
{
    const std::string name = text_format("Instrument%d_%dx", number, int(block.data[17]));
    OverviewOptions chart{.cell_width = int(get_le16(block.data.data() + 18)),
                          .cell_height = int(get_le16(block.data.data() + 20)),
                          .columns = 10,
                          .stretch = OVERVIEW_STRETCH_HALFTONE,
                          .label_font_file = {}};
    auto lists = std::make_unique<PictureLists>();
    if (!i16_decode(lists->list, block.bytes(), true)) {
        report_error(ctx, text_format("cannot export overview <%s.bmp> !", name.c_str()));
        return;
    }
    tft_export_pictures(ctx, lists->list, name + ".G16",
                        ctx.source_dir + text_format("Instrument%d", number));
    overview_export(ctx, name + ".bmp", lists->list, chart);
    if ((ctx.settings.export_overview & 0x400) == 0)
        return;
    chart.stretch = OVERVIEW_STRETCH_COLOUR;
    if (i16_decode(lists->extra, block.bytes(), false))
        overview_export(ctx, name + "_cropped.bmp", lists->extra, chart);
    else
        report_error(ctx, text_format("cannot export overview <%s_cropped.bmp> !", name.c_str()));
}

}  // namespace

int32_t tft_instrument_angle(int32_t angle)
{
    return angle <= 90 ? 90 - angle : 450 - angle;
}

void kw_instrument(CompileContext& ctx, const KeywordEntry&)
{
    int32_t number = 0, page = 0;
    if (!tft_resource_number(ctx, "no Instrumentnumber !", ctx.profile.enc_dialect.list_limit,
                             number, page))
        return;
    if (tft_resource_taken(ctx, TFT_RES_INSTRUMENTS, number, page)) {
        report_error(ctx, text_format("Instrumentnumber %d already exists !", number));
        return;
    }
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size()) {
        report_error(ctx, ctx.profile.no_module_msg);
        return;
    }
    const size_t mark = ctx.cursor;
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    std::vector<uint8_t> block;
    if (imgfile_extension(path) == ".I16") {
        if (!read_instrument_file(ctx, path, block))
            return;
    } else {
        ctx.cursor = mark;
        if (!build_instrument(ctx, block))
            return;
    }
    const ModuleInfo& model = ctx.modules[size_t(ctx.module_row)];
    const int32_t width = int32_t(get_le16(block.data() + 18));
    const int32_t height = int32_t(get_le16(block.data() + 20));
    if (width > model.width || height > model.height) {
        report_error(ctx, text_format("The Instrument is to big (max. %dx%d dots) !", model.width,
                                      model.height));
        return;
    }
    report_output(ctx,
                  text_format("              %d images, size: %dx%d dots, %d bytes\r\n",
                              int(block[17]), width, height, int(block.size())),
                  REPORT_ALL);
    EncodedBlock stored;
    stored.data = std::move(block);
    stored.length = int32_t(stored.data.size());
    auto lists = std::make_unique<PictureLists>();
    tft_replace_big_images(ctx, *lists, stored, 'I', number, "Instrument");
    if (tft_resource_store(ctx, TFT_RES_INSTRUMENTS, number, page, stored.bytes()) &&
        (ctx.settings.export_overview & 4) != 0)
        export_instrument(ctx, stored, number);
}
