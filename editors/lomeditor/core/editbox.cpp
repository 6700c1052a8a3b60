/*
 * Keeps an editable string as one-byte font codes with a parallel list of shown widths, and works
 * out which stretch of it fits in one line. editbox_font builds the glyph table that code lookups
 * use, so it comes first; editbox_start then fills an EditboxState from it. Inserting and removing
 * change codes and widths together, because the view and click functions index widths by code
 * position. The view is the inclusive range first_visible..last_visible, rebuilt either backwards
 * from its last code or forwards from its first. Pasting and font-line parsing return separate
 * results and leave that state alone.
 */
#include "editbox.h"

#include "char_class.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"

// With first = 32 and count = 96, codes 32..127 are in range and code 65 reads glyphs[33]. An
// empty slot gives nullptr just as a code outside the range does, so callers need a single test.
const EditboxGlyph* EditboxFont::glyph(int code) const
{
    if (code < first || code >= first + count)
        return nullptr;
    const EditboxGlyph& g = glyphs[size_t(code - first)];
    return g.present ? &g : nullptr;
}

EditboxFont editbox_font(const ImageList& list)
{
    EditboxFont f;
    f.first = list.first;
    f.count = std::clamp(int(list.count), 0, IMGLIST_SLOTS - f.first);
    f.glyphs.resize(size_t(f.count));
    for (int i = 0; i < f.count; ++i) {
        const DibImage& d = list.images[size_t(f.first + i)];
        if (d.empty())
            continue;
        // The image's resolution fields carry the glyph's encoding: a nonzero vertical value marks
        // an ASCII glyph, otherwise the horizontal value is the code point. unicode is filled in
        // either way, so it has a meaning only when ascii is false.
        f.glyphs[size_t(i)] = EditboxGlyph{.present = true,
                                           .width = d.width(),
                                           .height = d.height(),
                                           .ascii = d.y_ppm() != 0,
                                           .unicode = uint32_t(d.x_ppm())};
        f.widest = std::max(f.widest, d.width());
        f.tallest = std::max(f.tallest, d.height());
    }
    if (f.tallest > EDITBOX_DISPLAY_HEIGHT) {
        // Width shrinks by the same factor as height. With widest 40 and tallest 60 the cell is 40
        // * 30 / 60 + 5 = 25 wide.
        f.cell_w = f.widest * EDITBOX_DISPLAY_HEIGHT / f.tallest + 5;
        f.cell_h = EDITBOX_DISPLAY_HEIGHT + 5;
    } else {
        f.cell_w = f.widest + 5;
        f.cell_h = f.tallest + 5;
    }
    return f;
}

int editbox_shown_width(const EditboxFont& font, int width)
{
    // The scale comes from the font's tallest glyph, not from the glyph itself, so relative sizes
    // are kept. The division rounds down: width 7 with tallest 40 shows as 5.
    return font.tallest > EDITBOX_DISPLAY_HEIGHT ? width * EDITBOX_DISPLAY_HEIGHT / font.tallest
                                                 : width;
}

std::vector<uint8_t> editbox_codes(std::string_view text, bool hex)
{
    std::vector<uint8_t> codes;
    if (!hex) {
        codes.assign(text.begin(), text.begin() + long(std::min<size_t>(text.size(), EDITBOX_MAX)));
        return codes;
    }
    // The step is two characters even when a pair is dropped, so a bad pair does not shift the
    // later ones: "41G042" gives 0x41 and 0x42.
    for (size_t i = 0; i + 1 < text.size() && codes.size() < EDITBOX_MAX; i += 2) {
        const auto a = static_cast<unsigned char>(text[i]),
                   b = static_cast<unsigned char>(text[i + 1]);
        if (ide_is_hex(a) && ide_is_hex(b))
            codes.push_back(uint8_t(ascii_hex_value(a) * 16 + ascii_hex_value(b)));
    }
    return codes;
}

std::string editbox_text(const std::vector<uint8_t>& codes, bool hex)
{
    if (!hex)
        return std::string(codes.begin(), codes.end());
    std::string out;
    char buf[4];
    for (uint8_t c : codes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

uint8_t editbox_code_of(const EditboxFont& font, uint32_t ch)
{
    if (font.count <= 0)
        return 0;
    // The first slot decides for the whole font. An empty slot keeps the default ascii = true, so
    // a font starting with one is treated as ASCII too. No glyph is looked up here; editbox_insert
    // does that check itself.
    if (font.glyphs[0].ascii)
        return ch < 256 ? uint8_t(ch) : 0;
    for (int code = font.first; code < font.first + font.count && code < 256; ++code)
        if (const EditboxGlyph* g = font.glyph(code); g && g->unicode == ch)
            return uint8_t(code);
    return 0;
}

uint32_t editbox_unicode_of(const EditboxFont& font, uint8_t code)
{
    const EditboxGlyph* g = font.glyph(code);
    return g && !g->ascii ? g->unicode : code;
}

namespace {

int code_width(const EditboxFont& font, uint8_t code)
{
    // Tested before the glyph lookup, so a glyph the font may have for '|' does not affect the
    // width.
    if (code == EDITBOX_BREAK)
        return 4;
    const EditboxGlyph* g = font.glyph(code);
    return g ? editbox_shown_width(font, g->width) : 0;
}

}  // namespace

// Walks back from last, adding codes while their total stays below usable. With widths 10, 10, 10,
// usable 25 and last 2, it takes codes 2 and 1, and first_visible becomes 1.
void editbox_view_ending(EditboxState& s, int last)
{
    s.last_visible = last;
    int first = last + 1, sum = 0;
    while (first > 0 && sum + s.widths[size_t(first - 1)] < s.usable)
        sum += s.widths[size_t(--first)];
    // If even the last code is too wide, the loop takes nothing and first would be last + 1; the
    // minimum keeps that code in view. For an empty string (last -1) the result is 0.
    s.first_visible = std::min(first, std::max(last, 0));
}

// The forward counterpart: when no code fits, or the string is empty, last_visible ends as first -
// 1, which is an empty range.
void editbox_view_starting(EditboxState& s, int first)
{
    s.first_visible = first;
    int last = first - 1, sum = 0;
    const int n = int(s.codes.size());
    while (last + 1 < n && sum + s.widths[size_t(last + 1)] < s.usable)
        sum += s.widths[size_t(++last)];
    s.last_visible = last;
}

void editbox_start(EditboxState& s, const EditboxFont& font, std::vector<uint8_t> codes,
                   int line_width)
{
    s.codes = std::move(codes);
    s.widths.clear();
    for (uint8_t c : s.codes)
        s.widths.push_back(code_width(font, c));
    s.usable = line_width - 5;
    s.cursor = int(s.codes.size());
    // Needs widths and usable already set, since it measures from them.
    editbox_view_ending(s, s.cursor - 1);
}

bool editbox_insert(EditboxState& s, const EditboxFont& font, uint8_t code)
{
    if (s.codes.size() >= EDITBOX_MAX || (code != EDITBOX_BREAK && !font.glyph(code)))
        return false;
    const int before = s.cursor;
    s.codes.insert(s.codes.begin() + before, code);
    s.widths.insert(s.widths.begin() + before, code_width(font, code));
    ++s.cursor;
    // A code typed past the view's end scrolls so that it becomes the last one shown. Otherwise
    // the view keeps its start, and only its end is measured again.
    if (before > s.last_visible)
        editbox_view_ending(s, s.cursor - 1);
    else
        editbox_view_starting(s, s.first_visible);
    return true;
}

bool editbox_remove(EditboxState& s, int position)
{
    if (position < 0 || position >= int(s.codes.size()))
        return false;
    s.codes.erase(s.codes.begin() + position);
    s.widths.erase(s.widths.begin() + position);
    s.cursor = position;
    // The start moves back only when the cursor now lies before it. The end is always measured
    // again, as later codes may move into the freed space.
    editbox_view_starting(s, std::min(s.cursor, s.first_visible));
    return true;
}

void editbox_end(EditboxState& s)
{
    s.cursor = int(s.codes.size());
    editbox_view_ending(s, s.cursor - 1);
}

void editbox_home(EditboxState& s)
{
    s.cursor = 0;
    editbox_view_starting(s, 0);
}

void editbox_left(EditboxState& s)
{
    if (s.cursor == 0)
        return;
    if (--s.cursor < s.first_visible)
        editbox_view_starting(s, s.cursor);
}

void editbox_right(EditboxState& s)
{
    if (s.cursor >= int(s.codes.size()))
        return;
    // The code just passed is cursor - 1, and that is the one that must be in view.
    if (++s.cursor - 1 > s.last_visible)
        editbox_view_ending(s, s.cursor - 1);
}

// A click on a code puts the cursor before it. With widths 10 and 10 from the start, x = 10 gives
// 0, x = 11 gives 1, and x = 25, past both, gives 2.
int editbox_cursor_at(const EditboxState& s, int x)
{
    int sum = 0;
    for (int i = s.first_visible; i <= s.last_visible; ++i) {
        sum += s.widths[size_t(i)];
        if (sum >= x)
            return i;
    }
    return s.last_visible + 1;
}

EditboxPaste editbox_paste(const EditboxFont& font, std::u32string_view text, bool mirror)
{
    EditboxPaste p;
    // The limit counts characters read, not codes produced, so a CR LF pair uses two of the 255.
    for (size_t i = 0; i < text.size() && i < EDITBOX_MAX; ++i) {
        const char32_t c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            if (i + 1 < text.size())
                p.codes.push_back(EDITBOX_BREAK);
            continue;
        }
        // '|' is taken as the break without asking the font. For the rest 0 means no code, so code
        // 0 itself can never be pasted.
        const uint8_t code = c == EDITBOX_BREAK ? EDITBOX_BREAK : editbox_code_of(font, c);
        if (code)
            p.codes.push_back(code);
        else
            p.missing.push_back(c);
    }
    if (mirror)
        std::reverse(p.codes.begin(), p.codes.end());
    return p;
}

std::string editbox_missing_message(const std::vector<uint32_t>& missing)
{
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  "Warning! missing %d character codes!\nplease add following codes:\n",
                  int(missing.size()));
    std::string out = buf;
    size_t shown = 0;
    // The length is tested before an entry is added, so the last entry may carry the text past
    // 150.
    for (; shown < missing.size() && out.size() < 150; ++shown) {
        std::snprintf(buf, sizeof buf, missing[shown] < 256 ? "$%02X " : "$%04X ",
                      unsigned(missing[shown]));
        out += buf;
    }
    if (shown < missing.size())
        out += "...";
    return out;
}

EditboxFontLine editbox_font_line(std::string_view line)
{
    EditboxFontLine f;
    size_t start = 0;
    while (start < line.size() && !ide_is_letter(static_cast<unsigned char>(line[start])))
        ++start;
    // Without a comment find returns npos, and the minimum turns that into the line's length.
    const size_t cut = std::min(line.find(';', start), line.size());
    size_t end = cut;
    while (end > start && line[end - 1] != '>' && line[end - 1] != '"')
        --end;
    if (end <= start)
        return f;
    f.title = std::string(line.substr(start, end - start));
    // Drops the closing '>' or '"', so that a file name is simply what follows '<': FONT <a.fnt>
    // leaves "FONT <a.fnt" and gives "a.fnt".
    const std::string_view work = line.substr(start, end - 1 - start);
    auto begins = [&](std::string_view word) {
        if (work.size() < word.size())
            return false;
        // Setting bit 0x20 lowers an ASCII capital, so the words passed in must be lower case.
        for (size_t k = 0; k < word.size(); ++k)
            if ((work[k] | 0x20) != word[k])
                return false;
        return true;
    };
    if (begins("winfon")) {
        const size_t open = work.find('"');
        if (open == std::string_view::npos)
            return f;
        // The face ends at its closing quote; the parameters follow up to the comment.
        const size_t close = line.find('"', start + open + 1);
        f.kind = EditboxFontLine::WINFONT;
        f.face = std::string(line.substr(start + open + 1, close - (start + open + 1)));
        // For WINFONT "Arial",12,0 ; big the parameters are ",12,0 ": the leading comma and the
        // blank before the comment stay in.
        f.params = std::string(line.substr(close + 1, cut > close + 1 ? cut - close - 1 : 0));
    } else if (begins("font")) {
        const size_t open = work.find('<');
        if (open == std::string_view::npos)
            return f;
        f.kind = EditboxFontLine::FILE;
        f.file = std::string(work.substr(open + 1));
    }
    return f;
}
