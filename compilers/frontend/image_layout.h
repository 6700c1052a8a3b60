// Finishing a memory image: the tables kept apart while compiling are copied into their
// places, the title and the image length are written, and the CRC is put over the image
// (and, for builds that store it, appended). Then the object file carries the image as it is.
//
// Where the tables go and how wide their values are differs between the compilers of the
// suite; each describes its image with one ImageLayout (the Zolt compiler: zolt_outputs.h).
//
// Typical use, at the end of a compile without errors:
//   if (image_finish(ctx.image, layout, ctx.title, ctx.finished))
//       image_write_object(ctx, ctx.object_path, ctx.image, ctx.finished);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontend/flash_image.h"

struct CompileContext;

// One table of image offsets in the finished image. count slots of value_bytes each are
// written from offset at; slots the FlashImage does not have, or FLASH_UNSET, stay 0xFF.
struct ImageTable {
    size_t at = 0;
    size_t count = 0;
};

// The FlashImage table a paged directory lays out.
enum class ImageSource : uint8_t { FONTS, PICTURES, RESOURCES, MACROS };

// One paged directory of a paged image: IMAGE_PAGES pages of IMAGE_PAGE_ENTRIES entries of a
// table (macro entries take two values, start and length; the others one). In the system
// area it is 16 page records of 5 bytes from records_at: first used number, last used
// number, the address of the page's compacted list (value_bytes wide). A page without used
// entries reads 255, 0 and an address of 0xFF bytes; the list of a used page holds the
// entries first..last (free ones between them included) and is laid out behind the system
// area, directory after directory in layout order, page 0 to 15.
struct PagedDirectory {
    ImageSource table = ImageSource::MACROS;
    size_t base = 0;         // table index of page 0's entry 0
    size_t records_at = 0;   // its page records in the system area
    bool in_second = false;  // its pointers are offsets into FlashImage::second (resources
                             // kept apart), not into the macro bodies
};

constexpr size_t IMAGE_PAGES = 16;
constexpr size_t IMAGE_PAGE_ENTRIES = 256;
constexpr size_t PAGE_RECORD_BYTES = 5;

struct ImageLayout {
    int value_bytes = 2;    // width of every stored offset and length (2 or 3), little endian
    ImageTable fonts{};     // FlashImage::font_table
    ImageTable pictures{};  // FlashImage::picture_table
    ImageTable macros{};    // FlashImage::macros, each entry start then length
    // FlashImage::resource_table of an image that is not paged: single offsets written over
    // the macro table's entries from at on (entries no macro kind uses).
    ImageTable resources{};
    bool length_in_slot0 = true;  // the image length without the CRC replaces font slot 0
    int32_t title_at = -1;        // where the title goes; -1: the image has no title
    size_t title_size = 32;       // title bytes: cut there, padded with 0x00 when shorter
    size_t crc_from = 0;          // first byte the CRC covers
    bool crc_stored = true;       // the CRC is appended to the image (low byte first)
    // Stored offsets are (offset - value_base) / value_unit; the length in slot 0 is
    // length / value_unit. Macro lengths are stored in bytes.
    int32_t value_base = 0;
    int32_t value_unit = 1;

    // A paged image (directories not empty). The data (macro bodies, and resources appended
    // with them) is appended from offset 0 while compiling; finishing lays the directories
    // out behind a system area of system_size bytes, moves the data behind them and adds
    // the directory size to every offset into it (the resources kept in FlashImage::second:
    // their area's address). Tables fonts, pictures and system_macros are copied (moved the
    // same way) to their places in the system area.
    std::span<const PagedDirectory> directories{};
    size_t system_size = 0;
    ImageTable system_macros{};  // macro entries 0 .. count-1
    // The second area: the resources kept apart start here, or right behind the macro
    // bodies when these reach it; the first area then ends at second_area (0: one area,
    // the resources follow the macro bodies). The bytes between the areas stay 0xFF.
    int32_t second_area = 0;
    int32_t first_length_at = -1;   // the first area's length goes here (-1: nowhere)
    int32_t second_length_at = -1;  // the second area's length goes here
    // The CRC stored at crc_at (low byte first) instead of being appended; it covers
    // crc_from .. first area's end and the second area, and the check value is the CRC over
    // the same with the stored CRC (from byte 0).
    int32_t crc_at = -1;
    int64_t total_limit = 0;  // largest system area, lists and data together (0: no limit)
};

// Writes value in width bytes, little endian, at offset at. Refuses (false) a place outside
// the buffer.
bool image_put_le(std::span<uint8_t> bytes, size_t at, uint32_t value, int width);

// Copies the tables and the title into image.bytes, writes the length into slot 0, puts the
// CRC over bytes crc_from .. length-1 and appends it when the layout stores it. False, with
// nothing changed, when the image is too long for its length slot or leaves no room for
// the CRC (the appends keep that room, so this means a broken build), or when a paged
// image's total is above total_limit (the build's overflow).
// A paged image is laid out first (see ImageLayout); done then tells its areas.
bool image_finish(FlashImage& image, const ImageLayout& layout, std::string_view title,
                  FinishedImage& done);

// The total of a paged image: system area, compacted lists, macro bodies and kept-apart
// resources (what total_limit is compared with).
int64_t image_paged_total(const FlashImage& image, const ImageLayout& layout);

// The object file: writes the image bytes 0 .. done.length-1 (both areas of a paged image
// with the 0xFF gap between them). A file that cannot be written is a counted error
// "Cannot write file %s !". False when it was not written.
bool image_write_object(CompileContext& ctx, const std::string& path, const FlashImage& image,
                        const FinishedImage& done);
