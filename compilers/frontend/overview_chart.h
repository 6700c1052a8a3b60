// Overview charts: every image of a list (font glyphs, animation frames) in a labelled grid,
// with the slot numbers in hexadecimal and decimal, saved as BMP beside the resource.
#pragma once

#include <string>

#include "frontend/compile_context.h"
#include "imaging/picture/dib.h"

// The chart's measures for a list of slots first..last, its cell (the largest image) and
// columns (labels measured with the label font).
struct OverviewGeometry {
    int scale = 100;  // percent
    int cell_width = 0, cell_height = 0;
    int line = 1, double_line = 2;
    int rows = 1, columns = 16;
    bool single_row = false;
    int label_height = 0;
    int header_height = 0, left_margin = 0;
    int width = 0, height = 0;
};

// How the images are brought to their cells' size.
constexpr int OVERVIEW_STRETCH_COLOUR = 3;    // nearest neighbour
constexpr int OVERVIEW_STRETCH_HALFTONE = 4;  // the average of the area a dot covers

// What a chart is drawn from: the images' cell, the columns (16 for fonts, 10 otherwise),
// the stretch mode and, when set, the label font's file instead of "Arial" as fontconfig
// finds it.
struct OverviewOptions {
    int cell_width = 0;
    int cell_height = 0;
    int columns = 16;
    int stretch = OVERVIEW_STRETCH_COLOUR;
    std::string label_font_file;
};

// The scale in percent for a cell height.
int overview_scale(int height);

// Measures without labels (label-dependent parts left 0) and with the label font's sizes.
OverviewGeometry overview_geometry(int first, int last, int width, int height, int columns);

// Draws the chart of the list: a 1-bit picture for a list of 1-bit images, otherwise a 24-bit
// one brought to the smallest depth that holds its colours; the list's key colour shows
// white. Resolution fields 10 x its width, ready to be written as BMP. 1 drawn, 0 failed.
int overview_draw(DibImage& chart, const ImageList& list, const OverviewOptions& options);

// Reports "Export Overview <path>", draws the chart and writes it as BMP; a failure is
// reported as "cannot export overview <path> !". False after a failure.
bool overview_export(CompileContext& ctx, const std::string& path, const ImageList& list,
                     const OverviewOptions& options);
