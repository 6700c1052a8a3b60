// The instrument model: the settings record with the two imported pictures, the geometry of
// the last measuring pass, the rendered frames with the layers they are built from, and the
// file record. One model exists per designer; tests make their own.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "imaging/fonts/winfont.h"
#include "imaging/picture/dib.h"
#include "instrument/ins_file.h"
#include "instrument/ins_settings.h"

constexpr int INS_MAX_LABELS = 36;
constexpr int INS_LABEL_CHARS = 9;
constexpr int INS_MAX_FRAMES = 255;
// The largest canvas side the renderer draws; settings that need more are refused.
constexpr int INS_CANVAS_MAX = 4096;

struct InsLabel {
    std::string text;  // at most INS_LABEL_CHARS characters; empty labels take a place
    int width = 0;
    int height = 0;
};

// Where everything lies; valid from one measuring pass to the next.
struct InsGeometry {
    int label_count = 0;
    std::array<InsLabel, INS_MAX_LABELS> labels{};
    int label_max_w = 0;
    int label_max_h = 0;
    int text_radius = 0;
    int canvas_w = 0;  // W
    int canvas_h = 0;  // H
    int cx = 0;        // rotation point: column, and pixels above the canvas's bottom edge
    int cy_up = 0;
    int begin_deg = 0;  // the sweep's ends as mathematical degrees 0..359
    int end_deg = 0;
    int sweep = 0;   // 1..360
    int frames = 0;  // N
    int min_x = 0;   // the part of the canvas that becomes the image
    int min_y = 0;
    int max_x = 0;
    int max_y = 0;
    int w = 0;
    int h = 0;
    int rp_x = 0;  // rotation point in the image
    int rp_y = 0;
    bool measuring = false;
};

// A text font kept open while its description stays the same: opening one measures the glyph
// of every byte, which a render of a dragged value should not repeat.
struct InsFontSlot {
    LabelFontSpec spec;
    std::unique_ptr<LabelFont> font;  // null: not opened yet, or the face cannot be opened
    bool tried = false;
};
enum class InsFontRole { STATIC, SCALE };

// The drawing surfaces of a render, kept from frame to frame and from save to save while the
// instrument keeps its size: a save draws every frame through them.
struct InsSurfaces {
    DibImage canvas;  // canvas_w x canvas_h, 24 bits
    DibImage mask;    // the same size, one bit, for texts
    DibImage image;   // w x h, 24 bits
    DibImage piece;   // w x h, 24 bits: the image box cut from the canvas
    // The pictures of the frames last released, whose blocks the next render's frames take
    // again (a save converts and cuts every frame within its block).
    std::vector<DibImage> spare;
};

struct InstrumentModel {
    InstrumentSettings settings;
    // The imported pictures by slot (background, frame), 24 bits per pixel; empty = none.
    std::array<DibImage, INS_PICTURES> pictures{};
    // Per circle: it follows length_begin although its radius is not positive.
    std::array<bool, INS_CIRCLES> circle_linked{};
    InsGeometry geo;
    ImageList frame_list;  // frame a in slot a, rendered once per settings state
    DibImage base_layer;   // everything that does not move
    DibImage rp_layer;     // the rotation-point disk on its key
    DibImage frame_layer;  // the frame picture stretched to the image
    InstrumentFile file;
    // When set, every text is drawn with this font file instead of its face (tests pin a
    // font so that their pictures do not depend on the installed fonts).
    std::string font_file;
    std::array<InsFontSlot, 2> fonts;  // by InsFontRole
    InsSurfaces surfaces;
};

// Releases the pictures (their slots' lengths, flags and keys become 0), the frames, the
// layers and the file record.
void ins_model_free(InstrumentModel& m);

// Empties the frames; the next full render rebuilds the layers.
void ins_frames_clear(InstrumentModel& m);

// Packed size of the picture held for a slot (0 when none).
int32_t ins_picture_length(const DibImage& picture);
