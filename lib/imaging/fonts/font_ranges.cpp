/*
 * Brings the code ranges of a font import into sorted, separate form and turns them into text.
 * font_ranges_merge edits the import in place, while the text functions write the ranges as they
 * stand, so merging has to come first if the text is to show merged ranges.
 */
#include "imaging/fonts/font_ranges.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr CodeRange ASCII_RANGE{
    .first_position = 32, .last_position = 127, .first_code = 32, .last_code = 127};

// A single-byte range: codes above 255 cut off, a range wholly above them the ASCII one.
void keep_single_byte(CodeRange& r)
{
    if (r.first_code >= 256) {
        r = ASCII_RANGE;
    } else if (r.last_code > 255) {
        r.last_code = 255;
        r.last_position = 255;
    }
}

// A code in decimal, or with hex in "$" hexadecimal.
std::string code_text(unsigned code, bool hex)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, hex ? "$%X" : "%u", code);
    return buf;
}

}  // namespace

void font_ranges_merge(WinFontImport& imp)
{
    int count = std::clamp(imp.range_count, 0, WINFONT_MAX_RANGES);
    const bool single_byte = imp.charset >= 0;
    auto* r = imp.ranges.data();
    std::sort(r, r + count, [](const CodeRange& a, const CodeRange& b) {
        return a.first_code != b.first_code ? a.first_code < b.first_code
                                            : a.last_code < b.last_code;
    });
    int kept = count ? 1 : 0;
    for (int i = 1; i < count; ++i) {
        CodeRange cur = r[i];
        if (single_byte) {
            if (cur.first_code >= 256)
                break;  // the rest lies above the single bytes too
            keep_single_byte(cur);
        }
        CodeRange& prev = r[kept - 1];
        // Adding 1 makes touching ranges merge: 65-70 and 71-80 become 65-80, while 65-70 and
        // 72-80 stay apart.
        if (int(prev.last_code) + 1 < int(cur.first_code)) {
            // kept never passes i, so this write cannot hit a range still to be read.
            r[kept++] = cur;
            continue;
        }
        prev.last_code = std::max(prev.last_code, cur.last_code);
        prev.last_position = std::max(prev.last_position, cur.last_position);
    }
    // The first range is cut only after merging. If it starts at 256 or more, the sorting puts the
    // others there too, so the loop has stopped at once and 32..127 is all that remains.
    if (single_byte && kept)
        keep_single_byte(r[0]);
    imp.range_count = kept;
}

int font_ranges_text(const WinFontImport& imp, std::string& text)
{
    text.clear();
    int selected = 0;
    const int count = std::clamp(imp.range_count, 0, WINFONT_MAX_RANGES);
    for (int i = 0; i < count; ++i) {
        const CodeRange& r = imp.ranges[size_t(i)];
        if (i)
            text += " + ";
        const bool hex = r.last_code >= 256;
        text += code_text(r.first_code, hex);
        if (count == 1 || r.first_code != r.last_code)
            text += "-" + code_text(r.last_code, hex);
        // Positions are counted, not codes, with both ends included: 65..90 gives 26.
        selected += int(r.last_position) - int(r.first_position) + 1;
    }
    return selected;
}

std::string font_spec_text(const WinFontImport& imp)
{
    std::string ranges;
    font_ranges_text(imp, ranges);
    return "\"" + imp.face + "\"," + std::to_string(imp.charset) + "," +
           std::to_string(imp.bold ? 1 : 0) + ", " + ranges + ", " + std::to_string(imp.size);
}
