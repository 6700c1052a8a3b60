// The picture-file loaders: the extension picks a reader from the caller's tables, the first
// group (single pictures into slot 1) before the second (lists); a first-group reader that
// fails is not followed by another format.
#include <algorithm>
#include <cctype>

#include "imaging/formats/bh7_format.h"
#include "imaging/formats/blg_format.h"
#include "imaging/formats/blh_format.h"
#include "imaging/formats/blv_format.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/border.h"
#include "imaging/codecs/gif_load.h"
#include "imaging/fonts/font_text.h"
#include "imaging/formats/g16_block.h"
#include "imaging/formats/imgfile.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/codecs/png_read.h"
#include "imaging/picture/resize.h"
#include "imaging/picture/modbmp_file.h"
#include "imaging/codecs/tga.h"

namespace {

// One value per reader, not per extension: .RLE goes to Bmp and .G24 to G16.
enum class Format { Bmp, Bh7, Blh, Blv, Blg, Jpg, Tga, Png, Gif, Fxt, G16 };

// The extension is matched exactly by find, so it must be written as imgfile_extension returns it:
// in upper case, with the dot.
struct Reader {
    const char* extension;
    Format format;
};

// The loaders' tables, in the order the extensions are tested.
constexpr Reader LOAD_FIRST[] = {
    {.extension = ".BMP", .format = Format::Bmp}, {.extension = ".BH7", .format = Format::Bh7},
    {.extension = ".BLH", .format = Format::Blh}, {.extension = ".BLV", .format = Format::Blv},
    {.extension = ".JPG", .format = Format::Jpg}, {.extension = ".TGA", .format = Format::Tga},
    {.extension = ".PNG", .format = Format::Png},
};
constexpr Reader LOAD_SECOND[] = {
    {.extension = ".FXT", .format = Format::Fxt},
    {.extension = ".G16", .format = Format::G16},
    {.extension = ".G24", .format = Format::G16},
    {.extension = ".GIF", .format = Format::Gif},
};
// Only this loader takes .RLE and .BLG; .G24 is in the other two loaders' tables but not in this
// one's.
constexpr Reader EDIT_FIRST[] = {
    {.extension = ".BMP", .format = Format::Bmp}, {.extension = ".RLE", .format = Format::Bmp},
    {.extension = ".PNG", .format = Format::Png}, {.extension = ".BLG", .format = Format::Blg},
    {.extension = ".BLV", .format = Format::Blv}, {.extension = ".BLH", .format = Format::Blh},
    {.extension = ".BH7", .format = Format::Bh7}, {.extension = ".JPG", .format = Format::Jpg},
    {.extension = ".TGA", .format = Format::Tga},
};
constexpr Reader EDIT_SECOND[] = {
    {.extension = ".FXT", .format = Format::Fxt},
    {.extension = ".G16", .format = Format::G16},
    {.extension = ".GIF", .format = Format::Gif},
};
constexpr Reader FRAME_FIRST[] = {
    {.extension = ".BMP", .format = Format::Bmp},
    {.extension = ".TGA", .format = Format::Tga},
    {.extension = ".PNG", .format = Format::Png},
};
constexpr Reader FRAME_SECOND[] = {
    {.extension = ".G16", .format = Format::G16},
    {.extension = ".G24", .format = Format::G16},
    {.extension = ".GIF", .format = Format::Gif},
};

// Runs one reader on the file's bytes into the list (slot 1 for single pictures).
ImgStatus run_reader(Format format, std::span<const uint8_t> file, const std::string& name,
                     ImageList& list, int mirror, const ImgfileReadOptions& options)
{
    // The readers that get only this slot cannot set the list's count and first; load_by_tables
    // does so after success.
    DibImage& slot = list.images[1];
    switch (format) {
    case Format::Bmp: {
        BmpReadOptions bmp;
        bmp.alpha_threshold = options.alpha_threshold;
        bmp.fixed_bgra = options.bmp_fixed_bgra;
        bmp.limits = options.limits;
        return bmp_load_bytes(list, file, bmp);
    }
    case Format::Bh7: return bh7_decode(file, slot);
    case Format::Blh: return blh_decode(file, mirror, slot);
    case Format::Blv: return blv_decode(file, slot);
    case Format::Blg: return blg_decode(file, list);
    case Format::Jpg: return jpeg_decode(file, slot, JpegReadOptions{.limits = options.limits});
    case Format::Tga:
        return tga_load_bytes(list, file,
                              TgaReadOptions{.alpha_threshold = options.alpha_threshold,
                                             .min_palette = options.tga_min_palette,
                                             .limits = options.limits});
    case Format::Png: {
        const PngReadOptions png{.alpha_threshold = options.alpha_threshold,
                                 .gamma = options.gamma,
                                 .palette1_as_4bit = options.png_palette1_as_4bit,
                                 .full_tables = options.png_full_tables,
                                 .key_search = options.key_search,
                                 .limits = options.limits};
        return png_decode(file, slot, list.transparent, list.key, png);
    }
    case Format::Gif: {
        if (ImgStatus s = gif_load_bytes(list, file, GifReadOptions{.limits = options.limits}); !s)
            return s;
        // A GIF read without error may still have given no picture; that counts as a failure here,
        // so a successful GIF load never has count 0.
        if (list.count == 0)
            return {ImgError::NO_PICTURE, "the file holds no picture"};
        return {};
    }
    case Format::Fxt: return fxt_read_bytes(list, file, name, options.fxt_report);
    case Format::G16: return g16_read_bytes(list, file, G16ReadOptions{.limits = options.limits});
    }
    return ImgError::FILE_TYPE;
}

// The two groups one loader accepts. The group decides what follows a read: a reader from first
// gives a single picture in slot 1, while after one from second the list stays as the reader left
// it.
struct Tables {
    std::span<const Reader> first;
    std::span<const Reader> second;
};

const Reader* find(std::span<const Reader> table, const std::string& extension)
{
    for (const Reader& r : table)
        if (extension == r.extension)
            return &r;
    return nullptr;
}

// FILE_TYPE unless the extension has a reader in the tables.
ImgStatus known_type(const Tables& tables, const std::string& extension)
{
    if (extension.empty())
        return {ImgError::FILE_TYPE, "the file name has no extension"};
    if (!find(tables.first, extension) && !find(tables.second, extension))
        return {ImgError::FILE_TYPE, extension};
    return {};
}

// The common walk of the loaders. Sets single when a first-group reader succeeded (count 1,
// first 1).
ImgStatus load_by_tables(ImageList& list, std::span<const uint8_t> file, const std::string& name,
                         const Tables& tables, int mirror, const ImgfileReadOptions& options,
                         bool& single)
{
    // Freed before the type check, so that a name of unknown type also leaves the list empty.
    imglist_free(list);
    single = false;
    const std::string extension = imgfile_extension(name);
    if (ImgStatus s = known_type(tables, extension); !s)
        return s;
    const Reader* first = find(tables.first, extension);
    // Not null when first is null, because known_type found the extension in one of the two
    // tables.
    const Reader* second = first ? nullptr : find(tables.second, extension);
    ImgStatus result =
        run_reader(first ? first->format : second->format, file, name, list, mirror, options);
    // A reader may fail after filling part of the list, so it is emptied again.
    if (!result) {
        imglist_free(list);
        return result;
    }
    if (first) {
        list.count = 1;
        list.first = 1;
        single = true;
    }
    return {};
}

// Reads the file for a loader, after checking that its extension has a reader at all.
ImgStatus load_path(ImageList& list, const std::string& path, const Tables& tables, int mirror,
                    const ImgfileReadOptions& options, bool& single)
{
    imglist_free(list);
    single = false;
    // Tested before the file is read, so an unknown type costs no file access. load_by_tables
    // makes the same test, as imgfile_load_bytes enters there directly.
    if (ImgStatus s = known_type(tables, imgfile_extension(path)); !s)
        return s;
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file, DIB_MAX_BLOCK + 1024); !s)
        return s;
    return load_by_tables(list, file, path, tables, mirror, options, single);
}

// A picture of exactly the maximum size is not larger; one side over is enough.
bool larger_than(const DibImage& dib, const ImgfileEditOptions& o)
{
    return dib.width() > o.max_width || dib.height() > o.max_height;
}

// Squares of 8 or 24 pixels keep their border in the last step of imgfile_load_for_edit; the
// earlier cut for oversized pictures does not ask this.
bool exempt_square(const DibImage& dib)
{
    return dib.width() == dib.height() && (dib.width() == 8 || dib.width() == 24);
}

}  // namespace

std::string imgfile_extension(const std::string& path)
{
    // Both separators count on every platform. For "pics.v2/logo" the last dot lies before the
    // name, so the result is empty; "a/b.tar.gz" gives .GZ, and a file named just .bmp gives .BMP.
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name)
        return {};
    std::string ext = path.substr(dot);
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

ImgStatus imgfile_load_bytes(ImageList& list, std::span<const uint8_t> file,
                             const std::string& name, int mirror, const ImgfileReadOptions& options)
{
    bool single = false;
    return load_by_tables(list, file, name, Tables{LOAD_FIRST, LOAD_SECOND}, mirror, options,
                          single);
}

ImgStatus imgfile_load(ImageList& list, const std::string& path, int mirror,
                       const ImgfileReadOptions& options)
{
    bool single = false;
    return load_path(list, path, Tables{LOAD_FIRST, LOAD_SECOND}, mirror, options, single);
}

ImgStatus imgfile_load_frame(ImageList& list, const std::string& path,
                             const ImgfileReadOptions& options)
{
    // The mirror flag is passed as 0; run_reader hands it only to the .BLH reader, and neither
    // frame table names that format.
    bool single = false;
    return load_path(list, path, Tables{FRAME_FIRST, FRAME_SECOND}, 0, options, single);
}

ImgStatus imgfile_load_for_edit(ImageList& list, const std::string& path, int mirror,
                                const ImgfileEditOptions& options, int& converted_out)
{
    bool single = false;
    if (ImgStatus s =
            load_path(list, path, Tables{EDIT_FIRST, EDIT_SECOND}, mirror, options.read, single);
        !s)
        return s;

    const std::string extension = imgfile_extension(path);
    // Judged by the extension alone. Kept in a local until the end, so that a failure below leaves
    // the caller's value as it was.
    int converted = extension == ".JPG" || extension == ".TGA" || extension == ".GIF";
    // Points into the list, so it must not be used after imglist_free; null means no key, and then
    // modes 3 and 4 cut nothing.
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    const int remove = options.remove_border;
    if (single && larger_than(list.images[1], options)) {
        DibImage& p = list.images[1];
        converted = 1;
        // Modes 2 and 4 act only here, on oversized pictures, while 1 and 3 can act again below.
        // The status is dropped: the size is measured again next, and a picture still too large is
        // scaled.
        if (remove == 1 || remove == 2)
            (void)dib_autocrop(p);
        else if (key && (remove == 3 || remove == 4))
            (void)dib_remove_border(p, *key);
        // With a maximum of 800 x 600, a picture of 820 x 620 that the cut brings down to 800 x
        // 600 is not scaled and on_scale_down is not called, yet converted stays 1.
        if (larger_than(p, options)) {
            if (options.on_scale_down)
                options.on_scale_down();
            if (ImgStatus s = dib_scale(p, options.max_width, options.max_height, 1, key); !s) {
                imglist_free(list);
                return s;
            }
        }
    }
    // Also true for a .FXT, .G16 or .GIF list holding one picture, so the slot is list.first
    // rather than 1.
    if (list.count == 1) {
        DibImage& p = list.images[list.first];
        if (p.bpp() > 1 && !exempt_square(p)) {
            // Starts as success, and stays so when neither branch runs.
            ImgStatus cut;
            if (remove == 1)
                cut = dib_autocrop(p);
            else if (key && remove == 3)
                cut = dib_remove_border(p, *key);
            // Unlike the first cut, a failure here fails the load, and the list is emptied as for
            // any failed load.
            if (!cut) {
                imglist_free(list);
                return cut;
            }
        }
    }
    converted_out = converted;
    return {};
}
