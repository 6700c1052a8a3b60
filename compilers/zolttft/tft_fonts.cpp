/*
 * Handles the two font keywords, which differ in where the glyph pictures come from and then share
 * one path. Each first claims a free number, then gets its pictures and an encoded block, and
 * passes them to store_font, which checks, measures, reports and stores. The FontRecordInfo filled
 * there then drives the optional exports, so these must come after a successful store. Any failed
 * step ends the keyword before the later ones run.
 */
#include "zolttft/tft_fonts.h"

#include <memory>

#include "frontend/font_keywords.h"
#include "frontend/overview_chart.h"
#include "frontend/report.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_pictures.h"
#include "zolttft/tft_resources.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/g16_block.h"
#include "imaging/picture/imglist_ops.h"

namespace {

constexpr const char* SIZE_INDENT = "            ";

// The font's number on its page, when it is free.
bool font_number(CompileContext& ctx, size_t limit, int32_t& number, int32_t& page)
{
    if (!tft_resource_number(ctx, "no Fontnumber !", limit, number, page))
        return false;
    // The page matters as much as the number: the same number may be in use on another page. The
    // outputs are already set when this returns false, so callers must not use them then.
    if (tft_resource_taken(ctx, TFT_RES_FONTS, number, page)) {
        report_error(ctx, text_format("Fontnumber %d already exists !", number));
        return false;
    }
    return true;
}

// Codes, sides and widths of a checked glyph block, for the size line and the width list.
FontRecordInfo block_info(const EncodedBlock& block)
{
    const std::span<const uint8_t> b = block.bytes();
    ExprFont font;
    // The result can be ignored because store_font runs font_block_check first; block_info must
    // not be given an unchecked block, as it reads header bytes directly.
    tft_font_from_block(b, font);
    FontRecordInfo info;
    info.first = font.first;
    info.last = font.last;
    info.width = int(get_le16(b.data() + 18));
    info.height = font.height;
    info.widths = font.widths;
    // Equality, not a bit test: both flags must be set and no other bit with them.
    info.monospaced = b[15] == (ImageBlock::FLAG_SAME_WIDTH | ImageBlock::FLAG_SAME_HEIGHT);
    return info;
}

// Checks the block, reports its size line and stores it as font number on page;
// DISABLEBIGIMAGES puts dummy glyphs in its place when it is too large (what names it).
bool store_font(CompileContext& ctx, int32_t number, int32_t page, PictureLists& lists,
                EncodedBlock& block, FontRecordInfo& info, const char* what)
{
    // Has to come first, since block_info relies on a whole header and entry table.
    if (!font_block_check(ctx, block))
        return false;
    // Measured and reported before a possible swap for dummies, so the size line gives the real
    // font's byte count, not the dummy's.
    info = block_info(block);
    font_report_size(ctx, info, SIZE_INDENT, block.data.size(), !info.monospaced);
    tft_replace_big_images(ctx, lists, block, 'F', number, what);
    return tft_resource_store(ctx, TFT_RES_FONTS, number, page, block.bytes());
}

// EXPORTOVERVIEW 1: the font's block and glyph pictures (with 0x100, 0x200) and its chart,
// "<base>_<first>-<last>" 16 glyphs to a row.
void export_font(CompileContext& ctx, ImageList& glyphs, const std::string& base,
                 const FontRecordInfo& info)
{
    if ((ctx.settings.export_overview & 1) == 0)
        return;
    // Codes 32 to 126 add "_32-126" to the base, which keeps exports of different code ranges
    // apart.
    const std::string name = base + text_format("_%d-%d", info.first, info.last);
    tft_export_pictures(ctx, glyphs, name + ".G16", base);
    overview_export(ctx, name + ".bmp", glyphs,
                    OverviewOptions{.cell_width = info.width,
                                    .cell_height = info.height,
                                    .columns = 16,
                                    .stretch = OVERVIEW_STRETCH_COLOUR,
                                    .label_font_file = {}});
}

}  // namespace

void kw_tft_font(CompileContext& ctx, const KeywordEntry&)
{
    int32_t number = 0, page = 0;
    // The number is settled before the import, so a taken one costs no file reading.
    if (!font_number(ctx, ctx.profile.enc_dialect.list_limit, number, page))
        return;
    // Allocated on the heap, and released on every return path by the unique_ptr.
    auto lists = std::make_unique<PictureLists>();
    std::string file;
    if (!res_import_pictures(ctx, *lists, "Font", IMGLIST_SLOTS, file))
        return;
    // Done before encoding, so the block is made from the reduced palette.
    imglist_min_palette(lists->list);
    EncodedBlock block;
    if (!tft_encode_pictures(lists->list, block, ctx.settings.rle_mode)) {
        report_error(ctx, text_format("cannot convert font <%s> !", file.c_str()));
        return;
    }
    FontRecordInfo info;
    if (!store_font(ctx, number, page, *lists, block, info, "Font"))
        return;
    export_font(ctx, lists->list,
                ctx.source_dir + text_format("Font%d_%s", number, tft_export_base(file).c_str()),
                info);
}

void kw_tft_winfont(CompileContext& ctx, const KeywordEntry&)
{
    int32_t number = 0, page = 0;
    // Passes a limit of 1 where FONT passes the profile's list_limit.
    if (!font_number(ctx, 1, number, page))
        return;
    WinFontImport imp;
    auto lists = std::make_unique<PictureLists>();
    EncodedBlock block;
    if (!winfont_render_line(ctx, imp, lists->list, block, ctx.settings.rle_mode))
        return;
    FontRecordInfo info;
    if (!store_font(ctx, number, page, *lists, block, info, "WinFont"))
        return;
    // Needs info.height, which only store_font fills in, so the base name cannot be built earlier.
    const std::string base = winfont_export_base(ctx, number, imp, info.height);
    // The text export has its own setting and runs even when the overview bit tested in
    // export_font is off.
    if (ctx.settings.export_winfont == 1)
        winfont_export_text(ctx, base, lists->list, info.first, info.last);
    export_font(ctx, lists->list, base, info);
}
