#include "zolttft/tft_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/compile_driver.h"
#include "frontend/enc_command.h"
#include "frontend/overview_chart.h"
#include "frontend/picture_file.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/g16_block.h"
#include "imaging/formats/imgfile.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/list_merge.h"
#include "imaging/picture/list_rows.h"
#include "imaging/picture/palette.h"
#include "platform/file_io.h"
#include "zolttft/tft_picture_prep.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_resources.h"

namespace {

// Picture files are read whole, only when their size is within the bound of their kind:
// the largest picture the picture library takes (64 Mi pixels of 4 bytes and the headers),
// or the largest font text (256 glyphs of at most 255 rows of at most 254 characters, each
// behind its code line; comments take some of the rest).
constexpr uint64_t PICTURE_FILE_LIMIT = uint64_t(256) << 20;
constexpr uint64_t FONT_TEXT_FILE_LIMIT = uint64_t(16) << 20;
constexpr int COLOUR_WIDTH = 2;  // RGB565 palettes and pixels

struct PictureKind {
    int32_t table;
    const char* word;  // "Picture": "no Picturenumber !", "Picturenumber %d already exists !"
    int32_t lowest;    // the smallest number
};

constexpr PictureKind PICTURE = {TFT_RES_PICTURES, "Picture", 0};
constexpr PictureKind ANIMATION = {TFT_RES_ANIMATIONS, "Animation", 0};
constexpr PictureKind BUTTON = {TFT_RES_BUTTONS, "Button", 0};
constexpr PictureKind BORDER = {TFT_RES_BORDER, "Border", 1};
constexpr PictureKind PATTERN = {TFT_RES_PATTERN, "Pattern", 1};

uint64_t file_limit(const std::string& path)
{
    return imgfile_extension(path) == ".FXT" ? FONT_TEXT_FILE_LIMIT : PICTURE_FILE_LIMIT;
}

// The file's bytes; false when it cannot be read ("Picturefile is to big !" reported for one
// above its kind's bound, before anything of it is read).
bool read_file_bytes(CompileContext& ctx, const std::string& path, std::vector<uint8_t>& data)
{
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file)
        return false;
    const PlatformError read = file_read_stream(file, data, file_limit(path));
    std::fclose(file);
    if (read == PlatformError::TOO_LARGE)
        report_error(ctx, "Picturefile is to big !");
    return read == PlatformError::NONE;
}

// The room a list of `room`'s pictures leaves for more, its own layout and bytes checked too.
ImgStatus room_status(const ImgListRoom& room)
{
    ImgListRoom empty;
    empty.max_images = UINT32_MAX;
    return img_list_room_check(empty, ImgListAdd{.images = room.images,
                                                 .width = uint64_t(std::max(room.width, 0)),
                                                 .height = room.height,
                                                 .bytes = room.bytes,
                                                 .what = {}});
}

// Loads a picture file into `list` as the source's settings read it (alpha, gamma), within
// `room`: the pictures a directive already has (none for its first file) and the most it takes.
// The file's pictures are checked from its header or table, before they are made, where the
// format has one. A file of more pictures than the room takes reports `too_many`; any other
// refusal "cannot load %s <%s> (<reason>) !".
bool load_pictures(CompileContext& ctx, const char* kind, const std::string& path, ImageList& list,
                   const ImgListRoom& room, const std::string& too_many)
{
    std::vector<uint8_t> data;
    ImgfileReadOptions options;
    options.alpha_threshold = ctx.settings.alpha_threshold;
    options.gamma = ctx.settings.gamma;
    options.fxt_report = [&ctx](const std::string& message, const std::string& file, int line) {
        report_error_location(ctx, message, file, line);
    };
    options.limits.list = room;
    ImgStatus s = ImgError::READ;
    if (read_file_bytes(ctx, path, data)) {
        s = imgfile_load_bytes(list, data, path, 0, options);
        if (s && list.count == 0)
            s = {ImgError::NO_PICTURE, "the file holds no picture"};
        // What the file holds beside what came before (for the formats without a header to
        // check first).
        if (s) {
            const ImgListRoom more = imglist_room(list);
            s = img_list_room_check(room, ImgListAdd{.images = more.images,
                                                     .width = uint64_t(std::max(more.width, 0)),
                                                     .height = more.height,
                                                     .bytes = more.bytes,
                                                     .what = {}});
        }
    }
    if (s)
        return true;
    imglist_free(list);
    if (s.error == ImgError::TOO_MANY)
        report_error(ctx, too_many);
    else
        report_error(ctx,
                     picture_refusal(text_format("cannot load %s <%s> !", kind, path.c_str()), s));
    return false;
}

// The room of a directive's first file: an empty list of at most max pictures.
ImgListRoom first_room(int max)
{
    ImgListRoom room;
    room.max_images = uint32_t(std::max(max, 0));
    return room;
}

// The number and page of a resource directive; false after a reported error.
bool picture_number(CompileContext& ctx, const PictureKind& kind, int32_t& number, int32_t& page)
{
    const std::string missing = text_format("no %snumber !", kind.word);
    if (!tft_resource_number(ctx, missing.c_str(), ctx.profile.enc_dialect.list_limit, number,
                             page))
        return false;
    if (number < kind.lowest) {
        report_error(ctx,
                     text_format("%snumber %d is wrong, (allowed: 1..255) !", kind.word, number));
        return false;
    }
    if (tft_resource_taken(ctx, kind.table, number, page)) {
        report_error(ctx, text_format("%snumber %d already exists !", kind.word, number));
        return false;
    }
    return true;
}

// A resource directive's number, page, pictures and the last file read.
struct Directive {
    int32_t number = 0;
    int32_t page = 0;
    std::string file;
    std::unique_ptr<PictureLists> lists = std::make_unique<PictureLists>();
    ImageList& list() { return lists->list; }
    // The lists' pictures released in slot order, the order in which a list's pictures are
    // made: released the other way round (as a list's own end releases them), each release
    // of a picture at the end of the heap gives that memory back to the system on its own,
    // and a list of many frames costs a system call for every frame.
    ~Directive()
    {
        imglist_free(lists->list);
        imglist_free(lists->extra);
    }
};

// Reads the number, page and at most max pictures of a directive of kind; false after a
// reported error.
bool directive_begin(CompileContext& ctx, const PictureKind& kind, int max, Directive& d)
{
    return picture_number(ctx, kind, d.number, d.page) &&
           res_import_pictures(ctx, *d.lists, kind.word, max, d.file);
}

uint16_t header_u16(const EncodedBlock& block, size_t at)
{
    return block.data.size() >= at + 2 ? get_le16(block.data.data() + at) : 0;
}

uint8_t header_byte(const EncodedBlock& block, size_t at)
{
    return at < block.data.size() ? block.data[at] : 0;
}

// "size: WxH dots, colordepth: N-bit, B bytes" behind indent.
void report_size(CompileContext& ctx, const char* indent, const EncodedBlock& block)
{
    report_output(ctx,
                  text_format("%ssize: %dx%d dots, colordepth: %d-bit, %d bytes\r\n", indent,
                              header_u16(block, 18), header_u16(block, 20), header_byte(block, 10),
                              block.length),
                  REPORT_ALL);
}

// Reports the block's size behind indent, replaces a block too big by dummies (kind letter)
// and stores it; "cannot convert picture !" when it was not encoded.
void store_picture(CompileContext& ctx, Directive& d, const PictureKind& kind, char letter,
                   const char* indent, bool encoded, EncodedBlock& block)
{
    if (!encoded) {
        report_error(ctx, "cannot convert picture !");
        return;
    }
    report_size(ctx, indent, block);
    tft_replace_big_images(ctx, *d.lists, block, letter, d.number, kind.word);
    tft_resource_store(ctx, kind.table, d.number, d.page, block.bytes());
}

// The common preparation of pictures and animations: fit and border.
void fit_and_trim(CompileContext& ctx, ImageList& list)
{
    const KeywordSettings& s = ctx.settings;
    pic_fit_size(ctx, list, s.max_width, s.max_height, s.max_keep_aspect, s.remove_border);
    pic_remove_border(ctx, list, s.remove_border);
}

// A picture as PICTURE, #CL and #UL prepare it, encoded with the DORLE mode.
bool prepare_picture(CompileContext& ctx, ImageList& list, EncodedBlock& block)
{
    const KeywordSettings& s = ctx.settings;
    fit_and_trim(ctx, list);
    pic_limit_depth(ctx, list, s.max_color_depth, s.dithering);
    dib_min_palette(list.images[list.first]);
    return tft_encode_pictures(list, block, s.rle_mode);
}

bool write_block(CompileContext& ctx, ImageList& list, const std::string& path)
{
    EncodedBlock block;
    std::string error;
    if (tft_encode_pictures(list, block, ctx.settings.rle_mode) && ctx.io.write_file &&
        ctx.io.write_file(context_host_path(ctx, path), block.bytes(), error))
        return true;
    report_error(ctx, text_format("Cannot write File %s !", path.c_str()));
    return false;
}

void export_animation(CompileContext& ctx, PictureLists& lists, const EncodedBlock& block,
                      int number, const std::string& last_file)
{
    const int32_t flags = ctx.settings.export_overview;
    const std::string name =
        ctx.source_dir + text_format("Animation%d_%s", number, tft_export_base(last_file).c_str());
    const std::string range = text_format("_%d-%d", header_byte(block, 16), header_byte(block, 17));
    const OverviewOptions chart{.cell_width = header_u16(block, 18),
                                .cell_height = header_u16(block, 20),
                                .columns = 10,
                                .stretch = OVERVIEW_STRETCH_COLOUR,
                                .label_font_file = {}};
    tft_export_pictures(ctx, lists.extra, name + range + ".G16", name);
    if ((flags & 0x400) && ctx.settings.compress != 0) {
        write_block(ctx, lists.list, name + range + "_difference.G16");
        overview_export(ctx, name + range + "_difference.bmp", lists.list, chart);
    }
    overview_export(ctx, name + range + ".bmp", lists.extra, chart);
}

// The nine 8 x 8 tiles of a 24 x 24 picture of one byte per dot, row by row.
void border_tiles(const uint8_t* picture, std::vector<uint8_t>& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 8; ++y) {
                const uint8_t* row = picture + (8 * r + y) * 24 + 8 * c;
                out.insert(out.end(), row, row + 8);
            }
}

// The palette count, key flag, key and palette of an 8-bit block, and where entry i's dots
// are (nullptr when they are not all inside the block).
struct SmallBlock {
    std::vector<uint8_t> head;
    const EncodedBlock* block = nullptr;
    const uint8_t* dots(size_t entry, size_t bytes) const
    {
        const std::vector<uint8_t>& d = block->data;
        const size_t count = d[13] == 0 ? 256 : d[13];
        const size_t at =
            ImageBlock::HEADER_SIZE + COLOUR_WIDTH * count + entry * ImageBlock::ENTRY_SIZE;
        if (at + 8 > d.size())
            return nullptr;
        const size_t offset = size_t(d[at + 4]) | size_t(d[at + 5]) << 8 | size_t(d[at + 6]) << 16;
        return offset + bytes <= d.size() ? d.data() + offset : nullptr;
    }
};

// Border and pattern records store their palette count in one byte: a picture of 256
// colours is refused rather than stored with a count the module reads as none.
bool small_block(CompileContext& ctx, ImageList& list, SmallBlock& out, EncodedBlock& block)
{
    // A failed conversion shows as a block of another depth.
    (void)imglist_set_depth(list, 8, 0);
    if (!tft_encode_pictures(list, block, RLE_OFF) || block.data[10] != 8) {
        report_error(ctx, "cannot convert picture !");
        return false;
    }
    const uint8_t count = block.data[13];
    if (count == 0) {
        report_error(ctx, "too many colors (max 255) !");
        return false;
    }
    out.block = &block;
    out.head = {count, block.data[11], block.data[12]};
    const uint8_t* palette = block.data.data() + ImageBlock::HEADER_SIZE;
    out.head.insert(out.head.end(), palette, palette + COLOUR_WIDTH * count);
    return true;
}

}  // namespace

std::string tft_export_base(const std::string& file)
{
    std::string base = file.substr(file.find_last_of('/') + 1);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos)
        base[dot] = '_';
    return base;
}

void tft_export_pictures(CompileContext& ctx, ImageList& list, const std::string& block_path,
                         const std::string& series_base)
{
    const int32_t flags = ctx.settings.export_overview;
    if (flags & 0x100)
        write_block(ctx, list, block_path);
    if ((flags & 0x200) && !imglist_save_bmp_series(list, context_host_path(ctx, series_base)))
        report_error(ctx, text_format("Cannot write File %s !", series_base.c_str()));
}

bool tft_encode_pictures(ImageList& list, EncodedBlock& block, int rle_mode)
{
    block.option = COLOUR_WIDTH;
    return bool(g16_encode(list, block, rle_mode));
}

bool res_import_pictures(CompileContext& ctx, PictureLists& lists, const char* kind, int max,
                         std::string& last_file)
{
    std::string path;
    if (!source_file_name(ctx, path))
        return false;
    FileList matches = ctx.files;
    lists.first_number = matches.first_number;
    size_t next = 0;
    if (!matches.names.empty())
        path = matches.dir + matches.names[next++];
    report_output(ctx, text_format("Import %s <%s>\r\n", kind, path.c_str()), REPORT_ALL);
    ImageList& list = lists.list;
    const std::string too_many_images = text_format("too much images in file (max %d)!", max);
    if (!load_pictures(ctx, kind, path, list, first_room(max), too_many_images))
        return false;
    if (list.count > max) {
        report_error(ctx, too_many_images);
        return false;
    }
    last_file = path;
    const std::string too_many_files = text_format("too much files (max %d)!", max);
    ListMerge merge(list);
    for (;;) {
        // The pattern's matches first; then any further operand of the line.
        if (next < matches.names.size()) {
            path = matches.dir + matches.names[next++];
        } else if (ctx.line.find('<', ctx.cursor) != std::string::npos) {
            if (!source_file_name(ctx, path))
                return false;
            matches = ctx.files;
            next = 0;
            if (!matches.names.empty())
                path = matches.dir + matches.names[next++];
        } else {
            if (!merge.finish()) {
                report_error(ctx, "cannot convert picture !");
                return false;
            }
            pic_make_transparent(list, ctx.settings.transparency);
            return true;
        }
        report_output(ctx, std::string(std::strlen(kind), ' ') + "        <" + path + ">\r\n",
                      REPORT_ALL);
        // Within what the pictures before hold once they share one palette with it.
        ImgListRoom room = merge.room();
        room.max_images = uint32_t(std::max(max, 0));
        if (!load_pictures(ctx, kind, path, lists.extra, room, too_many_files))
            return false;
        last_file = path;
        // One palette with the pictures before (lists without one fail at the encoder), worked
        // out file by file and made once at the end, at a depth the new pictures may raise.
        const int end = merge.append(lists.extra);
        if (list.count > max || end > IMGLIST_SLOTS) {
            report_error(ctx, too_many_files);
            return false;
        }
        if (ImgStatus s = room_status(merge.room()); !s) {
            report_error(
                ctx, picture_refusal(text_format("cannot load %s <%s> !", kind, path.c_str()), s));
            return false;
        }
    }
}

void tft_replace_big_images(CompileContext& ctx, PictureLists& lists, EncodedBlock& block,
                            char kind, int number, const char* what)
{
    const KeywordSettings& s = ctx.settings;
    if (s.dummy_kinds.find(kind) == std::string::npos || block.length <= s.dummy_size_limit)
        return;
    if (kind == 'I') {
        if (!pic_dummy_instrument(lists.list, block, number))
            return;
    } else {
        pic_make_dummies(lists.list, kind, number);
        EncodedBlock dummy;
        if (!tft_encode_pictures(lists.list, dummy, RLE_AUTO))
            return;
        if (kind == 'F')
            pic_share_dummy_glyphs(dummy);
        block = std::move(dummy);
    }
    const bool one = std::strcmp(what, "Picture") == 0;
    report_output(ctx,
                  text_format("               %s > %dkB, replace with %s, %d bytes\r\n", what,
                              s.dummy_size_limit / 1024,
                              one ? "a small dummy image" : "small dummy images", block.length),
                  REPORT_ALL);
}

void kw_picture(CompileContext& ctx, const KeywordEntry&)
{
    Directive d;
    if (!directive_begin(ctx, PICTURE, 1, d))
        return;
    EncodedBlock block;
    const bool encoded = prepare_picture(ctx, d.list(), block);
    store_picture(ctx, d, PICTURE, 'P', "               ", encoded, block);
}

void kw_animation(CompileContext& ctx, const KeywordEntry&)
{
    Directive d;
    if (!directive_begin(ctx, ANIMATION, IMGLIST_SLOTS, d))
        return;
    ImageList& list = d.list();
    if (list.count < 2) {
        report_error(ctx, "an animation is only possible with 2 or more pictures !");
        return;
    }
    const KeywordSettings& s = ctx.settings;
    fit_and_trim(ctx, list);
    // The copy serves only the exports.
    const bool exports = (s.export_overview & 2) != 0;
    if (exports && imglist_copy(list, d.lists->extra)) {
        imglist_min_palette(d.lists->extra);
        if (d.lists->extra.images[d.lists->extra.first].bpp() > s.max_color_depth)
            (void)imglist_set_depth(d.lists->extra, s.max_color_depth, 0);
    }
    if (s.compress != 0) {
        pic_difference_frames(list);
        imglist_min_palette(list);
    }
    if (list.images[list.first].bpp() > s.max_color_depth)
        (void)imglist_set_depth(list, s.max_color_depth, 0);  // else stored deeper
    EncodedBlock block;
    if (!tft_encode_pictures(list, block, s.rle_mode)) {
        report_error(ctx, "cannot convert animation !");
        return;
    }
    if (s.compress != 0)
        block.data[11] = 2;  // the frames after the first are differences
    report_output(ctx,
                  text_format("                 image number: %d..%d, size: %dx%d dots, "
                              "colordepth: %d-bit, %d bytes\r\n",
                              header_byte(block, 16), header_byte(block, 17), header_u16(block, 18),
                              header_u16(block, 20), header_byte(block, 10), block.length),
                  REPORT_ALL);
    tft_replace_big_images(ctx, *d.lists, block, 'A', d.number, "Animation");
    if (!tft_resource_store(ctx, ANIMATION.table, d.number, d.page, block.bytes()))
        return;
    if (exports && d.lists->extra.count > 0)
        export_animation(ctx, *d.lists, block, d.number, d.file);
}

void kw_button(CompileContext& ctx, const KeywordEntry&)
{
    Directive d;
    if (!directive_begin(ctx, BUTTON, 2, d))
        return;
    ImageList& list = d.list();
    const DibImage& a = list.images[list.first];
    const DibImage& b = list.images[list.first + list.count - 1];
    if (a.width() != b.width() || a.height() != b.height()) {
        report_error(ctx, "Only two Buttons with the same size are allowed!");
        return;
    }
    const KeywordSettings& s = ctx.settings;
    imglist_min_palette(list);
    pic_fit_size(ctx, list, s.max_width, s.max_height, s.max_keep_aspect, s.remove_border);
    pic_limit_depth(ctx, list, s.max_color_depth, s.dithering);
    EncodedBlock block;
    const bool encoded = tft_encode_pictures(list, block, s.rle_mode);
    store_picture(ctx, d, BUTTON, 'B', "              ", encoded, block);
}

void kw_border(CompileContext& ctx, const KeywordEntry&)
{
    Directive d;
    if (!directive_begin(ctx, BORDER, 2, d))
        return;
    ImageList& list = d.list();
    const DibImage& a = list.images[list.first];
    const DibImage& b = list.images[list.first + list.count - 1];
    if (a.width() != 24 || a.height() != 24 || b.width() != 24 || b.height() != 24) {
        report_error(ctx, "only 24x24 Border are supported !");
        return;
    }
    if (a.bpp() > 4)
        imglist_min_palette(list);
    EncodedBlock block;
    SmallBlock small;
    if (!small_block(ctx, list, small, block))
        return;
    const bool two = block.data[16] != block.data[17];
    std::vector<uint8_t> record = {uint8_t(two ? 2 : 1)};
    record.insert(record.end(), small.head.begin(), small.head.end());
    for (size_t entry = 0; entry < (two ? 2u : 1u); ++entry) {
        const uint8_t* dots = small.dots(entry, 24 * 24);
        if (!dots) {
            report_error(ctx, "cannot convert picture !");
            return;
        }
        border_tiles(dots, record);
    }
    tft_resource_store(ctx, BORDER.table, d.number, d.page, record);
}

void kw_pattern(CompileContext& ctx, const KeywordEntry&)
{
    Directive d;
    if (!directive_begin(ctx, PATTERN, 1, d))
        return;
    ImageList& list = d.list();
    DibImage& picture = list.images[list.first];
    if (picture.width() != 8 || picture.height() != 8) {
        report_error(ctx, "only 8x8 pattern are supported !");
        return;
    }
    if (picture.bpp() > 4)
        dib_min_palette(picture);
    EncodedBlock block;
    SmallBlock small;
    if (!small_block(ctx, list, small, block))
        return;
    const uint8_t* dots = small.dots(0, 64);
    if (!dots) {
        report_error(ctx, "cannot convert picture !");
        return;
    }
    std::vector<uint8_t> record = small.head;
    record.insert(record.end(), dots, dots + 64);
    tft_resource_store(ctx, PATTERN.table, d.number, d.page, record);
}

bool tft_picture_command(CompileContext& ctx, std::vector<uint8_t>& command,
                         const CommandRule& rule)
{
    if (!enc_read_steps(ctx, command, rule.sig, 0, rule.sig.count)) {
        report_error(ctx, ENC_COUNT_MSG);
        return false;
    }
    std::string path;
    if (!source_file_name(ctx, path)) {
        if (command.size() > 1 && command[1] == 'C')
            report_error(ctx, ENC_COUNT_MSG);
        return false;
    }
    auto lists = std::make_unique<PictureLists>();
    ImageList& list = lists->list;
    const std::string single = "it is only possible to load single Bitmaps !";
    if (!load_pictures(ctx, "picture", path, list, first_room(1), single))
        return false;
    if (list.count > 1) {
        report_error(ctx, single);
        return false;
    }
    pic_make_transparent(list, ctx.settings.transparency);
    EncodedBlock block;
    if (!prepare_picture(ctx, list, block)) {
        report_error(ctx, text_format("cannot convert picture %s !", path.c_str()));
        return false;
    }
    command.insert(command.end(), block.data.begin(), block.data.end());
    return enc_append_command(ctx, command);
}

namespace {

class TftResources : public ExprResources {
public:
    explicit TftResources(CompileContext& ctx) : ctx_(ctx) {}

    int32_t resource_extent(ExprResourceKind kind, int32_t number, int32_t page,
                            char selector) override
    {
        if (number < 0 || number > 255 || page < 0 || page > 15 ||
            (selector != 'W' && selector != 'H'))
            return 0;
        const int32_t table = kind == ExprResourceKind::Picture     ? TFT_RES_PICTURES
                              : kind == ExprResourceKind::Animation ? TFT_RES_ANIMATIONS
                              : kind == ExprResourceKind::Button    ? TFT_RES_BUTTONS
                                                                    : TFT_RES_INSTRUMENTS;
        int32_t at = lookup(table, number, page);
        if (at == FLASH_UNSET && page > 0)
            at = lookup(table, number, 0);
        const FlashImage& image = ctx_.image;
        const size_t field = size_t(at) + (selector == 'W' ? 18 : 20);
        if (at == FLASH_UNSET || at < 0 || field + 2 > size_t(image.second_length) ||
            field + 2 > image.second.size())
            return 0;
        return get_le16(image.second.view(field, 2).data());
    }

    const ExprFont* font(int32_t number, int32_t page) override
    {
        return tft_font_from_block(tft_resource_lookup(ctx_, TFT_RES_FONTS, number, page), font_)
                   ? &font_
                   : nullptr;
    }

    std::string string_resource(int32_t number, int32_t page) override
    {
        const std::span<const uint8_t> bytes =
            tft_resource_lookup(ctx_, TFT_RES_STRINGS, number, page);
        return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0)));
    }

private:
    int32_t lookup(int32_t table, int32_t number, int32_t page) const
    {
        const size_t i = tft_resource_index(table, number, page);
        const FlashTable<int32_t>& t = ctx_.image.resource_table;
        return i < t.size() ? t[i] : FLASH_UNSET;
    }

    CompileContext& ctx_;
    ExprFont font_;
};

}  // namespace

std::unique_ptr<ExprResources> tft_image_resources(CompileContext& ctx)
{
    return std::make_unique<TftResources>(ctx);
}
