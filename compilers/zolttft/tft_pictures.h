// The ZoltTFT compiler's picture resources: PICTURE, ANIMATION, BUTTON, BORDER and PATTERN
// turn picture files into numbered resources of the image's second area; the picture behind
// #CL and #UL; and the stored blocks as PICTURE_W/H and its kin read them back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/enc_tables.h"
#include "frontend/expr_extent.h"
#include "imaging/picture/dib.h"
#include "imaging/formats/modbmp_block.h"

// The two picture lists of a resource directive: the pictures being compiled and the next
// file being added (or an animation's copy for the exports).
struct PictureLists {
    ImageList list;
    ImageList extra;
    // The number in the first file name where its pattern's first '?' stands (-1 for none).
    int32_t first_number = -1;
};

// Reads the file operands behind the number into lists.list: several operands, or a pattern
// with '?' whose matches are taken in name order, all given one palette. kind names the
// resource in the messages; at most max images, each file refused from its header where it can
// be when it would pass them or the bound of a list's memory. last_file receives the last file
// read, lists.first_number the number in the first file name. False after a reported error.
bool res_import_pictures(CompileContext& ctx, PictureLists& lists, const char* kind, int max,
                         std::string& last_file);

// The list's block with 2-byte colours (a 24-bit list is brought to 16 bits on the way).
bool tft_encode_pictures(ImageList& list, EncodedBlock& block, int rle_mode);

// When kind (P, A, B, I, F) is one of DISABLEBIGIMAGES's kinds and the block is larger than
// its limit, the list becomes dummies of resource number, block their block (a font's glyphs
// of one width sharing their dots; an instrument's frames made from its block), and the line
// "<what> > <limit>kB, replace with ..., <size> bytes" is reported (what: "Picture",
// "Animation", ...).
void tft_replace_big_images(CompileContext& ctx, PictureLists& lists, EncodedBlock& block,
                            char kind, int number, const char* what);

// The base of a resource's export names: the file's name without its directory, its last
// '.' turned into '_'.
std::string tft_export_base(const std::string& file);

// EXPORTOVERVIEW's files of a list besides its chart: with 0x100 its block (block_path,
// DORLE's mode), with 0x200 every picture as "<series_base>_NNN.bmp".
void tft_export_pictures(CompileContext& ctx, ImageList& list, const std::string& block_path,
                         const std::string& series_base);

void kw_picture(CompileContext& ctx, const KeywordEntry& entry);
void kw_animation(CompileContext& ctx, const KeywordEntry& entry);
void kw_button(CompileContext& ctx, const KeywordEntry& entry);
void kw_border(CompileContext& ctx, const KeywordEntry& entry);
void kw_pattern(CompileContext& ctx, const KeywordEntry& entry);

// #CL and #UL x, y <file>: the command and the prepared picture's block behind it.
bool tft_picture_command(CompileContext& ctx, std::vector<uint8_t>& command,
                         const CommandRule& rule);

// The profile's expr_resources: the stored blocks by kind, number and page (a page without
// the number falls back to page 0).
std::unique_ptr<ExprResources> tft_image_resources(CompileContext& ctx);
