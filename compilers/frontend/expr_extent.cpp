/*
 * Turns a text, a stored font and one packed 32-bit parameter into a width or height in dots.
 * Packing and unpacking walk the same dialect field list, so a value built by expr_pack_text is
 * read back with the same shifts, masks and biases when expr_measure_text runs. Measuring adds up
 * in 64 bits and narrows only at the end. The ExprResources defaults report that nothing is
 * stored, so a subclass overrides just what it can supply.
 */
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

// The fields of a packed value; fields the dialect lacks are 0, the zooms 1.
struct Packed {
    int64_t zoom_x = 1, zoom_y = 1, gap = 0, add_width = 0, add_height = 0, space = 0;
    int string_code = 0;
};

// The bias is added after masking: with shift 4, mask 3 and bias 1, the value 0x20 holds 2 in that
// field and yields 3.
Packed unpack(int32_t par, std::span<const ExprPackField> fields)
{
    const uint32_t p = static_cast<uint32_t>(par);
    Packed k;
    for (const ExprPackField& f : fields) {
        const int64_t v = int64_t((p >> (f.shift & 31)) & f.mask) + f.bias;
        switch (f.field) {
        case ExprTextField::ZoomX: k.zoom_x = v; break;
        case ExprTextField::ZoomY: k.zoom_y = v; break;
        case ExprTextField::LineGap: k.gap = v; break;
        case ExprTextField::AddWidth: k.add_width = v; break;
        case ExprTextField::AddHeight: k.add_height = v; break;
        case ExprTextField::Space: k.space = v; break;
        case ExprTextField::StringCode: k.string_code = int(v); break;
        }
    }
    return k;
}

// The second test covers a width table shorter than the code range, so glyph_width never indexes
// past its end.
bool in_font(const ExprFont& font, int code)
{
    return code >= font.first && code <= font.last &&
           static_cast<size_t>(code - font.first) < font.widths.size();
}

int glyph_width(const ExprFont& font, int code)
{
    return in_font(font, code) ? font.widths[static_cast<size_t>(code - font.first)] : 0;
}

bool is_markup(std::string_view markup, int c)
{
    return c != 0 && markup.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

int32_t expr_pack_text(std::span<const ExprPackField> fields, std::span<const int32_t> args)
{
    uint32_t v = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const uint32_t arg = i < args.size() ? static_cast<uint32_t>(args[i]) : 0u;
        const ExprPackField& f = fields[i];
        // The bias comes off before the mask. With shift 4, mask 3 and bias 1, argument 3 is
        // stored as 0x20, while 5 becomes 4, loses its high bit and reads back as 1.
        v |= ((arg - static_cast<uint32_t>(f.bias)) & f.mask) << (f.shift & 31);
    }
    return static_cast<int32_t>(v);
}

int32_t expr_measure_text(const ExprFont& font, std::string_view text, int32_t par, char selector,
                          const ExprMeasure& how, ExprResources* resources, int32_t page)
{
    Packed k = unpack(par, how.fields);
    // Every line is the font's height zoomed plus the added height; the line gap stands
    // between lines.
    const int64_t line_height = int64_t(font.height) * k.zoom_y + k.add_height * 2;
    // Height starts at one full line, so an empty text is still one line high. With font height
    // 16, zoom 2, added height 1 and gap 3, a line is 34 and a text with one '|' is 34 + 37 = 71.
    int64_t height = line_height;
    int64_t widest = 0, width = 0;
    std::string joined;

    for (size_t i = 0; i < text.size(); ++i) {
        int c = static_cast<uint8_t>(text[i]);
        if (k.string_code != 0 && c == k.string_code && resources) {
            // The rest of the text numbers STRING resources whose texts are measured in
            // its place. The joined text is not searched for the code again, so resources
            // that name each other cannot make the walk endless.
            for (size_t j = i + 1; j < text.size() && joined.size() < JOINED_TEXT_LIMIT; ++j)
                joined += resources->string_resource(static_cast<uint8_t>(text[j]), page);
            if (joined.size() > JOINED_TEXT_LIMIT)
                joined.resize(JOINED_TEXT_LIMIT);
            text = joined;
            k.string_code = 0;
            // The loop's ++i wraps this to 0, so the walk restarts on the joined text. Width
            // already gathered in front of the code is kept.
            i = static_cast<size_t>(-1);
            continue;
        }
        bool plain = false;
        if (c == '\\') {
            if (++i >= text.size())
                break;
            c = static_cast<uint8_t>(text[i]);
            // An escaped character skips the '|' and markup tests and, being consumed here, is not
            // seen as a string code either.
            plain = true;
        }
        if (!plain) {
            if (c == '|') {
                widest = std::max(widest, width);
                width = 0;
                height += line_height + k.gap;
                continue;
            }
            if (is_markup(how.markup, c))
                continue;
        }
        // A code the font lacks adds nothing, not even the added width. This also holds for a
        // blank, whatever the space field says.
        if (!in_font(font, c))
            continue;
        if (c == ' ' && k.space == 1)
            width += in_font(font, '8') ? int64_t(glyph_width(font, '8')) * k.zoom_x : 0;
        else if (c == ' ' && k.space > 1)
            width += k.space * k.zoom_x;
        else
            width += int64_t(glyph_width(font, c)) * k.zoom_x;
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
    // The header takes 16 bytes and each code 3, so codes 32 to 34 need 25 bytes. The font is
    // written only after this check and stays unchanged on failure.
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
