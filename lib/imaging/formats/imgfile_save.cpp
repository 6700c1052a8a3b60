// The bitmap editor's saver: the extension of the file name picks the writer.
#include "imaging/formats/bh7_format.h"
#include "imaging/formats/blg_format.h"
#include "imaging/formats/blh_format.h"
#include "imaging/formats/blv_format.h"
#include "imaging/codecs/bmp.h"
#include "imaging/formats/export_source.h"
#include "imaging/fonts/font_text.h"
#include "imaging/formats/g16_block.h"
#include "imaging/formats/imgfile.h"
#include "imaging/codecs/png_write.h"

namespace {

enum class Writer { Bmp, Png, Blg, Blv, Blh, Bh7, G16, FontText, CHeader, Basic };

struct WriterEntry {
    const char* extension;
    Writer writer;
};

// Entries are compared with plain ==, so they must be written exactly as imgfile_extension returns
// an extension: with the dot and in capitals. Two extensions may share one writer, as .BMP and
// .RLE do.
constexpr WriterEntry SAVE[] = {
    {.extension = ".BMP", .writer = Writer::Bmp},
    {.extension = ".RLE", .writer = Writer::Bmp},
    {.extension = ".PNG", .writer = Writer::Png},
    {.extension = ".BLG", .writer = Writer::Blg},
    {.extension = ".BLV", .writer = Writer::Blv},
    {.extension = ".BLH", .writer = Writer::Blh},
    {.extension = ".BH7", .writer = Writer::Bh7},
    {.extension = ".G16", .writer = Writer::G16},
    {.extension = ".FXT", .writer = Writer::FontText},
    {.extension = ".H", .writer = Writer::CHeader},
    {.extension = ".BAS", .writer = Writer::Basic},
};

// Both kinds of slash count as separators: "src/art\logo.h" gives "logo.h". A path without one
// comes back whole, and a path that ends in one gives an empty name.
std::string file_name_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Two switches do the work. The first serves the writers that take the whole list and returns
// before a current picture is looked up; the second serves those that write one picture. A new
// whole-list writer belongs in the first switch.
ImgStatus imgfile_save(const ImageList& list, const std::string& path, int mirror,
                       const ImgfileSaveOptions& options)
{
    const std::string extension = imgfile_extension(path);
    const WriterEntry* entry = nullptr;
    for (const WriterEntry& e : SAVE)
        if (extension == e.extension)
            entry = &e;
    // The second member of the status is its detail text: a sentence when there is no extension,
    // otherwise the extension that matched nothing.
    if (!entry)
        return {ImgError::FILE_TYPE,
                extension.empty() ? "the file name has no extension" : extension};
    switch (entry->writer) {
    case Writer::G16: {
        // The encoder converts a list of another depth in place: it works on a copy, so the
        // caller's pictures stay as they are.
        ImageList copy;
        if (ImgStatus s = imglist_copy(list, copy); !s)
            return s;
        return g16_save(copy, path, options.rle_mode);
    }
    case Writer::FontText: return fxt_write(list, path);
    default: break;
    }
    // The current picture is counted from the first one: first 4 and current 2 select images[6].
    // The range test must stay ahead of the empty() test, which indexes the vector.
    const std::size_t slot = std::size_t(list.first) + std::size_t(list.current);
    if (slot >= list.images.size() || list.images[slot].empty())
        return {ImgError::NO_PICTURE, "no picture to save"};
    const DibImage& dib = list.images[slot];
    // The pointer leads into the caller's list, and null tells the PNG and BLG writers that there
    // is no transparent colour.
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    switch (entry->writer) {
    case Writer::Bmp: return bmp_write(dib, path);
    case Writer::Png: return png_write(dib, key, 0, path);
    case Writer::Blg: return blg_write(dib, path, key);
    case Writer::Blv: return blv_write(dib, path);
    case Writer::Blh: return blh_write(dib, path, mirror);
    case Writer::Bh7: return bh7_write(dib, path);
    case Writer::G16:
    case Writer::FontText: break;  // whole lists, above
    case Writer::CHeader: return export_c_array(dib, options.c_layout, path, file_name_of(path));
    case Writer::Basic:
        return export_basic_array(dib, options.basic_layout, path, file_name_of(path));
    }
    return ImgError::FILE_TYPE;
}
