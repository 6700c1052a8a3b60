// Finishing the memory image and writing the object file.
#include "frontend/image_layout.h"

#include <algorithm>
#include <cstdio>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/compiler_profile.h"
#include "platform/crc16.h"
#include "frontend/report.h"

namespace {

// Finishes a compiled memory image so that it can be written as the object file. image_finish
// fills a flat image in place, or hands over to finish_paged when the layout has directories; that
// path first moves the data up to make room for the page lists. Both paths turn offsets into
// stored values through ValueForm and write them with image_put_le. The CRC is computed last,
// because it covers the tables, title and lengths written before it. Finishing changes
// image.length, so it runs once per image, and image_write_object comes after it because it relies
// on done.length.
constexpr uint32_t all_ones(int width)
{
    // Shifting a 32-bit value by 32 is undefined, so width 4 has its own case. Width 2 gives
    // 0x10000 - 1 = 0xFFFF.
    return width >= 4 ? 0xFFFFFFFFu : (uint32_t(1) << (8 * width)) - 1;
}

// How offsets are stored: moved by displacement, counted from base in units; an unset slot
// (or one too wide for the field) stays all 0xFF.
struct ValueForm {
    int width = 2;
    int64_t displacement = 0;
    int64_t base = 0;
    int64_t unit = 1;

    // Works in 64 bits so that adding the displacement cannot overflow. Example: offset 0x120 with
    // displacement 0x40, base 0 and unit 2 is stored as 0x160 / 2 = 0xB0.
    uint32_t operator()(int32_t value) const
    {
        if (value < 0)
            return all_ones(width);
        int64_t v = (int64_t(value) + displacement - base) / std::max<int64_t>(unit, 1);
        if (v < 0 || v > int64_t(all_ones(width)))
            return all_ones(width);
        return uint32_t(v);
    }
};

ValueForm value_form(const ImageLayout& layout, int64_t displacement = 0)
{
    // The braces fill ValueForm in field order. Displacement, base and unit have the same type, so
    // reordering the fields there would swap them here without a compile error.
    return {layout.value_bytes, displacement, layout.value_base, layout.value_unit};
}

void put_offsets(std::span<uint8_t> bytes, const ImageTable& place,
                 const FlashTable<int32_t>& slots, const ValueForm& form)
{
    // Runs over the places in the layout, not over the table, so a table shorter than its place
    // still has each slot written. With width 2 and at 0x10, slots 0, 1 and 2 go to 0x10, 0x12 and
    // 0x14.
    for (size_t i = 0; i < place.count; ++i) {
        int32_t value = i < slots.size() ? slots[i] : FLASH_UNSET;
        image_put_le(bytes, place.at + i * size_t(form.width), form(value), form.width);
    }
}

// A macro entry: start as an offset, length in bytes (unset or too wide: all 0xFF).
void put_macro(std::span<uint8_t> bytes, size_t at, const MacroEntry* entry, const ValueForm& form)
{
    const bool defined = entry && entry->defined();
    image_put_le(bytes, at, defined ? form(entry->start) : all_ones(form.width), form.width);
    // Only the width is set, so the length gets no displacement, base or unit: 300 bytes in width
    // 2 are stored as 2C 01 whatever the unit for offsets is.
    ValueForm bytes_form{form.width};
    image_put_le(bytes, at + size_t(form.width),
                 defined ? bytes_form(entry->length) : all_ones(form.width), form.width);
}

void put_macros(std::span<uint8_t> bytes, const ImageTable& place,
                const FlashTable<MacroEntry>& macros, const ValueForm& form)
{
    // Each entry takes two values, so with width 3 entry 5 starts 30 bytes behind place.at.
    for (size_t i = 0; i < place.count; ++i)
        put_macro(bytes, place.at + i * 2 * size_t(form.width),
                  i < macros.size() ? &macros[i] : nullptr, form);
}

void put_title(std::span<uint8_t> bytes, const ImageLayout& layout, std::string_view title)
{
    // The sign is tested before the cast, since -1 as size_t would be a huge offset. A title field
    // that does not fit completely into the buffer is left out, not cut.
    if (layout.title_at < 0 || size_t(layout.title_at) + layout.title_size > bytes.size())
        return;
    auto dest = bytes.subspan(size_t(layout.title_at), layout.title_size);
    size_t n = std::min(title.size(), dest.size());
    std::copy_n(title.begin(), n, dest.begin());
    // With a field of 32 bytes, a title of 5 characters is followed by 27 zero bytes; one of 32 or
    // more fills the field and has no closing zero.
    std::fill(dest.begin() + ptrdiff_t(n), dest.end(), uint8_t(0));
}

// The pointer table a paged directory lays out (nullptr for macro entries).
const FlashTable<int32_t>* pointer_table(const FlashImage& image, ImageSource source)
{
    switch (source) {
    case ImageSource::FONTS: return &image.font_table;
    case ImageSource::PICTURES: return &image.picture_table;
    case ImageSource::RESOURCES: return &image.resource_table;
    case ImageSource::MACROS: break;
    }
    // Callers take nullptr as the sign to read image.macros instead.
    return nullptr;
}

bool entry_used(const FlashImage& image, const PagedDirectory& dir, size_t index)
{
    if (const FlashTable<int32_t>* table = pointer_table(image, dir.table))
        return index < table->size() && (*table)[index] != FLASH_UNSET;
    return index < image.macros.size() && image.macros[index].defined();
}

size_t entry_bytes(const PagedDirectory& dir, int width)
{
    return size_t(width) * (dir.table == ImageSource::MACROS ? 2 : 1);
}

// First and last used number of one page; first > last when the page is empty.
struct PageRange {
    // These start values mark an empty page and are also what its page record stores. A page using
    // only entry 255 gives 255, 255 and still counts as used.
    size_t first = 255;
    size_t last = 0;
    bool used() const { return first <= last; }
};

PageRange page_range(const FlashImage& image, const PagedDirectory& dir, size_t page)
{
    PageRange r;
    const size_t from = dir.base + page * IMAGE_PAGE_ENTRIES;
    // A page whose entries were never written has none in use (most pages of a source).
    const FlashTable<int32_t>* table = pointer_table(image, dir.table);
    if (!(table ? table->written(from, IMAGE_PAGE_ENTRIES)
                : image.macros.written(from, IMAGE_PAGE_ENTRIES)))
        return r;
    // Numbers rise, so the latest hit is the last one. If only entries 3 and 7 are used, the range
    // is 3..7 and the list has five entries, three of them free.
    for (size_t n = 0; n < IMAGE_PAGE_ENTRIES; ++n) {
        if (entry_used(image, dir, from + n)) {
            r.first = std::min(r.first, n);
            r.last = n;
        }
    }
    return r;
}

// System area and compacted lists.
int64_t directory_size(const FlashImage& image, const ImageLayout& layout)
{
    // This sum must match what put_directory writes byte for byte, because finish_paged moves the
    // data to exactly this offset. A macro page with range 3..7 and width 2 adds 5 * 4 = 20 bytes.
    int64_t size = int64_t(layout.system_size);
    for (const PagedDirectory& dir : layout.directories) {
        for (size_t page = 0; page < IMAGE_PAGES; ++page) {
            PageRange r = page_range(image, dir, page);
            if (r.used())
                size += int64_t((r.last - r.first + 1) * entry_bytes(dir, layout.value_bytes));
        }
    }
    return size;
}

// Page records and compacted lists; list_at runs on behind the system area.
void put_directory(std::span<uint8_t> bytes, const FlashImage& image, const ImageLayout& layout,
                   const PagedDirectory& dir, const ValueForm& form, size_t& list_at)
{
    const int width = layout.value_bytes;
    const FlashTable<int32_t>* table = pointer_table(image, dir.table);
    for (size_t page = 0; page < IMAGE_PAGES; ++page) {
        const size_t record = dir.records_at + page * PAGE_RECORD_BYTES;
        PageRange r = page_range(image, dir, page);
        image_put_le(bytes, record, r.used() ? r.first : 255, 1);
        image_put_le(bytes, record + 1, r.used() ? r.last : 0, 1);
        // The list address is a plain byte offset from the start of the image and does not go
        // through form. With width 2 the fifth byte of the record is not written and keeps the
        // 0xFF that finish_paged filled in.
        image_put_le(bytes, record + 2, r.used() ? uint32_t(list_at) : all_ones(width), width);
        for (size_t n = r.first; r.used() && n <= r.last; ++n) {
            const size_t index = dir.base + page * IMAGE_PAGE_ENTRIES + n;
            // A free entry inside the range is written as all 0xFF, so a reader can index the list
            // by number minus first.
            if (table)
                image_put_le(bytes, list_at, form(index < table->size() ? (*table)[index] : -1),
                             width);
            else
                put_macro(bytes, list_at,
                          index < image.macros.size() ? &image.macros[index] : nullptr, form);
            // Moves on for free entries too. The caller passes the same list_at to each directory,
            // so the lists follow one another without gaps.
            list_at += entry_bytes(dir, width);
        }
    }
}

// The end of the last fixed place the layout writes (tables, title, lengths, CRC, page
// records): the part of the buffer finishing touches besides the data.
size_t places_end(const ImageLayout& layout)
{
    // The view of the buffer must reach this far even when the data is shorter, because
    // image_put_le refuses a place outside its span and the callers here do not look at its
    // result.
    const size_t width = size_t(layout.value_bytes);
    size_t end = layout.system_size;
    auto table = [&end](const ImageTable& t, size_t entry) {
        if (t.count > 0)
            end = std::max(end, t.at + t.count * entry);
    };
    table(layout.fonts, width);
    table(layout.pictures, width);
    table(layout.macros, 2 * width);
    table(layout.resources, width);
    table(layout.system_macros, 2 * width);
    // Slot 0 receives the image length even when the layout has no font table, so it is counted
    // separately.
    if (layout.length_in_slot0)
        end = std::max(end, layout.fonts.at + width);
    if (layout.title_at >= 0)
        end = std::max(end, size_t(layout.title_at) + layout.title_size);
    for (int32_t at : {layout.first_length_at, layout.second_length_at})
        if (at >= 0)
            end = std::max(end, size_t(at) + width);
    if (layout.crc_at >= 0)
        end = std::max(end, size_t(layout.crc_at) + 2);
    for (const PagedDirectory& dir : layout.directories)
        end = std::max(end, dir.records_at + IMAGE_PAGES * PAGE_RECORD_BYTES);
    return end;
}

uint16_t crc_over(std::span<const uint8_t> bytes, size_t from, const FinishedImage& done)
{
    uint16_t reg = CRC16_XMODEM_START;
    // The test keeps the unsigned subtraction from wrapping when the first area ends at or before
    // from. The gap between the areas is not fed; without a second area the second feed covers no
    // bytes.
    if (size_t(done.first_length) > from)
        crc16_feed(reg, bytes.subspan(from, size_t(done.first_length) - from));
    crc16_feed(reg, bytes.subspan(size_t(done.second_start), size_t(done.second_length)));
    return reg;
}

bool finish_paged(FlashImage& image, const ImageLayout& layout, std::string_view title,
                  FinishedImage& done)
{
    const int width = layout.value_bytes;
    // Negative lengths are refused before the casts, which would turn them into huge sizes. The
    // refusals here and below come before the first write, so a failed call leaves the image as it
    // was.
    if (image.length < 0 || image.second_length < 0 ||
        size_t(image.second_length) > image.second.size() ||
        size_t(image.length) > image.bytes.size())
        return false;
    const int64_t dir = directory_size(image, layout);
    const int64_t total = dir + image.length + image.second_length;
    if (layout.total_limit > 0 && total > layout.total_limit)
        return false;
    // With width 2 a total of 70000 is refused for unit 1, but fits for unit 2 as 35000.
    if (layout.length_in_slot0 && total / std::max(layout.value_unit, 1) > all_ones(width))
        return false;

    // The areas: the resources behind the macro bodies, or at the second area.
    int64_t first = total, second_start = 0, second_length = 0;
    // Example with second_area 0x8000: if directories and bodies end at 0x400, the first area is
    // 0x400 long and the resources start at 0x8000. If they end at 0x9000, the first area is cut
    // at 0x8000, the resources follow at 0x9000, and the second area also counts the 0x1000 bytes
    // of bodies behind the cut.
    int64_t resources = dir + image.length;
    if (layout.second_area > 0) {
        first = layout.second_area;
        if (resources < layout.second_area) {
            first = resources;
            resources = layout.second_area;
        }
        second_start = layout.second_area;
        second_length = total - first;
    }
    const bool append_crc = layout.crc_at < 0 && layout.crc_stored;
    const int64_t extent = std::max(resources + image.second_length, first) + (append_crc ? 2 : 0);
    if (size_t(extent) > image.bytes.size())
        image.bytes.resize(size_t(extent), 0xFF);

    const std::span<uint8_t> bytes =
        image.bytes.view(0, std::max(size_t(extent), places_end(layout)));
    // Source and destination overlap when the directories are smaller than the data, so the copy
    // runs from the end. With dir 4 and length 10, a forward copy would overwrite bytes 4..9
    // before reading them.
    std::copy_backward(bytes.begin(), bytes.begin() + image.length,
                       bytes.begin() + dir + image.length);
    // Clears what the move left behind, so bytes of the system area that nothing writes read 0xFF.
    // It must come after the move, since the data started at offset 0.
    std::fill(bytes.begin(), bytes.begin() + dir, uint8_t(0xFF));
    std::ranges::copy(image.second.view(0, size_t(image.second_length)), bytes.begin() + resources);

    // Offsets were recorded from 0 while compiling. Those into the bodies grow by the directory
    // size, those into the separate resources by the address where these now start.
    const ValueForm in_first = value_form(layout, dir);
    const ValueForm in_second = value_form(layout, resources);
    size_t list_at = layout.system_size;
    for (const PagedDirectory& d : layout.directories)
        put_directory(bytes, image, layout, d, d.in_second ? in_second : in_first, list_at);
    put_offsets(bytes, layout.fonts, image.font_table, in_first);
    put_offsets(bytes, layout.pictures, image.picture_table, in_first);
    put_macros(bytes, layout.system_macros, image.macros, in_first);
    // Must follow put_offsets for the fonts, which writes slot 0 as well and would replace the
    // length.
    if (layout.length_in_slot0)
        image_put_le(bytes, layout.fonts.at, uint32_t(total / std::max(layout.value_unit, 1)),
                     width);
    if (layout.first_length_at >= 0)
        image_put_le(bytes, size_t(layout.first_length_at), uint32_t(first), width);
    if (layout.second_length_at >= 0)
        image_put_le(bytes, size_t(layout.second_length_at), uint32_t(second_length), width);
    put_title(bytes, layout, title);

    // crc_over reads the area fields of done, so they are set before the CRC is taken.
    done.system_size = int32_t(dir);
    done.first_length = int32_t(first);
    done.second_start = int32_t(second_start);
    done.second_length = int32_t(second_length);
    done.crc = crc_over(bytes, layout.crc_from, done);
    if (layout.crc_at >= 0) {
        image_put_le(bytes, size_t(layout.crc_at), done.crc, 2);
        // Taken after the CRC is in its place and from byte 0, so it covers the stored CRC as well
        // as any bytes before crc_from.
        done.check = crc_over(bytes, 0, done);
    } else if (append_crc) {
        const uint8_t crc_bytes[2] = {uint8_t(done.crc), uint8_t(done.crc >> 8)};
        std::copy_n(crc_bytes, 2, bytes.begin() + first);
        // Feeding changes the register, so a copy is used and done.crc keeps the value that was
        // stored.
        uint16_t reg = done.crc;
        done.check = crc16_feed(reg, crc_bytes);
        done.first_length += 2;
    } else {
        done.check = done.crc;
    }
    // The total leaves out the gap between the areas, while the length includes it. With a first
    // area of 0x400 and 0x200 bytes at 0x8000, total is 0x600 and length 0x8200.
    done.total = done.first_length + done.second_length;
    done.length =
        layout.second_area > 0 ? done.second_start + done.second_length : done.first_length;
    image.length = done.length;
    return true;
}

}  // namespace

bool image_put_le(std::span<uint8_t> bytes, size_t at, uint32_t value, int width)
{
    // Comparing the remaining room instead of at + width avoids a wrap for a huge offset. A
    // refused write leaves the buffer untouched.
    if (width < 1 || width > 4 || at > bytes.size() || bytes.size() - at < size_t(width))
        return false;
    // 0x1234 in width 3 becomes 34 12 00; bits above the width are dropped.
    for (int i = 0; i < width; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    return true;
}

int64_t image_paged_total(const FlashImage& image, const ImageLayout& layout)
{
    // Needs the state before image_finish, which sets image.length to the finished length with the
    // directories already in it.
    return directory_size(image, layout) + image.length + image.second_length;
}

bool image_finish(FlashImage& image, const ImageLayout& layout, std::string_view title,
                  FinishedImage& done)
{
    if (!layout.directories.empty())
        return finish_paged(image, layout, title, done);
    const int width = layout.value_bytes;
    const size_t crc_room = layout.crc_stored ? 2 : 0;
    const int32_t unit = std::max(layout.value_unit, 1);
    if (image.length < 0 || size_t(image.length) + crc_room > image.bytes.size())
        return false;
    if (layout.length_in_slot0 && uint32_t(image.length / unit) > all_ones(width))
        return false;
    // Without this the length of the CRC span below would wrap around for an image shorter than
    // crc_from.
    if (size_t(image.length) < layout.crc_from)
        return false;

    const std::span<uint8_t> bytes =
        image.bytes.view(0, std::max(size_t(image.length) + crc_room, places_end(layout)));
    const ValueForm form = value_form(layout);
    put_offsets(bytes, layout.fonts, image.font_table, form);
    put_offsets(bytes, layout.pictures, image.picture_table, form);
    put_macros(bytes, layout.macros, image.macros, form);
    put_offsets(bytes, layout.resources, image.resource_table, form);
    put_title(bytes, layout, title);
    // Comes after the font table, whose slot 0 it replaces. The CRC bytes are not counted, since
    // image.length grows only further down.
    if (layout.length_in_slot0)
        image_put_le(bytes, layout.fonts.at, uint32_t(image.length / unit), width);

    uint16_t reg = CRC16_XMODEM_START;
    crc16_feed(reg, bytes.subspan(layout.crc_from, size_t(image.length) - layout.crc_from));
    // Kept before the CRC's own bytes are fed. done.check then covers the image with the appended
    // CRC, or equals done.crc when none is stored.
    done.crc = reg;
    if (layout.crc_stored) {
        // Written in the room the appends keep free (checked above), so not by flash_append.
        const uint8_t crc_bytes[2] = {uint8_t(reg), uint8_t(reg >> 8)};
        bytes[size_t(image.length)] = crc_bytes[0];
        bytes[size_t(image.length) + 1] = crc_bytes[1];
        image.length += 2;
        crc16_feed(reg, crc_bytes);
    }
    done.check = reg;
    done.length = image.length;
    done.first_length = image.length;
    done.total = image.length;
    return true;
}

bool image_write_object(CompileContext& ctx, const std::string& path, const FlashImage& image,
                        const FinishedImage& done)
{
    // A negative length writes nothing, and a length beyond the buffer is cut to it.
    size_t n = std::min(size_t(std::max(done.length, 0)), image.bytes.size());
    return context_write_file(ctx, path, image.bytes.view(0, n),
                              text_format(ctx.profile.write_failure, path.c_str()));
}
