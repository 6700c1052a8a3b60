// The ZoltTFT compiler's resources: eight kinds of numbered resources on 16 pages, their
// data kept apart from the macro bodies (the image's second area) and the STRING directive.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// Resource kinds in image order (their directories follow one another in the system area).
enum TftResourceKind : int32_t {
    TFT_RES_FONTS,
    TFT_RES_PATTERN,
    TFT_RES_BORDER,
    TFT_RES_BUTTONS,
    TFT_RES_ANIMATIONS,
    TFT_RES_PICTURES,
    TFT_RES_INSTRUMENTS,
    TFT_RES_STRINGS,
    TFT_RES_KINDS,
};

constexpr size_t TFT_RES_ENTRIES = 16 * 256;  // pointers of one kind
constexpr size_t TFT_RESOURCE_SLOTS = TFT_RES_KINDS * TFT_RES_ENTRIES;

// Index of number on page of kind in FlashImage::resource_table.
constexpr size_t tft_resource_index(int32_t kind, int32_t number, int32_t page)
{
    return size_t(kind) * TFT_RES_ENTRIES + size_t(page) * 256 + size_t(number);
}

// The number (and page in square brackets) behind a resource keyword: the keyword and one
// more character are stepped over, then a byte list of at most limit values. missing is
// reported when there is none, "too many parameters !" for more than one. The page becomes
// the current page.
bool tft_resource_number(CompileContext& ctx, const char* missing, size_t limit, int32_t& number,
                         int32_t& page);

// True when number on page of kind holds a resource.
bool tft_resource_taken(const CompileContext& ctx, int32_t kind, int32_t number, int32_t page);

// Stores bytes as resource number on page of kind: appended to the kept-apart resources,
// pointed to, counted. False (the overflow reported, nothing stored) when they do not fit.
bool tft_resource_store(CompileContext& ctx, int32_t kind, int32_t number, int32_t page,
                        std::span<const uint8_t> bytes);

// STRING n[page] text: the text up to its first zero byte, and one zero byte.
void kw_string(CompileContext& ctx, const KeywordEntry& entry);
