/*
 * Holds the font import dialog's fixed lists and the logic behind its boxes, free of any window
 * calls. A negative charset means Unicode mode and carries the destination slot as its negated
 * value; the destination text is made from it on opening, and accepting the dialog computes it
 * anew from what was typed. The remaining functions clean up family names, place the two windows
 * and pick the sample's glyphs.
 */
#include "common/font_import.h"

#include "common/font_overview.h"
#include "imaging/fonts/font_ranges.h"

#include <algorithm>

const std::array<int32_t, 12> FONT_IMPORT_SCRIPTS = {0,   238, 204, 161, 162, 177,
                                                     178, 186, 163, 222, 255, 2};
const std::array<int, 16> FONT_IMPORT_SIZES = {8,  9,  10, 11, 12, 14, 16, 18,
                                               20, 22, 24, 26, 28, 36, 48, 72};
// Red is the high byte (Maroon 0x800000, Navy 0x000080), the reverse of a Windows COLORREF.
const std::array<FontImportColour, 16> FONT_IMPORT_COLOURS = {{
    {"Black", 0x000000},
    {"Maroon", 0x800000},
    {"Green", 0x008000},
    {"Olive", 0x808000},
    {"Navy", 0x000080},
    {"Purple", 0x800080},
    {"Teal", 0x008080},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0xFF0000},
    {"Lime", 0x00FF00},
    {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0x00FFFF},
    {"White", 0xFFFFFF},
}};

const char* const FONT_IMPORT_HELP =
    "Choose the font, its style and its size: the size is the height in pixels of the "
    "imported glyphs.\n\n"
    "Characters: click a character in the window \"Characters\" to choose it alone, drag to "
    "choose a range, hold Shift to add a further character or range (at most 30).\n\n"
    "ASCII and the script box: single-byte codes of that character set, each code in its own "
    "slot.\n"
    "Unicode: the font's own characters, laid into consecutive slots from \"destination\" "
    "(empty: from the first chosen code).\n\n"
    "Effects and colour change the sample only; an imported font has neither.\n"
    "Apply takes what is typed into the face and size boxes.";

// Charset -200 with first code 65 shows "200"; charset -65 with the same code shows nothing, as
// the slot is the code's own number.
std::string font_import_destination_text(const WinFontImport& import)
{
    if (import.charset >= 0 || import.range_count < 1 ||
        -import.charset == import.ranges[0].first_code)
        return {};
    return std::to_string(-import.charset);
}

std::vector<std::string> font_import_faces(const std::vector<std::string>& families)
{
    std::vector<std::string> faces;
    for (std::string f : families) {
        // "Sans [a]" and "Sans [b]" both become "Sans" and are listed once. An empty name has no "
        // [", so back() is not reached for it.
        if (const size_t open = f.rfind(" ["); open != std::string::npos && f.back() == ']')
            f.erase(open);
        if (!f.empty() && std::find(faces.begin(), faces.end(), f) == faces.end())
            faces.push_back(std::move(f));
    }
    return faces;
}

void font_import_accept(WinFontImport& import, bool unicode, const std::string& destination,
                        const std::string& face_text)
{
    const size_t begin = face_text.find_first_not_of(" \t");
    if (begin != std::string::npos)
        import.face = face_text.substr(begin, face_text.find_last_not_of(" \t") - begin + 1);
    // Has to run before the merge: with no destination typed the slot comes from ranges[0], and
    // sorting may put another range there. Code 200 chosen before code 65 gives slot 200, not 65.
    if (unicode)
        import.charset = font_unicode_charset(import, destination);
    font_ranges_merge(import);
}

void font_import_place(FontImportRect& dialog, FontImportRect& overview, const FontImportRect& area)
{
    overview.x = dialog.x + dialog.w + 1;
    overview.y = dialog.y;
    const int right = area.x + area.w;
    if (const int overflow = overview.x + overview.w - right; overflow > 0) {
        // overflow is above 0 here, so the clamp's limits are in order; a dialog already left of
        // the area is not moved. In an area 0..1000, a dialog at 300 (width 500) and an overview
        // 400 wide overflow by 201: the dialog goes to 99, the overview to 600.
        const int shift = std::clamp(dialog.x - area.x, 0, overflow);
        dialog.x -= shift;
        overview.x -= shift;
        if (overview.x + overview.w > right)
            overview.x = std::max(area.x, right - overview.w);
    }
    if (overview.y + overview.h > area.y + area.h)
        overview.y = std::max(area.y, area.y + area.h - overview.h);
}

std::vector<int> font_import_sample_slots(const ImageList& list, int width)
{
    std::vector<int> slots;
    int used = 0;
    for (int s = list.first; s < list.first + list.count && s < IMGLIST_SLOTS; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (d.empty())
            continue;
        // Stops at the first glyph that does not fit, even if a later one is narrower. Widths 10,
        // 12 and 9 in 25 pixels give two slots, as 22 fits and 31 does not.
        if (!slots.empty() && used + d.width() > width)
            break;
        slots.push_back(s);
        used += d.width();
    }
    return slots;
}
