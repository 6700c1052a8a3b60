// The picture-file loaders: the extension picks a reader from the caller's tables, the first
// group (single pictures into slot 1) before the second (lists); a first-group reader that
// fails is not followed by another format.
#include <algorithm>
#include <cctype>

#include "imaging/bh7_format.h"
#include "imaging/blg_format.h"
#include "imaging/blh_format.h"
#include "imaging/blv_format.h"
#include "imaging/bmp.h"
#include "imaging/border.h"
#include "imaging/gif_load.h"
#include "imaging/font_text.h"
#include "imaging/g16_block.h"
#include "imaging/imgfile.h"
#include "imaging/jpeg.h"
#include "imaging/png_read.h"
#include "imaging/resize.h"
#include "platform/file_io.h"

namespace {

// Names a reader, not an extension: .RLE shares the BMP reader and .G24 the .G16 one.
enum class Format { Bmp, Bh7, Blh, Blv, Blg, Jpg, Tga, Png, Gif, Fxt, G16 };

// The extension must be in upper case with its dot, because find() compares it exactly with what
// imgfile_extension returns.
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
// Readers in a second table fill the list's count and first themselves; load_by_tables sets these
// only for a first table.
constexpr Reader LOAD_SECOND[] = {
    {.extension = ".FXT", .format = Format::Fxt},
    {.extension = ".G16", .format = Format::G16},
    {.extension = ".G24", .format = Format::G16},
    {.extension = ".GIF", .format = Format::Gif},
};
constexpr Reader EDIT_FIRST[] = {
    {.extension = ".BMP", .format = Format::Bmp}, {.extension = ".RLE", .format = Format::Bmp},
    {.extension = ".PNG", .format = Format::Png}, {.extension = ".BLG", .format = Format::Blg},
    {.extension = ".BLV", .format = Format::Blv}, {.extension = ".BLH", .format = Format::Blh},
    {.extension = ".BH7", .format = Format::Bh7}, {.extension = ".JPG", .format = Format::Jpg},
    {.extension = ".TGA", .format = Format::Tga},
};
// There is no .G24 entry here, so the editor refuses such a file as an unknown type before reading
// it.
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
int run_reader(Format format, std::span<const uint8_t> file, ImageList& list, int mirror,
               const ImgfileReadOptions& options, std::string& why)
{
    // Slot 1 must exist even in a list that has just been freed, since single-picture readers
    // write straight into it.
    DibImage& slot = list.images[1];
    switch (format) {
    case Format::Bmp: {
        BmpReadOptions bmp;
        bmp.alpha_step = true;
        bmp.alpha_threshold = options.alpha_threshold;
        bmp.variant = options.bmp;
        BmpKeyResult key;
        if (!bmp_decode(file, slot, bmp, &key))
            return 0;
        // The key is copied only when the decoder found transparency; otherwise the list stays as
        // imglist_free left it.
        if (key.transparent) {
            list.transparent = 1;
            list.key = key.key;
        }
        return 1;
    }
    case Format::Bh7: return bh7_decode(file, slot);
    case Format::Blh: return blh_decode(file, mirror, slot);
    case Format::Blv: return blv_decode(file, slot);
    case Format::Blg: return blg_decode(file, list);
    case Format::Jpg: return jpeg_decode(file, slot, &why);
    case Format::Tga: {
        if (!tga_decode_bytes(file, slot, list.transparent, list.key, options.alpha_threshold))
            return 0;
        // Only 8-bit pictures have their colour table reduced, and only for the standard program;
        // others keep the table as read.
        if (slot.bpp() == 8 && options.tga == TgaProgram::Standard)
            dib_min_palette(slot);
        return 1;
    }
    case Format::Png:
        return png_decode(file, slot, list.transparent, list.key, options.alpha_threshold,
                          options.gamma, options.png);
    case Format::Gif:
        if (!gif_load_bytes(list, file))
            return 0;
        // A GIF that parses but yields no picture counts as a failure, so that success means there
        // is something to show.
        if (list.count == 0) {
            why = "the file holds no picture";
            return 0;
        }
        return 1;
    case Format::Fxt:
        if (fxt_read_bytes(list, file, ""))
            return 1;
        why = "not a valid font text";
        return 0;
    case Format::G16: return g16_read_bytes(list, file, &why);
    }
    return 0;
}

// Holds views only; the tables are constants of this file and outlive every call.
struct Tables {
    std::span<const Reader> first;
    std::span<const Reader> second;
};

// Returns the matching entry, or null when the table has none.
const Reader* find(std::span<const Reader> table, const std::string& extension)
{
    for (const Reader& r : table)
        if (extension == r.extension)
            return &r;
    return nullptr;
}

// The common walk of the loaders. Returns the result; sets single when a first-group reader
// succeeded (count 1, first 1).
int load_by_tables(ImageList& list, std::span<const uint8_t> file, const std::string& name,
                   const Tables& tables, int mirror, const ImgfileReadOptions& options,
                   std::string& why, bool& single)
{
    single = false;
    const std::string extension = imgfile_extension(name);
    const Reader* first = find(tables.first, extension);
    const Reader* second = first ? nullptr : find(tables.second, extension);
    // Stays 0 when neither table knows the extension, which imgfile_load_bytes can meet because it
    // does not check beforehand.
    int result = 0;
    if (first) {
        result = run_reader(first->format, file, list, mirror, options, why);
        if (result >= 1) {
            list.count = 1;
            list.first = 1;
            single = true;
        }
    } else if (second) {
        result = run_reader(second->format, file, list, mirror, options, why);
    }
    // Also discards whatever a failing reader had already stored, so the caller gets an empty
    // list.
    if (result < 1)
        imglist_free(list);
    return result;
}

// Reads the file for a loader, after checking that its extension has a reader at all.
int load_path(ImageList& list, const std::string& path, const Tables& tables, int mirror,
              const ImgfileReadOptions& options, std::string* error, bool& single)
{
    // The old pictures go first, so a refused extension or an unreadable file also leaves the list
    // empty.
    imglist_free(list);
    single = false;
    const std::string extension = imgfile_extension(path);
    std::string why;
    if (extension.empty() || (!find(tables.first, extension) && !find(tables.second, extension))) {
        if (error)
            *error = extension.empty() ? "the file name has no extension"
                                       : "unknown picture file type " + extension;
        return 0;
    }
    std::vector<uint8_t> file;
    if (!file_read_all(path, file, DIB_MAX_BLOCK + 1024)) {
        if (error)
            *error = "cannot read " + path;
        return 0;
    }
    const int result = load_by_tables(list, file, path, tables, mirror, options, why, single);
    // A reader's own reason wins. Without one, "a.png" gives "a.png: not a valid PNG picture";
    // substr(1) is valid because an empty extension was turned away above.
    if (result < 1 && error)
        *error =
            path + ": " + (why.empty() ? "not a valid " + extension.substr(1) + " picture" : why);
    return result;
}

// One side over its limit is enough, and a side equal to it still fits: with 800 x 800, 801 x 10
// is too large.
bool larger_than(const DibImage& dib, const PixelForgeSettings& s)
{
    return dib.width() > s.max_width || dib.height() > s.max_height;
}

bool exempt_square(const DibImage& dib)
{
    return dib.width() == dib.height() && (dib.width() == 8 || dib.width() == 24);
}

}  // namespace

std::string imgfile_extension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    // The last dot of the whole path may belong to a directory: in "a.b/pic" it stands at 1,
    // before the name at 4, so the result is empty. "pic." gives just ".".
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name)
        return {};
    std::string ext = path.substr(dot);
    // Taking unsigned char keeps bytes above 127 from reaching toupper as negative values, for
    // which it is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

int imgfile_load_bytes(ImageList& list, std::span<const uint8_t> file, const std::string& name,
                       int mirror, const ImgfileReadOptions& options, std::string* error)
{
    imglist_free(list);
    std::string why;
    bool single = false;
    const int result = load_by_tables(list, file, name, Tables{LOAD_FIRST, LOAD_SECOND}, mirror,
                                      options, why, single);
    if (result < 1 && error)
        *error = why.empty() ? "not a valid picture" : why;
    return result;
}

int imgfile_load(ImageList& list, const std::string& path, int mirror,
                 const ImgfileReadOptions& options, std::string* error)
{
    bool single = false;
    return load_path(list, path, Tables{LOAD_FIRST, LOAD_SECOND}, mirror, options, error, single);
}

// Works on a copy of the options, where the BMP and PNG variants are replaced; the Targa choice,
// threshold and gamma remain the caller's. Mirroring is off.
int imgfile_load_frame(ImageList& list, const std::string& path, const ImgfileReadOptions& options,
                       std::string* error)
{
    bool single = false;
    ImgfileReadOptions hardcopy = options;
    hardcopy.bmp = BmpVariant::Hardcopy;
    hardcopy.png = PngProgram::Hardcopy;
    return load_path(list, path, Tables{FRAME_FIRST, FRAME_SECOND}, 0, hardcopy, error, single);
}

int imgfile_load_for_edit(ImageList& list, const std::string& path, int mirror,
                          PixelForgeState& editor, std::string* error)
{
    const PixelForgeSettings& s = editor.settings;
    ImgfileReadOptions options;
    options.alpha_threshold = s.alpha_threshold;
    options.gamma = s.do_gamma;
    bool single = false;
    int result =
        load_path(list, path, Tables{EDIT_FIRST, EDIT_SECOND}, mirror, options, error, single);
    if (result < 1)
        return result;

    const std::string extension = imgfile_extension(path);
    int converted = extension == ".JPG" || extension == ".TGA" || extension == ".GIF";
    // Points into the list itself, so it follows the loaded key and must not be used once the list
    // is freed.
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    if (single && larger_than(list.images[1], s)) {
        DibImage& p = list.images[1];
        converted = 1;
        // The results are ignored on purpose: if no border could be cut, the size test below still
        // leads to scaling.
        if (s.remove_border == 1 || s.remove_border == 2)
            (void)dib_autocrop(p);
        else if (key && (s.remove_border == 3 || s.remove_border == 4))
            (void)dib_remove_border(p, *key);
        // Measured again because the cut may suffice: 900 x 500 with a 60-pixel border becomes 780
        // x 380 and needs neither notice nor scaling.
        if (larger_than(p, s)) {
            if (editor.notice)
                editor.notice(IMGFILE_TOO_BIG_CAPTION, IMGFILE_TOO_BIG_TEXT);
            if (!dib_scale(p, s.max_width, s.max_height, 1, key)) {
                imglist_free(list);
                if (error)
                    *error = path + ": the picture cannot be scaled down (out of memory)";
                return 0;
            }
        }
    }
    // Tests the count, not single, so a still GIF is trimmed too. An oversized picture can pass
    // through a border cut twice in modes 1 and 3, while modes 2 and 4 act only above.
    if (list.count == 1) {
        DibImage& p = list.images[list.first];
        if (p.bpp() > 1 && !exempt_square(p)) {
            if (s.remove_border == 1)
                result = dib_autocrop(p);
            else if (key && s.remove_border == 3)
                result = dib_remove_border(p, *key);
        }
    }
    // Load failures have already returned, so a zero here comes from the border cut just above.
    if (!result) {
        imglist_free(list);
        if (error)
            *error = path + ": out of memory";
        return 0;
    }
    // Set last, so a failed load leaves the flag of the previous picture untouched.
    editor.picture_converted = converted;
    return result;
}
