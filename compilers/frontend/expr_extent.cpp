#include "frontend/expr_extent.h"

#include <algorithm>

#include "frontend/expr_tables.h"
#include "platform/ascii.h"

int32_t ExprResources::resource_extent(ExprResourceKind, int32_t, int32_t, char)
{
    return 0;
}

const ExprFont* ExprResources::font(int32_t, int32_t)
{
    return nullptr;
}

std::string ExprResources::string_resource(int32_t, int32_t)
{
    return {};
}

namespace {

constexpr size_t JOINED_TEXT_LIMIT = 255;

struct Packed {
    int zoom_x, zoom_y, gap, add_width, add_height, space, string_code;
};

Packed unpack(int32_t par, ExprStringPack layout)
{
    uint32_t p = static_cast<uint32_t>(par);
    Packed k{};
    k.zoom_x = static_cast<int>(p & 7) + 1;
    k.zoom_y = static_cast<int>((p >> 4) & 7) + 1;
    k.space = static_cast<int>((p >> 16) & 255);
    if (layout == ExprStringPack::Tft) {
        k.add_width = static_cast<int>((p >> 8) & 15);
        k.add_height = static_cast<int>((p >> 12) & 15);
        k.string_code = static_cast<int>((p >> 24) & 255);
    } else {
        k.gap = static_cast<int>((p >> 12) & 15);
    }
    return k;
}

bool in_font(const ExprFont& font, int code)
{
    return code >= font.first && code <= font.last &&
           static_cast<size_t>(code - font.first) < font.widths.size();
}

int glyph_width(const ExprFont& font, int code)
{
    return in_font(font, code) ? font.widths[static_cast<size_t>(code - font.first)] : 0;
}

}  // namespace

int32_t expr_measure_text(const ExprFont& font, std::string_view text, int32_t par, char selector,
                          const ExprMeasure& how, ExprResources* resources, int32_t page)
{
    const bool tft = how.layout == ExprStringPack::Tft;
    Packed k = unpack(par, how.layout);
    const int64_t line_height =
        static_cast<int64_t>(font.height) * k.zoom_y + (tft ? k.add_height * 2 : k.gap);
    int64_t height = tft ? line_height : static_cast<int64_t>(font.height) * k.zoom_y;
    int64_t widest = 0, width = 0;
    std::string joined;

    for (size_t i = 0; i < text.size(); ++i) {
        int c = static_cast<uint8_t>(text[i]);
        if (tft && k.string_code != 0 && c == k.string_code && resources) {
            // The rest of the text numbers STRING resources whose texts are measured in
            // its place. The joined text is not searched for the code again, so resources
            // that name each other cannot make the walk endless.
            for (size_t j = i + 1; j < text.size() && joined.size() < JOINED_TEXT_LIMIT; ++j)
                joined += resources->string_resource(static_cast<uint8_t>(text[j]), page);
            if (joined.size() > JOINED_TEXT_LIMIT)
                joined.resize(JOINED_TEXT_LIMIT);
            text = joined;
            k.string_code = 0;
            i = static_cast<size_t>(-1);
            continue;
        }
        bool plain = false;
        if (c == '\\') {
            if (++i >= text.size())
                break;
            c = static_cast<uint8_t>(text[i]);
            plain = true;
        }
        if (!plain) {
            if (c == '|') {
                widest = std::max(widest, width);
                width = 0;
                height += tft ? line_height : static_cast<int64_t>(font.height) * k.zoom_y + k.gap;
                continue;
            }
            if (!tft && (c == '@' || c == '~' || (c == '&' && !how.ampersand_counts)))
                continue;
        }
        if (!in_font(font, c))
            continue;
        if (c == ' ' && k.space == 1)
            width +=
                in_font(font, '8') ? static_cast<int64_t>(glyph_width(font, '8')) * k.zoom_x : 0;
        else if (c == ' ' && k.space > 1)
            width += static_cast<int64_t>(k.space) * k.zoom_x;
        else
            width += static_cast<int64_t>(glyph_width(font, c)) * k.zoom_x;
        if (tft)
            width += k.add_width * 2;
    }
    widest = std::max(widest, width);
    char sel = ascii_upper(selector);
    int64_t result = sel == 'W' ? widest : sel == 'H' ? height : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(result, 0, INT32_MAX));
}

bool expr_font_from_fh7(std::span<const uint8_t> record, ExprFont& font)
{
    if (record.size() < 16 || record[0] != 'F' || record[1] != 'H' || record[2] != '7')
        return false;
    int first = record[4], last = record[5];
    if (last < first)
        return false;
    size_t count = static_cast<size_t>(last - first + 1);
    if (record.size() < 16 + 3 * count)
        return false;
    font.first = first;
    font.last = last;
    font.height = record[7];
    font.widths.resize(count);
    for (size_t i = 0; i < count; ++i)
        font.widths[i] = record[16 + 3 * i];
    return true;
}
