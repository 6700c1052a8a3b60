// The bitmap editor's saver: the extension of the file name picks the writer.
#include "imaging/bh7_format.h"
#include "imaging/blg_format.h"
#include "imaging/blh_format.h"
#include "imaging/blv_format.h"
#include "imaging/bmp.h"
#include "imaging/export_source.h"
#include "imaging/imgfile.h"
#include "imaging/png_write.h"

namespace {

// Saving looks the extension up in a fixed table, finds the list's current picture, and hands that
// one picture to the writer chosen by the table entry. Each of these steps can fail on its own:
// the function then returns 0 and, if the caller passed an error string, leaves a message there
// that fits the step.
enum class Writer { Bmp, Png, Blg, Blv, Blh, Bh7, CHeader, Basic };

struct WriterEntry {
    const char* extension;
    Writer writer;
};

constexpr WriterEntry SAVE[] = {
    {.extension = ".BMP", .writer = Writer::Bmp},   {.extension = ".RLE", .writer = Writer::Bmp},
    {.extension = ".PNG", .writer = Writer::Png},   {.extension = ".BLG", .writer = Writer::Blg},
    {.extension = ".BLV", .writer = Writer::Blv},   {.extension = ".BLH", .writer = Writer::Blh},
    {.extension = ".BH7", .writer = Writer::Bh7},   {.extension = ".H", .writer = Writer::CHeader},
    {.extension = ".BAS", .writer = Writer::Basic},
};

// Cuts after the last slash of either kind, so "a/b\pic.h" gives "pic.h"; a path without a slash
// comes back whole.
std::string file_name_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int imgfile_save(const ImageList& list, const std::string& path, int mirror,
                 const PixelForgeState& editor, std::string* error)
{
    const std::string extension = imgfile_extension(path);
    const WriterEntry* entry = nullptr;
    // The comparison is exact, so the extension must arrive with its dot and in upper case, as the
    // table spells it.
    for (const WriterEntry& e : SAVE)
        if (extension == e.extension)
            entry = &e;
    if (!entry) {
        if (error)
            *error = extension.empty() ? "the file name has no extension"
                                       : "cannot save as " + extension;
        return 0;
    }
    // current counts from first: with first 2 and current 1, slot 3 is saved.
    const std::size_t slot = std::size_t(list.first) + std::size_t(list.current);
    if (slot >= list.images.size() || list.images[slot].empty()) {
        if (error)
            *error = "no picture to save";
        return 0;
    }
    const DibImage& dib = list.images[slot];
    // Only the PNG and BLG writers receive the key; null tells them that the list has no
    // transparent colour.
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    int result = 0;
    switch (entry->writer) {
    case Writer::Bmp: result = bmp_write(dib, path); break;
    case Writer::Png: result = png_write(dib, key, 0, path); break;
    case Writer::Blg: result = blg_write(dib, path, key); break;
    case Writer::Blv: result = blv_write(dib, path); break;
    case Writer::Blh: result = blh_write(dib, path, mirror); break;
    case Writer::Bh7: result = bh7_write(dib, path); break;
    case Writer::CHeader:
        // The filter number that selects 'V' differs by language: 1 here, 3 for Basic; every other
        // value gives 'H'.
        result =
            export_c_array(dib, editor.export_filter == 1 ? 'V' : 'H', path, file_name_of(path));
        break;
    case Writer::Basic:
        result = export_basic_array(dib, editor.export_filter == 3 ? 'V' : 'H', path,
                                    file_name_of(path));
        break;
    }
    // A matched extension starts with a dot, which substr(1) drops: ".PNG" is reported as "PNG".
    if (!result && error)
        *error = "cannot write " + path + " as " + extension.substr(1);
    return result;
}
