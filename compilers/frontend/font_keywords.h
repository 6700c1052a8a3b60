// FONT and WINFONT of the EEPROM compilers: a ready FH7 record or a font text, or a system
// font rendered at a pixel height, stored as an FH7 record (font_record.h) in the image's
// font table. Slots are 1 .. font_slots - 1; each record starts on the profile's
// resource_align.
#pragma once

#include "frontend/compiler_profile.h"
#include "frontend/font_record.h"
#include "imaging/fonts/winfont.h"

void kw_font(CompileContext& ctx, const KeywordEntry& entry);
void kw_winfont(CompileContext& ctx, const KeywordEntry& entry);

// The rest of a WINFONT line behind its number (the face in double quotes, then charset,
// bold, codes and height), the import line, the glyphs rendered at the height and their block
// (g16_block.h, colour width 2, the run-length mode given). Reports a face that is not
// installed and the substitute taken. False after a reported error.
bool winfont_render_line(CompileContext& ctx, WinFontImport& imp, ImageList& glyphs,
                         EncodedBlock& block, int rle_mode);

// The export files' base "<source dir>Font<n>_<face>_<height>_<charset>_<B|N>" (face and
// charset made safe for a file name).
std::string winfont_export_base(const CompileContext& ctx, int number, const WinFontImport& imp,
                                int height);

// EXPORTWINFONT: writes the glyphs as font text "<base>_<first>-<last>.fxt" and reports it
// ("cannot export winfont <%s> !" when it cannot be written).
void winfont_export_text(CompileContext& ctx, const std::string& base, const ImageList& glyphs,
                         int first, int last);

// The checks of a font's glyph block (g16_block.h): one height for all glyphs ("different
// height ! (only fonts with the same height are allowed)"), sides below 256 ("font is to big!
// (max. 255x255 dots)"). False after a reported error.
bool font_block_check(CompileContext& ctx, const EncodedBlock& block);

// The size line of a stored font (indent, then "size: WxH dots" for a monospaced font or
// "height: H dots", the codes and bytes) and, with LOGFONTWIDTH and list_widths, the widths.
void font_report_size(CompileContext& ctx, const FontRecordInfo& r, const char* indent,
                      size_t bytes, bool list_widths);
