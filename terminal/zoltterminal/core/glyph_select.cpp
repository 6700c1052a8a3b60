/*
 * Turns a typed code or range into entries of the per-byte glyph table. glyph_apply_range parses
 * the text through glyph_range_parse and writes one base to the codes it covers; glyph_finish then
 * evens out the ASCII widths over the whole table.
 */
#include "zoltterminal/core/glyph_select.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "zoltterminal/core/glyph_table.h"

namespace {

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::optional<long> number(const std::string& text)
{
    std::string t = text;
    int base = 10;
    bool negative = false;
    size_t at = 0;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        at = 1;
    }
    if (t.compare(at, 1, "$") == 0) {
        base = 16;
        at += 1;
    } else if (t.compare(at, 2, "0x") == 0 || t.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at >= t.size())
        return std::nullopt;
    long v = 0;
    auto r = std::from_chars(t.data() + at, t.data() + t.size(), v, base);
    // The parse must reach the end of the text: "12x" is refused as a whole, as is a value too
    // large for a long.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return std::nullopt;
    return negative ? -v : v;
}

int clamp_code(long v)
{
    // One step beyond each end of 0..255 is kept, so 300 becomes 256 and still counts as outside
    // instead of turning into code 255.
    return int(std::clamp<long>(v, -1, 256));
}

}  // namespace

GlyphRange glyph_range_parse(const std::string& text)
{
    std::string t = trim(text);
    if (size_t dash = t.find('-'); dash != std::string::npos) {
        std::optional<long> a = number(trim(t.substr(0, dash)));
        std::optional<long> b = number(trim(t.substr(dash + 1)));
        // The fallbacks make the range empty: "x - 32" gives 256..32, and "5 - x" gives 5..0.
        return {a ? clamp_code(*a) : 256, b ? clamp_code(*b) : 0};
    }
    std::optional<long> n = number(t);
    int v = n ? clamp_code(*n) : 0;
    return {v, v};
}

int glyph_apply_range(GlyphBases& glyphs, const std::string& text, uint16_t base)
{
    GlyphRange r = glyph_range_parse(text);
    if (r.start >= 256)
        return 0;
    int set = 0;
    // "250 - 300" arrives as 250..256 and sets the six codes 250 to 255; a reversed range sets
    // none.
    for (int c = std::max(r.start, 0); c <= std::min(r.end, 255); ++c) {
        glyphs[size_t(c)] = base;
        ++set;
    }
    return set;
}

void glyph_finish(GlyphBases& glyphs, bool narrow)
{
    if (narrow) {
        std::replace(glyphs.begin(), glyphs.end(), GLYPH_ASCII_WIDE, GLYPH_ASCII_NARROW);
        return;
    }
    bool columns = std::any_of(glyphs.begin(), glyphs.end(),
                               [](uint16_t g) { return g == GLYPH_HEX || g == GLYPH_DEC; });
    if (columns)
        std::replace(glyphs.begin(), glyphs.end(), GLYPH_ASCII_NARROW, GLYPH_ASCII_WIDE);
}
