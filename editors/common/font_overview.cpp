/*
 * Keeps the character overview's list of codes and translates between three numberings: a cell of
 * the visible grid, a position in the list and the character code itself. Building the list comes
 * first, since clicks, drags, scrolling and the title all read it. Clicks and drags write both
 * positions and codes into the import's ranges, and the last function derives the charset value
 * from those ranges and the destination text.
 */
#include "common/font_overview.h"

#include "imaging/fonts/font_ranges.h"

#include <algorithm>
#include <cstdio>

namespace {

CodeRange single(int position, uint16_t code)
{
    return CodeRange{.first_position = uint16_t(position),
                     .last_position = uint16_t(position),
                     .first_code = code,
                     .last_code = code};
}

}  // namespace

void font_overview_build(FontOverview& ov, WinFontImport& imp,
                         const std::vector<uint16_t>& font_codes)
{
    ov.scroll_min = 1;
    ov.scroll_max = FONT_OVERVIEW_ROWS;
    ov.page = FONT_OVERVIEW_ROWS;
    ov.position = 1;
    ov.codes.clear();
    if (imp.charset < 0) {
        // Codes 0..31 are put in front whatever the font has, so the list holds at least 32
        // entries and the size() - 32 below cannot wrap.
        for (uint16_t c = 0; c < 32; ++c)
            ov.codes.push_back(c);
        for (uint16_t c : font_codes)
            if (c >= 32)
                ov.codes.push_back(c);
        ov.scroll_max = int(ov.codes.size() - 32) / FONT_OVERVIEW_COLUMNS + 1;
    } else {
        for (int c = 0; c < 256; ++c)
            ov.codes.push_back(uint16_t(c));
    }
    // Positions of the ranges, searched forwards through the list.
    size_t at = 0;
    // Each search starts at the last hit, so the ranges need to be in ascending order to be found.
    // The hit itself is searched again, which lets a range of one code find both its ends. A code
    // not found leaves its position and the search start unchanged.
    auto find = [&](uint16_t code, uint16_t& position) {
        auto it = std::find(ov.codes.begin() + long(at), ov.codes.end(), code);
        if (it == ov.codes.end())
            return;
        at = size_t(it - ov.codes.begin());
        position = uint16_t(at);
    };
    const int count = std::clamp(imp.range_count, 0, WINFONT_MAX_RANGES);
    for (int i = 0; i < count; ++i) {
        CodeRange& r = imp.ranges[size_t(i)];
        find(r.first_code, r.first_position);
        find(r.last_code, r.last_position);
    }
    font_ranges_merge(imp);
    if (imp.range_count > 0) {
        const auto it = std::find(ov.codes.begin(), ov.codes.end(), imp.ranges[0].first_code);
        const int index = int(it - ov.codes.begin());
        // Puts the code's row at the top of the grid, since the grid starts at row position + 1.
        // With 16 columns, index 320 would give position 19, and the first cell is then 16 * 20 =
        // 320. Near the list's end the scroll limit may stop it earlier.
        if (index > 255 && it != ov.codes.end())
            font_overview_scroll(ov, (index - FONT_OVERVIEW_COLUMNS) / FONT_OVERVIEW_COLUMNS);
    }
}

namespace {

// A box's start along one side of a cell: `at`, moved into the room (inside the frame and the
// blank line beside it), or centred on the room when the box is longer.
int inside_room(int at, int length, int cell)
{
    const int room = cell - 2 * FONT_OVERVIEW_MARGIN;
    // A box 20 long in a room of 16 starts 2 before the margin and so sticks out equally on both
    // sides.
    if (length > room)
        return FONT_OVERVIEW_MARGIN + (room - length) / 2;
    return std::clamp(at, FONT_OVERVIEW_MARGIN, FONT_OVERVIEW_MARGIN + room - length);
}

}  // namespace

// Horizontally the advance is centred in the cell and left shifts the box from there; vertically
// the baseline lies ascent below the margin and top is measured upwards from it. With ascent 12
// and top 9 the box starts 3 below the margin, if it fits there.
FontOverviewSpot font_overview_spot(int left, int top, int width, int height, int advance,
                                    int ascent)
{
    return {.x = inside_room(FONT_OVERVIEW_CELL_W / 2 + 1 - advance / 2 + left, width,
                             FONT_OVERVIEW_CELL_W),
            .y = inside_room(FONT_OVERVIEW_MARGIN + ascent - top, height, FONT_OVERVIEW_CELL_H)};
}

int font_overview_position(const FontOverview& ov, int grid_index)
{
    if (grid_index < 0 || grid_index >= FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_ROWS)
        return -1;
    // The smallest scroll position, 1, skips two rows of the list, so cell 0 then shows position 2
    // * FONT_OVERVIEW_COLUMNS.
    const int p = grid_index + FONT_OVERVIEW_COLUMNS * (ov.position + 1);
    return p < int(ov.codes.size()) ? p : -1;
}

// True means that the cell holds a code, not that the choice grew: with WINFONT_MAX_RANGES ranges
// taken, an added click changes nothing. New ranges are appended in click order and left unmerged.
bool font_overview_click(FontOverview& ov, WinFontImport& imp, int grid_index, bool add)
{
    const int p = font_overview_position(ov, grid_index);
    if (p < 0)
        return false;
    if (!add)
        imp.range_count = 0;
    if (imp.range_count < WINFONT_MAX_RANGES)
        imp.ranges[size_t(imp.range_count++)] = single(p, ov.codes[size_t(p)]);
    return true;
}

bool font_overview_drag(FontOverview& ov, WinFontImport& imp, int grid_index)
{
    const int p = font_overview_position(ov, grid_index);
    if (p < 0)
        return false;
    if (imp.range_count <= 0) {
        imp.ranges[0] = single(p, ov.codes[size_t(p)]);
        imp.range_count = 1;
        return true;
    }
    // A drag changes the range added last. From 10..20, position 5 gives 5..20, while 15 gives
    // 10..15, so dragging back shortens the range.
    CodeRange& r = imp.ranges[size_t(std::min(imp.range_count, WINFONT_MAX_RANGES) - 1)];
    if (p < r.first_position) {
        r.first_position = uint16_t(p);
        r.first_code = ov.codes[size_t(p)];
    } else {
        r.last_position = uint16_t(p);
        r.last_code = ov.codes[size_t(p)];
    }
    return true;
}

void font_overview_scroll(FontOverview& ov, int position)
{
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires, when the list is shorter than a page. In single-byte mode scroll_max equals page,
    // so the position stays at 1.
    ov.position =
        std::clamp(position, ov.scroll_min, std::max(ov.scroll_min, ov.scroll_max - ov.page + 1));
}

std::string font_overview_title(const FontOverview& ov, const WinFontImport& imp)
{
    const int p = font_overview_position(ov, ov.hover);
    if (p < 0)
        return "Characters";
    char buf[64];
    const unsigned code = ov.codes[size_t(p)];
    // Code 65 reads "65 - $0041" in Unicode mode and "65 - $41" otherwise.
    std::snprintf(buf, sizeof buf,
                  imp.charset < 0 ? "Characters  Code: %u - $%04X" : "Characters  Code: %u - $%02X",
                  code, code);
    return buf;
}

int32_t font_unicode_charset(const WinFontImport& imp, const std::string& destination)
{
    int slot = imp.range_count > 0 ? imp.ranges[0].first_code : 32;
    // At most seven digits are accepted, so std::stoi cannot overflow. Text that is no number, or
    // a number outside 1..255, is ignored and the first chosen code keeps its say.
    if (!destination.empty() && destination.size() <= 7 &&
        std::all_of(destination.begin(), destination.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        const int asked = std::stoi(destination);
        if (asked >= 1 && asked <= 255)
            slot = asked;
    }
    // Slot 0 would read as a character set: it counts as out of range like slots from 256 on.
    return slot >= 256 || slot == 0 ? -33 : -slot;
}
