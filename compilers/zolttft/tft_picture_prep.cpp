/*
 * Changes the pictures of an ImageList in place, before they are encoded or when their block
 * turned out too big. The steps share the list's key colour and transparent flag: one step takes
 * the key from a pixel, while scaling, border removal and frame differences use it, so the key has
 * to be set before them. Fitting comes before the common border cut, and the depth limit after
 * both. Dummies come last, because they overwrite the pictures and clear the transparent flag.
 * Most steps walk the list through one helper that passes over empty slots.
 */
#include "zolttft/tft_picture_prep.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/report.h"
#include "zolttft/tft_label_font.h"
#include "imaging/picture/border.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/line_walk.h"
#include "imaging/picture/palette.h"
#include "imaging/picture/resize.h"

namespace {

constexpr const char* INDENT = "               ";

void report_all(CompileContext& ctx, const std::string& text)
{
    report_output(ctx, text, REPORT_ALL);
}

void report_border(CompileContext& ctx, int w, int h, int nw, int nh)
{
    report_all(ctx, text_format("%sremove border %dx%d -> %dx%d\r\n", INDENT, w, h, nw, nh));
}

// Crops the picture to its content inside a border of colour; reports when it became smaller.
void crop_border(CompileContext& ctx, DibImage& picture, BgrTriple colour)
{
    DibBox box;
    // Kept from before the crop, since the picture then has its new size and the report needs
    // both.
    const int w = picture.width(), h = picture.height();
    // A picture that is nothing but border has an empty box and stays whole, as cropping it would
    // leave no dots.
    if (!dib_content_box(picture, colour, box) || box.empty())
        return;
    if (dib_crop_in_place(picture, box.left, box.top, box.right, box.bottom))
        report_border(ctx, w, h, picture.width(), picture.height());
}

DibBox box_union(const DibBox& a, const DibBox& b)
{
    // Lets the union start from nothing. Only a is tested, so the caller must not pass an empty b.
    // Otherwise the outermost edges win: {2, 3, 10, 12} and {0, 5, 8, 20} give {0, 3, 10, 20}.
    if (a.empty())
        return b;
    return DibBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
}

// The slots of the list that hold a picture, in order.
template <typename Step> void for_each_picture(ImageList& list, Step step)
{
    // count is a span of slots from first, empty ones included, and is cut at the end of the
    // array. The walk cannot be stopped from inside step, so a step that fails has to remember it
    // and skip the remaining calls itself.
    const int end = std::min(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot)
        if (!list.images[size_t(slot)].empty())
            step(slot, list.images[size_t(slot)]);
}

// A line from (x0, y0) towards (x1, y1), its end dot left out; dots outside are dropped.
void draw_line(DibImage& d, int x0, int y0, int x1, int y1)
{
    if (x0 == x1 && y0 == y1)
        return;  // the end dot is the only one
    line_walk(
        x0, y0, x1, y1,
        [&](int32_t x, int32_t y) {
            if (x >= 0 && y >= 0 && x < d.width() && y < d.height())
                dib_put_index(d, x, y, 1);
        },
        LineSteps::NEAREST, LineEnd::WITHOUT_LAST);
}

void draw_label(DibImage& d, int x, int y, const std::string& text)
{
    // Read as unsigned, so that codes above 127 do not turn negative before the range test.
    for (unsigned char c : text) {
        // A character without a glyph draws nothing but still moves x on, leaving a gap of one
        // cell.
        if (c >= TFT_LABEL_FIRST && c <= TFT_LABEL_LAST) {
            const uint8_t* rows = TFT_LABEL_GLYPHS[c - TFT_LABEL_FIRST];
            // A glyph row is one byte with its leftmost dot in bit 0x80. Dots are clipped at the
            // right and bottom only, so x and y must not be negative.
            for (int r = 0; r < TFT_LABEL_HEIGHT; ++r)
                for (int b = 0; b < TFT_LABEL_WIDTH; ++b)
                    if ((rows[r] & (0x80 >> b)) && x + b < d.width() && y + r < d.height())
                        dib_put_index(d, x + b, y + r, 1);
        }
        x += TFT_LABEL_WIDTH;
    }
}

// The lines letters are those pic_draw_dummy understands; background and ink become palette
// entries 0 and 1 of the finished dummy.
struct DummyKind {
    char letter;
    const char* word;
    const char* lines;
    BgrTriple background;
    BgrTriple ink;
};

// The letter B means button as a kind, but the bottom edge inside lines. The font has no S and so
// gets no label.
constexpr DummyKind DUMMY_KINDS[] = {
    {.letter = 'P',
     .word = "picture",
     .lines = "LRTBS",
     .background = {0, 0, 100},
     .ink = {0, 0, 255}},
    {.letter = 'A',
     .word = "animation",
     .lines = "LRTBS",
     .background = {0, 100, 0},
     .ink = {0, 255, 0}},
    {.letter = 'B',
     .word = "button",
     .lines = "LRTBS",
     .background = {0, 100, 100},
     .ink = {0, 255, 255}},
    {.letter = 'I',
     .word = "instrument",
     .lines = "LRTBdS",
     .background = {100, 0, 0},
     .ink = {255, 0, 0}},
    {.letter = 'F',
     .word = "font",
     .lines = "TBP",
     .background = {100, 100, 0},
     .ink = {255, 255, 0}},
};

}  // namespace

int pic_fit_size(CompileContext& ctx, ImageList& list, int max_width, int max_height, int keep,
                 int remove_border_mode)
{
    // In a list of several, cropping each picture to its own box would shift the pictures against
    // one another. Only a lone picture loses its border here; pic_remove_border cuts the others by
    // a common box.
    const bool single = list.count == 1;
    // Null without a transparent colour, which also keeps modes 3 and 4 from cropping.
    const BgrTriple* key = list.transparent ? &list.key : nullptr;
    int result = 1;
    for_each_picture(list, [&](int, DibImage& picture) {
        // After one failure the remaining pictures are left alone; those already resized stay
        // resized.
        if (result == 0)
            return;
        const auto too_large = [&] {
            return picture.width() > max_width || picture.height() > max_height;
        };
        if (too_large() && single) {
            BgrTriple corner;
            if (remove_border_mode == 1 || remove_border_mode == 2) {
                if (dib_border_colour(picture, corner))
                    crop_border(ctx, picture, corner);
            } else if ((remove_border_mode == 3 || remove_border_mode == 4) && key) {
                crop_border(ctx, picture, *key);
            }
        }
        // Measured again after the crop, which may have been enough: with a limit of 320x240, a
        // 400x300 picture with a 50 dot border becomes 300x200 and is not scaled.
        if (!too_large())
            return;
        const int w = picture.width(), h = picture.height();
        if (!dib_scale(picture, max_width, max_height, keep, key)) {
            report_error(ctx, std::string(INDENT) + "cannot resize picture !");
            result = 0;
            return;
        }
        report_all(ctx, text_format("%sresize %dx%d -> %dx%d\r\n", INDENT, w, h, picture.width(),
                                    picture.height()));
    });
    return result;
}

int pic_remove_border(CompileContext& ctx, ImageList& list, int mode, PicReference* reference)
{
    DibImage& lead = list.images[list.first];
    BgrTriple colour;
    // The corner test applies to mode 3 too, although the key then replaces the colour found here.
    if (lead.empty() || lead.bpp() == 1 || !dib_border_colour(lead, colour))
        return 0;
    if (mode == 3 && list.transparent)
        colour = list.key;
    else if (mode != 1)
        return 0;
    DibBox box;
    // One box for the whole list keeps the pictures aligned. It starts as the first picture's
    // content and grows to take in the content of the others, so nothing visible in a later
    // picture is cut away.
    if (dib_content_box(lead, colour, box) && list.count > 1) {
        for_each_picture(list, [&](int slot, DibImage& picture) {
            DibBox own;
            if (slot != list.first && dib_content_box(picture, colour, own) && !own.empty())
                box = box_union(box, own);
        });
    }
    // No content anywhere means nothing to crop, yet a border colour was chosen, so the result is
    // still 1.
    if (box.empty())
        return 1;
    // Keeps the point on the same dot of the picture: (50, 40) becomes (40, 35) when 10 columns
    // and 5 rows are cut.
    if (reference) {
        reference->x -= box.left;
        reference->y -= box.top;
    }
    // lead refers to a picture that the next loop crops, so its old size must be saved first.
    const int w = lead.width(), h = lead.height();
    for_each_picture(list, [&](int, DibImage& picture) {
        // A picture that cannot be cropped stays as it was.
        (void)dib_crop_in_place(picture, box.left, box.top, box.right, box.bottom);
    });
    report_border(ctx, w, h, lead.width(), lead.height());
    return 1;
}

int pic_limit_depth(CompileContext& ctx, ImageList& list, int max_depth, int dithering)
{
    const DibImage& lead = list.images[list.first];
    const int depth = lead.bpp();
    if (depth > max_depth) {
        int mode = 0;
        // For a palette target any nonzero dithering selects mode 16, while for 16-bit only bit 0
        // counts: a dithering of 2 gives mode 16 at depth 8, but mode 0 at depth 16.
        if (max_depth == 4 || max_depth == 8)
            mode = dithering != 0 ? 16 : 24;
        else if (max_depth == 16)
            mode = (dithering & 1) ? 1 : 0;
        report_all(ctx, text_format("%schange colordepth %d-bit -> %d-bit%s\r\n", INDENT, depth,
                                    max_depth, mode == 0 ? "" : " with dithering"));
        return imglist_set_depth(list, max_depth, mode) ? 1 : 0;
    }
    // Reached only when the first picture is within max_depth, so a list that was just converted
    // is not rebuilt as well. The depth stays the same; only the palette is made anew.
    if ((dithering & 2) && (depth == 4 || depth == 8) && dib_palette_format(lead) == 24) {
        report_all(ctx, std::string(INDENT) + "change palette bitdepth 24 -> 16-bit with "
                                              "dithering\r\n");
        return imglist_set_depth(list, depth, 16, ListDepthOptions{.rebuild = true}) ? 1 : 0;
    }
    return 1;
}

void pic_make_transparent(ImageList& list, int position)
{
    const DibImage& lead = list.images[list.first];
    if (position < 1 || position > 9 || lead.empty() || lead.bpp() == 1)
        return;
    const int w = lead.width(), h = lead.height();
    // Position 6 gives column 2 and row 1, the right edge at middle height: dot (99, 24) of a
    // 100x50 picture.
    const int column = (position - 1) % 3, row = (position - 1) / 3;
    const int x = column == 0 ? 0 : column == 1 ? (w - 1) / 2 : w - 1;
    const int y = row == 0 ? 0 : row == 1 ? (h - 1) / 2 : h - 1;
    list.key = bgr_of(dib_pixel(lead, x, y));
    list.transparent = 1;
}

void pic_difference_frames(ImageList& list)
{
    // At 24 bits a dot's index is its colour, so frames can be compared directly without regard to
    // their palettes.
    if (!imglist_set_depth(list, 24, 0))
        return;
    if (!list.transparent) {
        BgrTriple key;
        // Without a key there is no way to mark unchanged dots, so the frames stay complete,
        // though already 24-bit.
        if (!imglist_free_key_colour(list, key))
            return;
        list.key = key;
        list.transparent = 1;
    }
    // Packed like the 24-bit dots it is compared with, blue lowest: b 1, g 2, r 3 give 0x030201.
    const uint32_t key =
        uint32_t(list.key.b) | uint32_t(list.key.g) << 8 | uint32_t(list.key.r) << 16;
    // A copy that follows what the screen shows, so the first frame itself stays complete.
    DibImage shown;
    if (!dib_duplicate(list.images[list.first], shown))
        return;
    for_each_picture(list, [&](int slot, DibImage& frame) {
        if (slot == list.first || frame.bpp() != 24)
            return;
        // Frames of another size are compared where they overlap the picture shown.
        const int w = std::min(frame.width(), shown.width());
        const int h = std::min(frame.height(), shown.height());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // With 5 shown, a frame's 5 becomes the key, while a 7 stays and is then the dot
                // shown, so a 7 in the next frame becomes the key. A dot that already has the key
                // colour leaves the shown dot as it was, because a transparent dot lets it show
                // through.
                const uint32_t v = dib_get_index(frame, x, y);
                if (v == dib_get_index(shown, x, y))
                    dib_put_index(frame, x, y, key);
                else if (v != key)
                    dib_put_index(shown, x, y, v);
            }
    });
}

bool pic_draw_dummy(DibImage& picture, const std::string& letters, const std::string& label)
{
    const int w = picture.width(), h = picture.height();
    DibImage d;
    // The drawing is made in a new picture and moved over at the end, so a failure here leaves the
    // old one untouched.
    if (w < 1 || h < 1 || !dib_create(d, w, h, 1, nullptr))
        return false;
    const auto has = [&](char c) { return letters.find(c) != std::string::npos; };
    // The edge lines end one dot outside, because draw_line omits its end dot: with w = 10, dots 0
    // to 9 are set.
    if (has('T'))
        draw_line(d, 0, 0, w, 0);
    if (has('B'))
        draw_line(d, 0, h - 1, w, h - 1);
    if (has('L'))
        draw_line(d, 0, 0, 0, h);
    if (has('R'))
        draw_line(d, w - 1, 0, w - 1, h);
    // The diagonals end on a corner that is itself left out; the edge lines fill it when their
    // letters are given.
    if (has('D'))
        draw_line(d, 0, 0, w - 1, h - 1);
    if (has('d'))
        draw_line(d, w - 1, 0, 0, h - 1);
    // A middle line with a quarter of the width free at either side: for w = 20 it sets dots 5 to
    // 14.
    if (has('P'))
        draw_line(d, w / 4, h / 2, w - w / 4, h / 2);
    if (has('S'))
        draw_label(d, 4, 2, label);
    picture = std::move(d);
    return true;
}

void pic_make_dummies(ImageList& list, char kind, int number)
{
    const DummyKind* k = std::find_if(std::begin(DUMMY_KINDS), std::end(DUMMY_KINDS),
                                      [kind](const DummyKind& e) { return e.letter == kind; });
    // An unknown letter changes nothing, not even the transparent flag.
    if (k == std::end(DUMMY_KINDS))
        return;
    list.transparent = 0;
    const std::string lines = k->lines;
    const bool labelled = lines.find('S') != std::string::npos;
    for_each_picture(list, [&](int slot, DibImage& picture) {
        std::string label;
        if (labelled) {
            // For number 12 a lone picture reads "picture 12", an instrument's slot 0 "instrument
            // 12." and slot 3 of an animation "animation 12.3".
            if (list.count == 1)
                label = text_format("%s %d", k->word, number);
            else if (kind == 'I' && slot == 0)
                label = text_format("%s %d.", k->word, number);
            else
                label = text_format("%s %d.%d", k->word, number, slot);
            // Cuts to 19 characters; taking the smaller size keeps shorter labels from being
            // padded with null characters.
            label.resize(std::min<size_t>(label.size(), 19));
        }
        // Must be read before the picture is replaced, since the dummy has 1 bit whatever the
        // depth was.
        const int depth = picture.bpp();
        // The slot of a font picture is its character code, so the space gets an empty picture
        // without lines.
        if (kind == 'F' && slot == ' ') {
            DibImage blank;
            if (dib_create(blank, picture.width(), picture.height(), 1, nullptr))
                picture = std::move(blank);
        } else {
            pic_draw_dummy(picture, lines, label);
        }
        if (depth > 1) {
            dib_set_palette_entry(picture, 0, k->background);
            dib_set_palette_entry(picture, 1, k->ink);
        }
    });
}
