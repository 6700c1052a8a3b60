// The memory image a compile builds for the module, and the tables that describe it.
//
// Data (macro bodies, embedded files, fonts, pictures) is appended straight into the buffer
// at the append position `length`, in source order. The tables (fonts, pictures, the macro
// directory) are kept apart as plain values while compiling: every compiler of the suite
// stores them in its own widths and places, so the values are written into the buffer only
// when the compile is finished.
//
// Finishing the image (not here yet; the image-layout stage adds it): copy the tables into
// their places in `bytes` in the build's widths (16 or 24 bits, little endian), write the
// title, store the length, append the CRC, and write the object and upload files. That stage
// reads `font_table`, `picture_table`, `macros` and `length` and nothing else.
//
// The buffer's size and the room kept free at its end come from the profile, so a data-flash
// build simply asks for a larger buffer: it holds in memory only the part written so far
// (flash_bytes.h), so the size costs nothing until a source fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "frontend/flash_bytes.h"
#include "frontend/flash_table.h"

struct CompileContext;
struct CompilerProfile;

// One macro directory entry: image offset of the macro's first byte and its length.
// An entry is defined once a macro with at least one byte has been recorded in it.
struct MacroEntry {
    int32_t start = -1;
    int32_t length = -1;
    bool defined() const { return length >= 0; }
};

// Table slots hold image offsets; FLASH_UNSET = slot not used (stored as all 0xFF bytes).
constexpr int32_t FLASH_UNSET = -1;

constexpr const char* FLASH_OVERFLOW_MSG = "EEPROM memory overflow !";

struct FlashImage {
    FlashImage() = default;
    explicit FlashImage(const CompilerProfile& profile);

    FlashBytes bytes;    // the whole image buffer, 0xFF at first
    int32_t length = 0;  // the append position (image length so far)
    size_t reserve = 0;  // bytes kept free at the buffer's end (the CRC's room)

    // Image offset of each font slot, FLASH_UNSET when unused; the same for pictures; the
    // macro directory, indexed by entry (flash_table.h: blocks made as entries are set).
    FlashTable<int32_t> font_table{0, FLASH_UNSET};
    FlashTable<int32_t> picture_table{0, FLASH_UNSET};
    FlashTable<MacroEntry> macros;

    // Builds that keep resource data apart from the macro bodies (a paged image's second
    // area): the resources' bytes, appended from 0, and their pointer tables (offsets into
    // second, kinds one behind the other), sized by the profile.
    FlashBytes second;
    int32_t second_length = 0;
    FlashTable<int32_t> resource_table{0, FLASH_UNSET};
};

// What finishing the image gives (image_layout.h): the image length (with the stored CRC),
// the CRC over the image before it was appended, and the check value: the register after
// the stored CRC's two bytes were fed as well (for builds that do not store it, the CRC
// itself).
struct FinishedImage {
    int32_t length = 0;  // bytes from 0 the object file carries
    uint16_t crc = 0;
    uint16_t check = 0;
    // The areas of a paged image (of others: first_length = length, no second area).
    int32_t system_size = 0;   // system area and compacted lists
    int32_t first_length = 0;  // the first area, from 0
    int32_t second_start = 0;  // the second area (second_length 0: none)
    int32_t second_length = 0;
    int32_t total = 0;  // bytes of both areas (the gap not counted)
};

// Fonts and pictures stored in the image, for the memory overview; the font and picture
// stages add to it.
struct ResourceStats {
    int32_t fonts = 0;
    int32_t font_bytes = 0;
    int32_t pictures = 0;
    int32_t picture_bytes = 0;
    // Builds with more resource kinds: count and bytes per kind (index: the build's kind).
    std::vector<int32_t> kind_count;
    std::vector<int32_t> kind_bytes;
};

// Bytes that may still be appended.
size_t flash_room(const FlashImage& image);

// Appends data at the append position and moves it on; false (nothing stored) when the data
// does not fit in front of the reserved end.
bool flash_append(FlashImage& image, std::span<const uint8_t> data);

// Moves the append position up to a multiple of align (the bytes between stay 0xFF);
// reports the profile's overflow message (counted) when that passes the room.
bool flash_align(CompileContext& ctx, int32_t align);

// Appends data to the kept-apart resources (FlashImage::second); false (nothing stored) when
// it does not fit.
bool flash_append_second(FlashImage& image, std::span<const uint8_t> data);

// flash_append, reporting message (empty: the profile's overflow message; a counted error)
// when the data does not fit.
bool flash_append_checked(CompileContext& ctx, std::span<const uint8_t> data,
                          std::string_view message = {});
