// What the font import dialog of both editors does with the choice, without windows: the
// destination slot it shows, the choice it hands back on OK and the glyphs its sample shows.
// The code list, the ranges and their merging are the character overview's (font_overview.h,
// imaging/fonts/font_ranges.h).
#pragma once

#include "imaging/fonts/winfont.h"

#include <array>
#include <string>
#include <vector>

// The character sets the script box offers, in its order.
extern const std::array<int32_t, 12> FONT_IMPORT_SCRIPTS;
// The sizes the size box lists (any size from 1 to 255 may be typed).
extern const std::array<int, 16> FONT_IMPORT_SIZES;
// The colours the colour box lists (the sample's ink), as names and 0xRRGGBB.
struct FontImportColour {
    const char* name;
    uint32_t rgb;
};
extern const std::array<FontImportColour, 16> FONT_IMPORT_COLOURS;

// The faces the face box lists, from the font database's family names in their order: each
// family once and by its own name, as the compilers look faces up. The database names a family
// that several foundries make "Family [foundry]", once per foundry.
std::vector<std::string> font_import_faces(const std::vector<std::string>& families);

// The destination box's text when the dialog opens: in Unicode mode the slot the glyphs go
// to when it is not the first chosen code's own number, else empty.
std::string font_import_destination_text(const WinFontImport& import);

// The choice as OK hands it back: in Unicode mode the slot taken from the destination text
// (font_unicode_charset), the ranges sorted and merged.
// The face is the face box's text as typed (blanks around it dropped); an empty box keeps the
// face the dialog had.
void font_import_accept(WinFontImport& import, bool unicode, const std::string& destination,
                        const std::string& face_text);

// The glyphs the sample shows: the slots of the rendered choice in order, as many as fit
// side by side into width pixels (at least the first one). Empty when nothing was rendered.
std::vector<int> font_import_sample_slots(const ImageList& list, int width);

// Window frames in screen pixels.
struct FontImportRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FontImportRect&) const = default;
};

// Where the overview goes: one pixel right of the dialog's frame, level with its top. Where
// the screen's area has no room on the right, the dialog moves left as far as the area lets
// it; where that is not enough, the overview stands against the area's right edge, over the
// dialog. The overview also moves up where it would leave the area at the bottom.
void font_import_place(FontImportRect& dialog, FontImportRect& overview,
                       const FontImportRect& area);

// The dialog's help text.
extern const char* const FONT_IMPORT_HELP;
