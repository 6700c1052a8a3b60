// Test helpers for the bitmap editor's core: pictures drawn from text, a state showing one,
// and a view that counts what the state asked of the windows.
#pragma once

#include "bmecore/bme_state.h"

#include <string>
#include <vector>

struct CountingView : BmeView {
    int repaints = 0, titles = 0, sizes = 0, selections = 0, palettes = 0, tool_texts = 0;
    std::vector<int> sims;
    std::vector<ColorRef> picked;
    std::vector<std::pair<int, int>> fields;
    void repaint_canvas() override { ++repaints; }
    void title_changed() override { ++titles; }
    void size_changed() override { ++sizes; }
    void sim_send(int flags) override { sims.push_back(flags); }
    void selection_changed() override { ++selections; }
    void palette_changed() override { ++palettes; }
    void picker_colour(ColorRef c) override { picked.push_back(c); }
    void status_tool() override { ++tool_texts; }
    void multi_fields(int slot, int delay) override { fields.emplace_back(slot, delay); }
};

// A 1-bit picture from rows of '#' (black) and '.' (white).
DibImage mono_dib(const std::vector<std::string>& rows);
// A white picture of the depth.
DibImage blank_dib(int32_t w, int32_t h, int bpp);
// The rows of a raster as '#' for black and '.' for anything else.
std::vector<std::string> raster_rows(const Raster& r);
// Puts the picture into slot 1 of the state's document (keeping the list's transparency) and
// shows it, with a canvas of canvas_w x canvas_h.
void show_single(PixelForgeState& st, const DibImage& dib, int32_t canvas_w = 400,
                 int32_t canvas_h = 400);
