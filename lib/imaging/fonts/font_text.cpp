/*
 * Converts between font text and a list of 1-bit pictures, one slot per character code. Reading
 * goes from file to bytes to fxt_parse, which collects glyphs line by line; fxt_read_bytes then
 * draws them into a new list that reaches the caller only on success. Writing goes the other way:
 * fxt_text checks and measures the pictures before it writes header and glyphs, and fxt_write
 * stores the result. The two number parsers share digit readers that saturate, so a literal of any
 * length ends in a defined int.
 */
#include "imaging/fonts/font_text.h"

#include <cstdio>

#include "imaging/picture/modbmp_file.h"
#include "platform/ascii.h"

namespace {

constexpr uint64_t FXT_MAX_FILE = uint64_t(64) << 20;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_row_char(char c)
{
    return c == '.' || c == '#';
}
// A sign is not accepted as a start, so a line such as "-3" is passed over as plain text and not
// reported.
bool is_code_line(std::string_view line)
{
    return !line.empty() &&
           (is_digit(line[0]) || line[0] == '"' || line[0] == '\'' || line[0] == '$');
}
size_t row_run(std::string_view line)
{
    size_t n = 0;
    while (n < line.size() && is_row_char(line[n]))
        ++n;
    return n;
}

std::string format_code(const char* fmt, int code)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, code);
    return buf;
}

// Decimal digits from pos; value saturates so that absurd literals stay out of range.
long long read_decimal(std::string_view t, size_t& pos, bool& any)
{
    long long v = 0;
    any = false;
    while (pos < t.size() && is_digit(t[pos])) {
        // v stays below 10^12, far from overflow, and the remaining digits are still consumed so
        // that pos ends behind the literal.
        if (v < 100000000000LL)
            v = v * 10 + (t[pos] - '0');
        ++pos;
        any = true;
    }
    return v;
}
long long read_hex(std::string_view t, size_t& pos, bool& any)
{
    long long v = 0;
    any = false;
    while (pos < t.size() && ascii_hex_value(t[pos]) >= 0) {
        if (v < 0x1000000000LL)
            v = v * 16 + ascii_hex_value(t[pos]);
        ++pos;
        any = true;
    }
    return v;
}
int clamp_int(long long v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : int(v);
}

bool starts_number(char c)
{
    return c == '$' || c == '+' || c == '-' || is_digit(c);
}

}  // namespace

// Only the start of the text is looked at: "65  $41  'A'", as fxt_text writes it, gives 65 from
// its first digits. The range is not checked here; fxt_parse does that.
int parse_char_code(std::string_view text, bool* found)
{
    bool any = false;
    long long v = 0;
    if (!text.empty() && (text[0] == '"' || text[0] == '\'')) {
        any = text.size() > 1;
        // The cast keeps bytes from 128 up positive: 0xE9 gives 233 even where char is signed.
        v = any ? static_cast<unsigned char>(text[1]) : 0;
    } else if (!text.empty() && text[0] == '$') {
        size_t pos = 1;
        v = read_hex(text, pos, any);
    } else {
        size_t pos = 0;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            negative = text[pos++] == '-';
        v = read_decimal(text, pos, any);
        if (negative)
            v = -v;
    }
    if (found)
        *found = any;
    return any ? clamp_int(v) : 0;
}

// A call that meets a start character consumes at least that one, so a loop that runs until the
// cursor reaches the end will finish. A sign or "$" without digits gives 0 and found false
// although more numbers may follow. In "x=12,$1F" the first call returns 12 and leaves the cursor
// on the "$".
int parse_number(std::string_view text, size_t& cursor, bool* found)
{
    size_t pos = cursor;
    while (pos < text.size() && !starts_number(text[pos]))
        ++pos;
    long long v = 0;
    bool any = false;
    if (pos < text.size()) {
        const char c = text[pos];
        if (c == '$') {
            ++pos;
            v = read_hex(text, pos, any);
        } else if (c == '-') {
            ++pos;
            v = -read_decimal(text, pos, any);
        } else {
            if (c == '+')
                ++pos;
            v = read_decimal(text, pos, any);
        }
    }
    while (pos < text.size() && !starts_number(text[pos]))
        ++pos;
    cursor = pos;
    if (found)
        *found = any;
    return any ? clamp_int(v) : 0;
}

ImgStatus fxt_parse(std::string_view text, const std::string& path, FxtFont& font,
                    const FxtReport& report)
{
    font = FxtFont{};
    ImgStatus result;
    // Only the first error becomes the result; later ones still go to report, because the parsing
    // runs on to the end.
    auto fail = [&](const std::string& message, int line) {
        if (result)
            result = {ImgError::CORRUPT, "line " + std::to_string(line) + ": " + message};
        if (report)
            report(message, path, line);
    };
    std::array<bool, 256> seen{};
    int current = -1;  // the open code; -1 none, -2 after an error until the next code line
    FxtGlyph glyph;
    // A code line without rows leaves no glyph, though its code already counts in first, last and
    // seen. The reset is needed after the move as well, so that the next glyph starts with no
    // rows.
    auto close_glyph = [&](int end_line) {
        if (current >= 0 && !glyph.rows.empty()) {
            glyph.end_line = end_line;
            font.glyphs.push_back(std::move(glyph));
        }
        glyph = FxtGlyph{};
        current = -1;
    };

    size_t pos = 0;
    int line_no = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++line_no;

        const bool row = !line.empty() && is_row_char(line[0]);
        if (current >= 0) {
            if (row) {
                const size_t run = row_run(line);
                if (glyph.rows.empty())
                    glyph.width = int(run);
                else if (int(run) != glyph.width)
                    // Reported at the line before the row (the compilers' messages name it).
                    fail(format_code("wrong character width (ASCII NR. %d)", current), line_no - 1);
                // A row of the wrong width is stored as well, but the error already recorded makes
                // fxt_read_bytes return before it indexes rows by the glyph's width.
                glyph.rows.emplace_back(line.substr(0, run));
                continue;
            }
            if (!line.empty() && (line[0] == ' ' || line[0] == ';'))
                continue;
            // The line that ends a glyph is not used up: it goes on to the tests below and may
            // open the next glyph.
            close_glyph(line_no);
        }
        if (row) {
            // State -2 keeps further rows silent, across blank lines too, until a valid code line
            // opens a glyph.
            if (current == -1)
                fail("missing ASCII NR. !", line_no);
            current = -2;
            continue;
        }
        if (!is_code_line(line))
            continue;
        bool found = false;
        const int code = parse_char_code(line, &found);
        if (!found) {
            fail("ASCII NR. is not a number !", line_no);
            current = -2;
            continue;
        }
        if (code < 0 || code > 255) {
            fail(format_code("ASCII-Code %d not allowed (0..255) !", code), line_no);
            current = -2;
            continue;
        }
        if (seen[size_t(code)]) {
            fail(format_code("ASCII-Code %d defined twice !", code), line_no);
            current = -2;
            continue;
        }
        seen[size_t(code)] = true;
        if (code < font.first)
            font.first = code;
        if (code > font.last)
            font.last = code;
        current = code;
        glyph = FxtGlyph{};
        glyph.code = code;
        glyph.line = line_no;
    }
    // The text may end inside a glyph, with no line left to close it.
    close_glyph(line_no + 1);
    return result;
}

ImgStatus fxt_read_bytes(ImageList& list, std::span<const uint8_t> bytes, const std::string& path,
                         const FxtReport& report)
{
    // Freed first, so that each failure below leaves the caller with an empty list.
    imglist_free(list);
    FxtFont font;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (ImgStatus s = fxt_parse(text, path, font, report); !s)
        return s;
    if (font.glyphs.empty())
        return ImgError::NO_PICTURE;
    ImageList out;
    // Codes 10, 65 and 67 give first 10 and count 58; the codes between them stay empty pictures.
    out.first = uint16_t(font.first);
    out.count = uint16_t(font.last - font.first + 1);
    for (const FxtGlyph& g : font.glyphs) {
        if (g.width < 1)
            continue;  // rows of zero pixels are no picture
        DibImage& dib = out.images[size_t(g.code)];
        if (ImgStatus s = dib_create(dib, g.width, g.height(), 1, nullptr); !s)
            return s;
        for (int y = 0; y < g.height(); ++y) {
            uint8_t* r = dib.row(y);
            // The leftmost pixel is the top bit of its byte: x = 9 goes to byte 1 with mask 0x40.
            for (int x = 0; x < g.width; ++x)
                if (g.rows[size_t(y)][size_t(x)] == '#')
                    r[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    bool any = false;
    for (const FxtGlyph& g : font.glyphs)
        any = any || g.width > 0;
    if (!any)
        return ImgError::NO_PICTURE;
    list = std::move(out);
    return {};
}

ImgStatus fxt_read(ImageList& list, const std::string& path, const FxtReport& report)
{
    // Freed here too, since a file that cannot be read never gets as far as fxt_read_bytes.
    imglist_free(list);
    std::vector<uint8_t> bytes;
    if (ImgStatus s = modbmp_read_file(path, bytes, FXT_MAX_FILE); !s)
        return s;
    return fxt_read_bytes(list, bytes, path, report);
}

ImgStatus fxt_load(ImageList& list, const std::string& path, const FxtReport& report)
{
    if (ImgStatus s = fxt_read(list, path, report); !s)
        return s;
    list.current = 0;
    list.current_delay = list.delay[list.first];
    return {};
}

std::string fxt_text(const ImageList& list)
{
    const int first = list.first, last = list.first + list.count - 1;
    if (list.count < 1 || last >= IMGLIST_SLOTS)
        return {};
    const DibImage* ref = nullptr;
    int max_w = 0, max_h = 0;
    bool same_w = true, same_h = true;
    // This pass compares each picture with the first one that is not empty and gives up at one
    // that is not 1 bit, so no text is built for a list that is refused.
    for (int s = first; s <= last; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (d.empty())
            continue;
        if (d.bpp() != 1)
            return {};
        if (!ref)
            ref = &d;
        same_w = same_w && d.width() == ref->width();
        same_h = same_h && d.height() == ref->height();
        if (d.width() > max_w)
            max_w = d.width();
        if (d.height() > max_h)
            max_h = d.height();
    }
    if (!ref)
        return {};
    std::string out;
    char buf[64];
    std::snprintf(buf, sizeof buf, "; First Nr    : %3d\r\n", first);
    out += buf;
    std::snprintf(buf, sizeof buf, "; Last  Nr    : %3d\r\n", last);
    out += buf;
    // Equal widths with unequal heights also count as various size.
    out += same_w && same_h ? "; Typ         : monospaced\r\n"
           : same_h         ? "; Typ         : proportional\r\n"
                            : "; Typ         : various size\r\n";
    std::snprintf(buf, sizeof buf, same_w ? "; width       : %3d\r\n" : "; max width   : %3d\r\n",
                  max_w);
    out += buf;
    std::snprintf(buf, sizeof buf, same_h ? "; height      : %3d\r\n" : "; max height  : %3d\r\n",
                  max_h);
    out += buf;
    out += "\r\n";
    for (int s = first; s <= last; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (d.empty())
            continue;
        std::snprintf(buf, sizeof buf, "%d  $%02X", s, s);
        out += buf;
        // The codes up to 31 include CR and LF, which would break the code line in two.
        if (s > 31) {
            out += "  '";
            out += char(s);
            out += '\'';
        }
        out += "\r\n";
        for (int y = 0; y < d.height(); ++y) {
            const uint8_t* r = d.row(y);
            for (int x = 0; x < d.width(); ++x)
                out += (r[x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
            out += "\r\n";
        }
        // This blank line ends the glyph when the text is read back.
        out += "\r\n";
    }
    return out;
}

ImgStatus fxt_write(const ImageList& list, const std::string& path)
{
    const std::string text = fxt_text(list);
    // Empty text means there is nothing to store, and returning here leaves an existing file as it
    // was.
    if (text.empty())
        return {ImgError::NO_PICTURE, "no 1-bit glyph to write"};
    return modbmp_write_file(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
