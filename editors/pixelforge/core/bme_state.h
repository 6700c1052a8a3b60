// The bitmap editor's state: the document's picture list, the picture being edited as a
// working bitmap, what the canvas shows, the undo table, and the tool, colour and stroke
// fields that the canvas, the tools and the colour windows share.
//
// One PixelForgeState lives as long as the program; tests make fresh ones. The windows
// learn of changes through the BmeView the state points to (repaint the canvas, a new title,
// the size text, the mirror into a simulator window): the core never draws on a screen.
#pragma once

#include "pixelforge/core/raster.h"
#include "imaging/picture/dib.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Command ids of the drawing tools and colours (the accelerator and toolbar ids).
enum BmeTool : int32_t {
    TOOL_DOTS = 341,
    TOOL_LINES = 342,
    TOOL_ARCS = 343,
    TOOL_RECTS = 344,
    TOOL_ELLIPSES = 345,
    TOOL_FILL = 346,
    TOOL_TEXT = 347,
};
enum BmeColourMode : int32_t {
    COLOUR_BLACK = 311,
    COLOUR_WHITE = 312,
    COLOUR_INVERSE = 313,
};

constexpr int UNDO_STATES = 100;
// The colour the canvas shows behind the picture and for transparent pixels (the system's
// grey-text colour).
constexpr ColorRef BME_GREY = 0x808080;
// Colour counts of the deep pictures.
constexpr int32_t COLOURS_16BIT = 65536;
constexpr int32_t COLOURS_24BIT = 16777216;

// Simulator mirror flags (see bme_sim.h): clear the display first, send the picture.
constexpr int SIM_SEND_PREPARE = 1;
constexpr int SIM_SEND_PICTURE = 4;

struct UndoEntry {
    Raster bitmap;  // empty when the entry holds no state
    int32_t width = 0;
    int32_t height = 0;
};

// The text tool's font and text.
struct PlaceTextFont {
    std::string face = "ARIAL";
    int32_t charset = 1;
    int32_t bold = 0;
    int32_t size = 24;  // the wanted cell height of the letter "A" in picture pixels
    std::string text = "Text";
};

class BmeView;
struct BmeTextCache;

struct PixelForgeState {
    PixelForgeState();
    ~PixelForgeState();
    PixelForgeState(const PixelForgeState&) = delete;
    PixelForgeState& operator=(const PixelForgeState&) = delete;

    // The document; the edited picture is slot first + current. The list's transparent flag
    // and key are the editor's transparency.
    ImageList pictures;

    int32_t width = 0, height = 0;
    int32_t colours = 0;  // 2, 16, 256 (or a shorter palette's length), 65536 or 16777216
    int32_t bpp = 0;
    std::array<ColorRef, 256> palette{};
    ColorRef colour_mask = 0xFFFFFF;  // the working bitmaps hold 24-bit colours
    int32_t palette_format = 0;       // 16, 24 or 0 (dib_palette_format)
    // The palette of a picture the New command makes: the first `colours` entries.
    std::array<ColorRef, 256> new_palette{};

    Raster work_bitmap;  // empty: no picture can be edited
    Raster view_bitmap;  // the working bitmap with transparent pixels grey (while transparent)
    std::array<UndoEntry, UNDO_STATES> undo;
    int32_t undo_index = 0;
    int32_t undo_newest = 0;
    // Undo state 0 not made yet (bme_show_frame): it is the edited picture's raster, made from
    // the picture when something first wants it (bme_undo_bitmap, bme_undo_make).
    bool undo_unmade = false;
    int32_t changes = 0;

    // Canvas.
    int32_t canvas_width = 0, canvas_height = 0;  // client size of the canvas window
    int32_t zoom = 0, zoomed_width = 0, zoomed_height = 0;

    // Tools, colours and the stroke in progress.
    int32_t tool = TOOL_DOTS;
    int32_t drag_tool = 0;
    int32_t last_drawn_tool = 0;
    int32_t start_x = 0, start_y = 0;
    int32_t prev_x = 0, prev_y = 0;
    int32_t cur_x = 0, cur_y = 0;
    ColorRef draw_colour = 0;
    int32_t colour_mode = COLOUR_INVERSE;
    int32_t selected_index = 0;
    int32_t transparent_index = -1;
    ColorRef transparent_colour = 0;
    int32_t rect_solid = 0, ellipse_solid = 0, arc_flip = 0;
    PlaceTextFont text_font;

    // Colour window: open or closed, the palette grid, the picker.
    bool colour_window = false;
    int32_t cells_per_row = 0, cell_size = 0, cell_rows = 0;
    ColorRef picker_colour = 0, picker_base = 0xFFFFFF;
    Raster picker_field, picker_shade, picker_blend;

    BmeView* view = nullptr;
    std::unique_ptr<BmeTextCache> text_cache;  // the text tool's last font
};

// What the windows do when the state changes; every method does nothing by default.
class BmeView {
public:
    virtual ~BmeView() = default;
    virtual void repaint_canvas() {}                   // repaint the canvas now
    virtual void title_changed() {}                    // the change counter moved
    virtual void size_changed() {}                     // width, height or depth: the size text
    virtual void sim_send(int flags) {}                // mirror into a simulator window
    virtual void selection_changed() {}                // tool, colour or variant marks
    virtual void palette_changed() {}                  // repaint the palette window
    virtual void picker_colour(ColorRef colour) {}     // a colour picked for the picker
    virtual void status_tool() {}                      // the tool and position text
    virtual void multi_fields(int slot, int delay) {}  // the Multi Bitmap dialog's fields
};

// The edited picture: slot first + current of the document (null when out of range).
DibImage* bme_current_dib(PixelForgeState& st);

// Takes a picture into the editor: size, colours, palette, transparency, and the undo table
// restarted with it as its only state. Without a working bitmap (a picture that cannot be
// made into one) the table stays empty.
void bme_show_picture(PixelForgeState& st, const DibImage& dib);
// The same with the picture's raster already made (bme_dib_to_bitmap of dib). The working
// bitmap keeps its block where the raster fits in it.
void bme_show_bitmap(PixelForgeState& st, const DibImage& dib, Raster bitmap);
// The same for a frame of a playing animation, dib being the edited picture: the raster
// becomes the working bitmap, and undo state 0, the same raster, is made from dib only when
// something wants it (an edit, an undo, the picture written back), so that a frame is made
// once and held once.
void bme_show_frame(PixelForgeState& st, const DibImage& dib, Raster bitmap);

// The picture as a raster: monochrome for 1 bit, else 24-bit colours; fills `palette` for
// palette pictures. Empty for an empty or unusable picture.
Raster bme_dib_to_bitmap(PixelForgeState& st, const DibImage& dib);
// The same into a raster of the caller's, which keeps its block where the picture fits in it:
// every pixel is written, none is cleared first.
void bme_dib_into_bitmap(PixelForgeState& st, const DibImage& dib, Raster& r);

// Writes the working bitmap into dib as a new packed picture. A picture already in dib keeps
// its depth; otherwise the depth follows `colours` (above 65536: 24, above 256: 16, above 16:
// 8, above 2: 4, else 1). 1 bit: entry 0 white, entry 1 black, exact black as set bits. 4 and 8
// bits: `palette`, each pixel the first entry equal to it, or the nearest entry when none is.
// 16 bits: RGB565. A picture already in dib keeps its resolution fields (a glyph's code, a
// frame's place). 0 when there is no working bitmap or the block cannot be made; dib then
// keeps the picture it held.
int bme_bitmap_to_dib(const PixelForgeState& st, DibImage& dib);
// bme_bitmap_to_dib into the edited picture, undo state 0 made first where it waits for it.
// 0 without an edited picture, or as bme_bitmap_to_dib.
int bme_store_current(PixelForgeState& st);

void bme_bitmaps_free(PixelForgeState& st);
void bme_bitmaps_clear(PixelForgeState& st);
// The view bitmap: the working bitmap with every pixel of the transparent colour grey while
// the document is transparent; empty while it is not (the canvas shows the working bitmap).
void bme_view_update(PixelForgeState& st);
// The working bitmap's pixel.
ColorRef bme_pixel(const PixelForgeState& st, int32_t x, int32_t y);
// The first palette index below `colours` equal to colour under the mask; 0 when none is.
int32_t bme_palette_find(const PixelForgeState& st, ColorRef colour);

// Mode 2: stores the working bitmap as a new undo state (the oldest drops when the table is
// full; states Redo could reach are dropped). Any other mode: the working bitmap goes back to
// the current state. Both stop a playing animation.
constexpr int UNDO_STORE = 2;
constexpr int UNDO_REVERT = 0;
void bme_undo_push(PixelForgeState& st, int mode);
// Makes state index the working bitmap (with its size).
void bme_undo_step(PixelForgeState& st, int32_t index);
// Makes undo state 0 from the edited picture where bme_show_frame left it unmade.
void bme_undo_make(PixelForgeState& st);
// The raster of undo state index, made first where it is unmade.
const Raster& bme_undo_bitmap(PixelForgeState& st, int32_t index);
// Undo and Redo: false when there is nothing to do.
bool bme_undo(PixelForgeState& st);
bool bme_redo(PixelForgeState& st);

// Zoom for the canvas size: 0 without a working bitmap, else the largest integer that fits
// the picture into the canvas, at least 1.
void bme_zoom_fit(PixelForgeState& st);

// True when the document's list is transparent.
bool bme_transparent(const PixelForgeState& st);
