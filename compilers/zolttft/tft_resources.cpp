/*
 * Reads the number and page behind a resource keyword, appends the resource's bytes to the image's
 * second area and records their start in one flat table. The STRING directive runs these steps in
 * order: number, allowed range, duplicate check, text, store. Errors are reported where they are
 * found, and the table entry and the counts change only once the append has succeeded.
 */
#include "zolttft/tft_resources.h"

#include <algorithm>
#include <vector>

#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

namespace {

void add_to_kind(ResourceStats& stats, int32_t kind, int32_t bytes)
{
    // Both vectors are sized together on the first resource counted, so testing one is enough.
    // kind indexes them unchecked and has to lie in 0..TFT_RES_KINDS - 1.
    if (stats.kind_count.size() < size_t(TFT_RES_KINDS)) {
        stats.kind_count.resize(TFT_RES_KINDS, 0);
        stats.kind_bytes.resize(TFT_RES_KINDS, 0);
    }
    ++stats.kind_count[size_t(kind)];
    stats.kind_bytes[size_t(kind)] += bytes;
}

}  // namespace

bool tft_resource_number(CompileContext& ctx, const char* missing, size_t limit, int32_t& number,
                         int32_t& page)
{
    source_skip_word(ctx);
    if (!ctx.at_end())
        ++ctx.cursor;
    std::vector<uint8_t> bytes;
    // The flag is on for this one list and off again before either error return, so it does not
    // stay set for later expressions.
    expr_context_begin(ctx).page_suffix = true;
    const size_t given = parse_byte_list(ctx, bytes, limit);
    page = enc_page_suffix(ctx);
    expr_context_begin(ctx).page_suffix = false;
    // Set ahead of the checks: the page becomes current even when the number is missing or
    // followed by others.
    ctx.current_page = page;
    if (given == 0) {
        report_error(ctx, missing);
        return false;
    }
    if (given > 1) {
        report_error(ctx, "too many parameters !");
        return false;
    }
    number = bytes[0];
    return true;
}

bool tft_resource_taken(const CompileContext& ctx, int32_t kind, int32_t number, int32_t page)
{
    const size_t index = tft_resource_index(kind, number, page);
    return index < ctx.image.resource_table.size() &&
           ctx.image.resource_table[index] != FLASH_UNSET;
}

bool tft_resource_store(CompileContext& ctx, int32_t kind, int32_t number, int32_t page,
                        std::span<const uint8_t> bytes)
{
    const size_t index = tft_resource_index(kind, number, page);
    // The start of the new data, so it has to be read before the append moves the end.
    const int32_t at = ctx.image.second_length;
    // The index is tested first, so nothing is appended for a slot outside the table. Strings
    // (kind 7), page 2, number 5 give 7 * 4096 + 2 * 256 + 5 = 29189.
    if (index >= ctx.image.resource_table.size() || !flash_append_second(ctx.image, bytes)) {
        report_error(ctx, ctx.profile.overflow_msg);
        return false;
    }
    ctx.image.resource_table[index] = at;
    add_to_kind(ctx.resources, kind, int32_t(bytes.size()));
    return true;
}

void kw_string(CompileContext& ctx, const KeywordEntry&)
{
    int32_t number = 0, page = 0;
    if (!tft_resource_number(ctx, "no Stringnumber !", 1, number, page))
        return;
    if (number == 0 || number == 10 || number == 13) {
        report_error(ctx, text_format("Stringnumber %d is wrong, (allowed: 1..255, without 10+13 "
                                      "because end of string code) !",
                                      number));
        return;
    }
    // Duplicates count per page: number 5 on page 1 leaves number 5 on page 2 free.
    if (tft_resource_taken(ctx, TFT_RES_STRINGS, number, page)) {
        report_error(ctx, text_format("Stringnumber %d already exists !", number));
        return;
    }
    std::vector<uint8_t> text;
    parse_string_tail(ctx, text, ctx.profile.enc_dialect.list_limit);
    // A text ends at its first zero byte; the tail reader always ends it with one.
    text.erase(std::find(text.begin(), text.end(), uint8_t(0)), text.end());
    text.push_back(0);
    // The result can be dropped because a failed store has already reported its error.
    tft_resource_store(ctx, TFT_RES_STRINGS, number, page, text);
}
