#include "imaging/fonts/winfont.h"

#include "imaging/fonts/font_cell.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int MAX_RENDERINGS = 64;  // bound on the height search
constexpr int MAX_HEIGHT_TRIES = 5;
// Glyphs of those that reach furthest up (and down) that measure a size before it is rendered
// whole: enough that a glyph which reaches furthest at one size is mostly among them at the
// next, few beside the whole set.
constexpr int REACHING_GLYPHS = 8;

struct CharsetEntry {
    int32_t charset;
    const char* name;
    const char* code_page;  // iconv name; null: the font's own symbol map
};

constexpr CharsetEntry CHARSETS[] = {
    {.charset = 0, .name = "ANSI", .code_page = "CP1252"},
    {.charset = 1, .name = "DEFAULT", .code_page = "CP1252"},
    {.charset = 2, .name = "SYMBOL", .code_page = nullptr},
    {.charset = 77, .name = "MAC", .code_page = "MACINTOSH"},
    {.charset = 128, .name = "SHIFTJIS", .code_page = "CP932"},
    {.charset = 129, .name = "HANGEUL", .code_page = "CP949"},
    {.charset = 134, .name = "GB2312", .code_page = "CP936"},
    {.charset = 136, .name = "CHINESEBIG5", .code_page = "CP950"},
    {.charset = 161, .name = "GREEK", .code_page = "CP1253"},
    {.charset = 162, .name = "TURKISH", .code_page = "CP1254"},
    {.charset = 163, .name = "VIETNAM", .code_page = "CP1258"},
    {.charset = 177, .name = "HEBREW", .code_page = "CP1255"},
    {.charset = 178, .name = "ARABIC", .code_page = "CP1256"},
    {.charset = 186, .name = "BALTIC", .code_page = "CP1257"},
    {.charset = 204, .name = "RUSSIAN", .code_page = "CP1251"},
    {.charset = 222, .name = "THAI", .code_page = "CP874"},
    {.charset = 238, .name = "EASTEUROPE", .code_page = "CP1250"},
    {.charset = 255, .name = "OEM", .code_page = "CP437"},
};

const CharsetEntry* charset_entry(int32_t charset)
{
    for (const CharsetEntry& e : CHARSETS)
        if (e.charset == charset)
            return &e;
    return nullptr;
}

struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary()
    {
        if (lib)
            FT_Done_FreeType(lib);
    }
};
struct FtFace {
    FT_Face face = nullptr;
    ~FtFace()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// The Unicode code point of a single-byte code in the character set; 0 when it has none.
class CodeMap {
public:
    explicit CodeMap(int32_t charset)
    {
        const CharsetEntry* e = charset_entry(charset);
        symbol_ = e && !e->code_page;
        const char* page = e ? e->code_page : "CP1252";
        if (!page)
            return;
        iconv_t cd = iconv_open("UTF-32LE", page);
        if (cd == iconv_t(-1))
            return;
        for (int c = 0; c < 256; ++c) {
            char in = char(c);
            char out[8];
            char* ip = &in;
            char* op = out;
            size_t il = 1, ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol <= sizeof out - 4) {
                uint32_t v;
                std::memcpy(&v, out, 4);
                table_[size_t(c)] = v;
            }
        }
        iconv_close(cd);
    }
    bool symbol() const { return symbol_; }
    uint32_t operator()(int code) const { return table_[size_t(code & 255)]; }

private:
    bool symbol_ = false;
    std::array<uint32_t, 256> table_{};
};

// Finds the file of the face through fontconfig. The face is added as a family string, so
// that text such as ":file=..." stays a family name.
bool find_face(const std::string& face, bool bold, bool italic, std::string& file, int& index,
               std::string& family)
{
    if (!FcInit())
        return false;
    FcPattern* pat = FcPatternCreate();
    if (!pat)
        return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match)
        return false;
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    int idx = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch;
    if (ok) {
        file = reinterpret_cast<const char*>(f);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) == FcResultMatch)
            index = idx;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch)
            family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(match);
    return ok;
}

// The glyph of a single-byte code of a character set (the symbol set through the font's own
// symbol map).
FT_UInt code_glyph(FT_Face face, const CodeMap& map, uint32_t code)
{
    if (map.symbol()) {
        FT_UInt g = FT_Get_Char_Index(face, 0xF000 + code);
        return g ? g : FT_Get_Char_Index(face, code);
    }
    const uint32_t cp = map(int(code));
    return cp ? FT_Get_Char_Index(face, cp) : 0;
}

// Thickens the loaded glyph of a face without a bold file (the advance grows with it).
void embolden_loaded(FT_Face face)
{
    if (face->style_flags & FT_STYLE_FLAG_BOLD || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
    FT_Outline_Embolden(&face->glyph->outline, strength);
    face->glyph->advance.x += strength;
}

// A glyph as FreeType renders it, before it is laid into a cell.
struct GlyphInk {
    bool rendered = false;
    uint32_t code = 0;
    FT_UInt index = 0;  // the glyph's index in the face
    int left = 0;       // columns from the pen position to the bitmap's first column
    int top = 0;        // rows from the base line up to the bitmap's top row
    int advance = 1;    // the glyph picture's width
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> bits;  // the bitmap's rows, (width + 7) / 8 bytes each
};

struct Renderer {
    FT_Face face;
    const WinFontImport& imp;
    CodeMap map;
    bool unicode;
    FontCell cell{};  // the face's cell at the pixel size set last
    int pixels = 0;   // that pixel size

    // The pixel size whose cell is the wanted height, up to five tries.
    bool set_height(int wanted)
    {
        int h = std::max(wanted, 1);
        for (int attempt = 0; attempt < MAX_HEIGHT_TRIES; ++attempt) {
            pixels = std::clamp(h, 1, 4000);
            if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)))
                return false;
            cell = font_cell(face);
            if (cell.height() == wanted)
                break;
            const int next = int(int64_t(h) * wanted / cell.height());
            h = next == h ? (cell.height() < wanted ? h + 1 : h - 1) : next;
            if (h < 1)
                h = 1;
        }
        return true;
    }

    FT_UInt glyph_index(uint32_t code) const
    {
        return unicode ? FT_Get_Char_Index(face, code) : code_glyph(face, map, code);
    }

    // Renders one glyph (thickened for bold) and widens `glyphs` to hold its ink.
    bool render_ink(FT_UInt index, GlyphInk& ink, FontCell& glyphs)
    {
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO))
            return false;
        if (imp.bold)
            embolden_loaded(face);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
            return false;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        ink.rendered = true;
        ink.left = g->bitmap_left;
        ink.top = g->bitmap_top;
        ink.advance = std::max(int((g->advance.x + 32) >> 6), 1);
        ink.width = int(bm.width);
        ink.rows = bm.buffer ? int(bm.rows) : 0;
        const size_t row_bytes = (size_t(ink.width) + 7) / 8;
        ink.bits.assign(row_bytes * size_t(ink.rows), 0);
        for (int r = 0; r < ink.rows; ++r)
            std::memcpy(ink.bits.data() + size_t(r) * row_bytes, bm.buffer + int64_t(r) * bm.pitch,
                        row_bytes);
        font_cell_widen(glyphs, bm, g->bitmap_top);
        return true;
    }

    // The rows of a glyph's ink that lie within its advance width (the columns its picture
    // keeps): false when there are none.
    static bool kept_rows(const GlyphInk& ink, int& first, int& last)
    {
        const size_t row_bytes = (size_t(ink.width) + 7) / 8;
        const int from = std::max(0, -ink.left), to = std::min(ink.width, ink.advance - ink.left);
        auto inked = [&](int r) {
            const uint8_t* src = ink.bits.data() + size_t(r) * row_bytes;
            for (int c = from; c < to; ++c)
                if (src[c / 8] & (0x80 >> (c % 8)))
                    return true;
            return false;
        };
        first = 0;
        while (first < ink.rows && !inked(first))
            ++first;
        if (first == ink.rows)
            return false;
        last = ink.rows - 1;
        while (!inked(last))
            --last;
        return true;
    }

    // One glyph in its cell: its advance width by the cell height, ink index 1.
    static bool place_ink(const GlyphInk& ink, const FontCell& glyphs, DibImage& dib)
    {
        const int cx = ink.advance;
        const int cy = glyphs.height();
        if (!dib_create(dib, cx, cy, 1, nullptr))
            return false;
        const size_t row_bytes = (size_t(ink.width) + 7) / 8;
        for (int r = 0; r < ink.rows; ++r) {
            const int y = glyphs.ascent - ink.top + r;
            if (y < 0 || y >= cy)
                continue;
            const uint8_t* src = ink.bits.data() + size_t(r) * row_bytes;
            uint8_t* dst = dib.row(y);
            for (int c = 0; c < ink.width; ++c) {
                const int x = ink.left + c;
                if (x < 0 || x >= cx)
                    continue;
                if (src[c / 8] & (0x80 >> (c % 8)))
                    dst[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        return true;
    }

    // The glyphs of the ranges at one pixel size, before they are laid into a cell: what the
    // height search measures, and the list is made of once the search has ended.
    struct Pass {
        int pixels = 0;
        int result = 0;  // the cell height, 0 for no glyph or a failure, -n for a slot n
        int first = 0;   // the list's first slot and its number of slots
        int count = 0;
        int top = 0;  // blank rows common to every glyph above and below the ink
        int bottom = 0;
        FontCell glyphs{};           // the face's cell widened by the ink of every glyph
        std::vector<GlyphInk> inks;  // by slot, once a size was rendered into the pass
    };
    // The passes made last: the search steps back to a size it tried before, and a pass's
    // buffers are used again for the next size.
    std::array<Pass, 2> passes{};
    Pass* pass = nullptr;  // the pass of the size set last

    // Renders every code of the ranges at the face's current size into a pass.
    void render_pass(Pass& p)
    {
        p.pixels = pixels;
        p.result = 0;
        p.inks.resize(IMGLIST_SLOTS);
        for (GlyphInk& ink : p.inks)
            ink.rendered = false;
        p.glyphs = cell;
        int first = 255, last = 0, next = 0;
        if (unicode) {
            first = next = -imp.charset >= 256 ? 33 : -imp.charset;
            last = first - 1;
        }
        const int ranges = std::clamp(int(imp.range_count), 0, WINFONT_MAX_RANGES);
        for (int r = 0; r < ranges; ++r) {
            const CodeRange& range = imp.ranges[size_t(r)];
            for (uint32_t c = range.first_code; c <= range.last_code; ++c) {  // no 16-bit wrap
                const FT_UInt index = glyph_index(c);
                int slot = int(c);
                if (!unicode) {
                    first = std::min(first, slot);
                    last = std::max(last, slot);
                } else {
                    slot = next;
                }
                if (!index)
                    continue;
                if (unicode) {
                    last = slot;
                    ++next;
                }
                if (slot > 255 || p.inks[size_t(slot)].rendered)
                    continue;
                if (!render_ink(index, p.inks[size_t(slot)], p.glyphs))
                    return;
                p.inks[size_t(slot)].code = c;
                p.inks[size_t(slot)].index = index;
            }
        }
        if (last > 255) {
            p.result = -last;
            return;
        }
        const int cy = p.glyphs.height();
        p.top = p.bottom = 255;
        std::vector<std::pair<int, int>> reach(IMGLIST_SLOTS, {INT_MIN, INT_MIN});
        for (size_t s = 0; s < p.inks.size(); ++s) {
            const GlyphInk& ink = p.inks[s];
            if (!ink.rendered)
                continue;
            int from = 0, to = 0;
            if (!kept_rows(ink, from, to)) {  // a blank glyph is blank all the way down
                p.top = std::min(p.top, cy);
                p.bottom = std::min(p.bottom, cy);
                continue;
            }
            reach[s] = {ink.top - from, to - ink.top};
            p.top = std::min(p.top, std::max(0, p.glyphs.ascent - ink.top + from));
            p.bottom = std::min(p.bottom, std::max(0, cy - 1 - (p.glyphs.ascent - ink.top + to)));
        }
        // A few of the glyphs whose ink reaches furthest up and furthest down.
        reaching.clear();
        int ups = 0, downs = 0;
        for (size_t s = 0; s < reach.size(); ++s) {
            if (reach[s].first == INT_MIN)
                continue;
            const bool up = reach[s].first == p.glyphs.ascent - p.top && ups < REACHING_GLYPHS;
            const bool down =
                reach[s].second == cy - 1 - p.glyphs.ascent - p.bottom && downs < REACHING_GLYPHS;
            ups += up;
            downs += down;
            if (up || down)
                reaching.push_back(p.inks[s].index);
        }
        if (last < first)
            return;
        int count = last - first + 1;
        while (count > 0 && !p.inks[size_t(first + count - 1)].rendered)
            --count;
        while (count > 0 && !p.inks[size_t(first)].rendered) {
            ++first;
            --count;
        }
        p.first = first;
        p.count = count;
        p.result = count > 0 ? cy : 0;
    }

    // Renders every code of the ranges at the wanted cell height, in a common cell that holds
    // the ink of every glyph (a size rendered last is not rendered again). Returns the cell
    // height, 0 for no glyph or a failure, -n for a slot n above 255.
    int render_all(int wanted, int& top, int& bottom)
    {
        pass = nullptr;
        if (!set_height(wanted))
            return 0;
        for (Pass& p : passes)
            if (p.pixels == pixels)
                pass = &p;
        if (!pass) {
            std::swap(passes[0], passes[1]);  // the older pass's buffers take the new size
            pass = &passes[1];
            render_pass(*pass);
        }
        top = pass->top;
        bottom = pass->bottom;
        return pass->result;
    }

    // The glyphs whose ink reached furthest up or down when a size was last rendered whole.
    std::vector<FT_UInt> reaching{};
    GlyphInk reach_ink{};

    // Measures the size of cell height h as render_all does, or, when the glyphs that reached
    // furthest at the size rendered whole last already hold `enough` inked rows at it, by
    // them alone: their inked rows are then a lower bound on the whole set's (`whole` false,
    // the blank rows unknown). `inked` is the cell less the blank rows (0 on a failure).
    int measure(int h, int enough, int& top, int& bottom, int& inked, bool& whole)
    {
        whole = true;
        if (enough != INT_MAX && !reaching.empty() && set_height(h) &&
            std::none_of(passes.begin(), passes.end(),
                         [&](const Pass& p) { return p.pixels == pixels; })) {
            int up = INT_MIN, down = INT_MIN;
            FontCell unused;
            for (const FT_UInt index : reaching) {
                int from = 0, to = 0;
                if (!render_ink(index, reach_ink, unused)) {
                    up = INT_MIN;
                    break;
                }
                if (kept_rows(reach_ink, from, to)) {
                    up = std::max(up, reach_ink.top - from);
                    down = std::max(down, to - reach_ink.top);
                }
            }
            if (up != INT_MIN && int64_t(up) + down + 1 >= enough) {
                whole = false;
                inked = up + down + 1;
                return inked;
            }
        }
        const int cell = render_all(h, top, bottom);
        inked = cell > 0 ? cell - top - bottom : 0;
        return cell;
    }

    // The list of the pass rendered last: every glyph laid into the common cell.
    bool place_all(ImageList& list) const
    {
        imglist_free(list);
        if (!pass || pass->result <= 0)
            return false;
        for (int s = pass->first; s < pass->first + pass->count; ++s) {
            const GlyphInk& ink = pass->inks[size_t(s)];
            if (!ink.rendered)
                continue;
            if (!place_ink(ink, pass->glyphs, list.images[size_t(s)]))
                return false;
            if (unicode) {
                list.images[size_t(s)].set_x_ppm(int32_t(ink.code));
                list.images[size_t(s)].set_y_ppm(0);
            }
        }
        list.first = uint16_t(pass->first);
        list.count = uint16_t(pass->count);
        return true;
    }
};

}  // namespace

std::string charset_name(int32_t charset)
{
    if (charset < 0)
        return "UNICODES";
    if (const CharsetEntry* e = charset_entry(charset))
        return e->name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", int(charset));
    return buf;
}

void winfont_trim_rows(ImageList& list, int wanted, int top, int bottom)
{
    if (list.count < 1 || list.images[list.first].empty() || wanted < 1)
        return;
    const int cell = list.images[list.first].height();
    int inked = cell - top - bottom;
    if (inked <= 0) {  // no glyph holds ink: the band is taken around the whole cell
        inked = cell;
        bottom = 0;
    }
    // The band of `wanted` rows, `low` rows above the cell's lowest row: the ink with the
    // missing rows shared out (the lower half below it), or, should the ink be higher than
    // the band, its middle rows. It stays inside the cell where the cell is high enough and
    // covers the whole cell (blank rows added above and below) where it is not.
    int low = bottom - (wanted - inked) / 2;
    low = wanted <= cell ? std::clamp(low, 0, cell - wanted) : std::clamp(low, cell - wanted, 0);
    const int band_top = cell - low - wanted;  // the band's top row in the cell, from the top
    for (int s = list.first; s < list.first + list.count; ++s) {
        DibImage& d = list.images[size_t(s)];
        if (d.empty() || d.height() != cell || (cell == wanted && band_top == 0))
            continue;
        DibImage cut;
        if (!dib_create(cut, d.width(), wanted, 0, &d))
            continue;
        const size_t bytes = size_t((d.width() + 7) / 8);
        for (int y = 0; y < wanted; ++y)
            if (const int from = band_top + y; from >= 0 && from < cell)
                std::memcpy(cut.row(y), d.row(from), bytes);
        cut.set_x_ppm(d.x_ppm());
        cut.set_y_ppm(d.y_ppm());
        d = std::move(cut);
    }
}

namespace {

// The failure of a rendering that gave `cell` (0 or -n; see render_all).
ImgStatus render_failure(WinFontImport& imp, int cell)
{
    if (cell < 0) {
        imp.code_over = -cell;
        return {ImgError::BAD_CODE, "last code " + std::to_string(-cell)};
    }
    return {ImgError::NO_PICTURE, "no code of the ranges has a glyph"};
}

}  // namespace

bool winfont_face(const std::string& face, bool bold, WinFontFace& found)
{
    found = WinFontFace{};
    return find_face(face, bold, false, found.file, found.index, found.family);
}

void winfont_release()
{
    FcFini();
}

ImgStatus winfont_render(WinFontImport& imp, ImageList& list)
{
    imglist_free(list);
    imp.code_over = 0;
    imp.used_pixels = 0;
    std::string file = imp.font_file, family;
    int index = 0;
    if (file.empty() && !find_face(imp.face, imp.bold, false, file, index, family))
        return {ImgError::NO_FONT, "no font found for \"" + imp.face + "\""};
    FtLibrary lib;
    FtFace face;
    if (FT_Init_FreeType(&lib.lib) || FT_New_Face(lib.lib, file.c_str(), index, &face.face))
        return {ImgError::NO_FONT, "cannot open the font file " + file};
    if (family.empty() && face.face->family_name)
        family = face.face->family_name;
    imp.used_face = family;
    imp.used_file = file;
    Renderer r{
        .face = face.face, .imp = imp, .map = CodeMap(imp.charset), .unicode = imp.charset < 0};
    if (r.unicode)
        FT_Select_Charmap(face.face, FT_ENCODING_UNICODE);
    else if (r.map.symbol() && FT_Select_Charmap(face.face, FT_ENCODING_MS_SYMBOL))
        FT_Select_Charmap(face.face, FT_ENCODING_UNICODE);

    const int wanted = imp.size;
    if (wanted < 1)
        return {ImgError::WRONG_PICTURE, "a glyph height below 1"};
    int top = 0, bottom = 0;
    int cell = r.render_all(wanted, top, bottom);
    if (cell <= 0)
        return render_failure(imp, cell);
    int inked = cell - top - bottom;
    if (inked > 0 && inked != wanted) {
        // Search the cell height whose inked rows are the wanted height: a first estimate,
        // then upwards while too low, then downwards while too high, in a bounded number of
        // renderings (some fonts never hit the height exactly).
        // A size is rendered whole only where the glyphs that reached furthest before do not
        // already show the answer: upwards whether the ink is still too low, downwards whether
        // it is still too high.
        int h = int(int64_t(wanted) * wanted / inked);
        int renders = 0;
        bool whole = true;
        auto again = [&](int enough) {
            cell = r.measure(h, enough, top, bottom, inked, whole);
            return cell > 0;
        };
        if (!again(wanted))
            return render_failure(imp, cell);
        while (inked < wanted && ++renders < MAX_RENDERINGS) {
            ++h;
            if (!again(wanted))
                return render_failure(imp, cell);
        }
        if (!whole && inked == wanted && !again(INT_MAX))
            return render_failure(imp, cell);
        while (inked > wanted && h > 1 && ++renders < MAX_RENDERINGS) {
            --h;
            if (!again(wanted + 1))
                return render_failure(imp, cell);
        }
        if (!whole && (cell = r.render_all(h, top, bottom)) <= 0)
            return render_failure(imp, cell);
    }
    if (!r.place_all(list))
        return render_failure(imp, 0);
    imp.used_pixels = r.pixels;
    // Pixel sizes step the cell and the ink by more than one row at a time, so the search can
    // end a row or two off: every glyph is brought to exactly the wanted height.
    winfont_trim_rows(list, wanted, top, bottom);
    return {};
}

struct LabelFont::Impl {
    FtLibrary lib;
    FtFace face;
    FontCell cell;
    int em = 0;
    bool latin1 = true;  // bytes are Unicode code points (open by face and cell height)
    CodeMap map{0};
    bool embolden = false;
    bool italic = false;

    FT_UInt glyph(char32_t c) const
    {
        if (latin1)
            return FT_Get_Char_Index(face.face, c);
        return c < 256 ? code_glyph(face.face, map, c) : 0;
    }

    // Loads a glyph, thickened or slanted as the font record asks.
    bool load_glyph(FT_UInt g)
    {
        if (FT_Load_Glyph(face.face, g, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO))
            return false;
        if (embolden)
            embolden_loaded(face.face);
        if (italic && !(face.face->style_flags & FT_STYLE_FLAG_ITALIC))
            FT_GlyphSlot_Oblique(face.face->glyph);
        return true;
    }

    // Loads the glyph of one byte of text.
    bool load(unsigned char c) { return load_glyph(glyph(c)); }

    // Loads and renders the glyph of a character (1-bit, into the face's slot).
    bool render(char32_t c)
    {
        return load_glyph(glyph(c)) && !FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_MONO);
    }

    bool open_file(const std::string& file, int index)
    {
        return !FT_Init_FreeType(&lib.lib) &&
               !FT_New_Face(lib.lib, file.c_str(), index, &face.face);
    }

    // Widens the cell to hold the ink of every glyph a byte of text can draw.
    void hold_every_glyph()
    {
        std::vector<bool> held(size_t(std::max<FT_Long>(face.face->num_glyphs, 0)) + 1);
        for (int c = 0; c < 256; ++c) {
            const FT_UInt g = glyph(uint8_t(c));
            if (g >= held.size() || held[g])
                continue;
            held[g] = true;
            if (load_glyph(g))
                font_cell_hold(cell, face.face->glyph);
        }
    }
};

LabelFont::LabelFont() : impl_(new Impl) {}
LabelFont::~LabelFont()
{
    delete impl_;
}

bool LabelFont::open(const std::string& face, int height, const std::string& font_file, bool bold)
{
    std::string file = font_file, family;
    int index = 0;
    if (file.empty() && !find_face(face, bold, false, file, index, family))
        return false;
    if (!impl_->open_file(file, index))
        return false;
    FT_Select_Charmap(impl_->face.face, FT_ENCODING_UNICODE);
    WinFontImport imp;
    Renderer r{.face = impl_->face.face, .imp = imp, .map = CodeMap(0), .unicode = true};
    if (!r.set_height(std::max(height, 1)))
        return false;
    impl_->cell = r.cell;
    impl_->em = r.pixels;
    impl_->hold_every_glyph();
    return true;
}

bool LabelFont::open(const LabelFontSpec& spec)
{
    Impl& m = *impl_;
    const bool bold = spec.weight >= 600;
    m.italic = spec.italic;
    std::string file = spec.font_file, family;
    int index = 0;
    if (file.empty() && !find_face(spec.face, bold, m.italic, file, index, family))
        return false;
    if (!m.open_file(file, index))
        return false;
    m.embolden = bold;
    m.latin1 = false;
    m.map = CodeMap(spec.charset);
    if (!m.map.symbol() || FT_Select_Charmap(m.face.face, FT_ENCODING_MS_SYMBOL))
        FT_Select_Charmap(m.face.face, FT_ENCODING_UNICODE);
    if (FT_Set_Pixel_Sizes(m.face.face, 0, FT_UInt(std::clamp(spec.em_pixels, 1, 4000))))
        return false;
    m.cell = font_cell(m.face.face);
    m.em = std::clamp(spec.em_pixels, 1, 4000);
    m.hold_every_glyph();
    return true;
}

int LabelFont::text_height() const
{
    return impl_->cell.height();
}

int LabelFont::ascent() const
{
    return impl_->cell.ascent;
}

int LabelFont::em_pixels() const
{
    return impl_->em;
}

int LabelFont::text_width(const std::string& text) const
{
    if (!impl_->face.face)
        return 0;
    int w = 0;
    for (unsigned char c : text)
        if (impl_->load(c))
            w += int((impl_->face.face->glyph->advance.x + 32) >> 6);
    return w;
}

void LabelFont::draw(DibImage& dib, int x, int y, const std::string& text, int align,
                     bool bottom) const
{
    if (!impl_->face.face || dib.empty())
        return;
    const int w = text_width(text);
    int pen = align < 0 ? x : align == 0 ? x - w / 2 : x - w;
    const int top = bottom ? y - impl_->cell.height() : y;
    for (unsigned char c : text) {
        if (!impl_->render(c))
            continue;
        const FT_GlyphSlot s = impl_->face.face->glyph;
        for (unsigned r = 0; r < s->bitmap.rows; ++r) {
            const uint8_t* src = s->bitmap.buffer + int64_t(r) * s->bitmap.pitch;
            const int py = top + impl_->cell.ascent - s->bitmap_top + int(r);
            for (unsigned col = 0; col < s->bitmap.width; ++col)
                if (src[col / 8] & (0x80 >> (col % 8))) {
                    const int px = pen + s->bitmap_left + int(col);
                    if (px >= 0 && py >= 0 && px < dib.width() && py < dib.height())
                        dib_put_index(dib, px, py, 1);
                }
        }
        pen += int((s->advance.x + 32) >> 6);
    }
}

bool LabelFont::has_char(char32_t code) const
{
    return impl_->face.face && impl_->glyph(code) != 0;
}

bool LabelFont::char_ink(char32_t code, LabelInk& ink, int width, int height) const
{
    ink = LabelInk{};
    if (!has_char(code))
        return false;
    Impl& m = *impl_;
    const FT_Bitmap& bm = m.face.face->glyph->bitmap;
    bool drawn = m.render(code);
    int pixels = m.em;
    while (drawn && pixels > 1 && bm.buffer &&
           (int64_t(bm.width) > width || int64_t(bm.rows) > height)) {
        --pixels;
        drawn = !FT_Set_Pixel_Sizes(m.face.face, 0, FT_UInt(pixels)) && m.render(code);
    }
    const FT_GlyphSlot s = m.face.face->glyph;
    ink.left = s->bitmap_left;
    ink.top = s->bitmap_top;
    ink.advance = int((s->advance.x + 32) >> 6);
    if (drawn && bm.buffer && bm.rows > 0 && bm.width > 0) {
        drawn = bool(dib_create(ink.bits, int32_t(bm.width), int32_t(bm.rows), 1, nullptr));
        const size_t bytes = (size_t(bm.width) + 7) / 8;
        for (unsigned r = 0; drawn && r < bm.rows; ++r)
            std::memcpy(ink.bits.row(int(r)), bm.buffer + int64_t(r) * bm.pitch, bytes);
    }
    if (pixels != m.em)
        FT_Set_Pixel_Sizes(m.face.face, 0, FT_UInt(m.em));
    return drawn;
}
