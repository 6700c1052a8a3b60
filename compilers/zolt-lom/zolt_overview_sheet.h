// The font overview sheet: a table of every glyph of an imported font with its code in
// hexadecimal and decimal, drawn as a 1-bit picture and saved as BMP.
#pragma once

#include <string>

#include "imaging/dib.h"

// The sheet's measures for a glyph list, its widest glyph, its height and columns (labels
// measured with the label font).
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

// The scale in percent for a font height.
int overview_scale(int height);

// Measures without labels (label-dependent parts left 0) and with the label font's sizes.
OverviewGeometry overview_geometry(int first, int last, int width, int height, int columns);

// Draws the sheet of the list's glyphs as a 1-bit picture (resolution fields 10 x its width),
// ready to be written as BMP. The label face is "Arial" as fontconfig finds it, or
// label_font_file when given. 1 drawn, 0 failed.
int draw_font_overview(DibImage& sheet, const ImageList& glyphs, int width, int height, int columns,
                       const std::string& label_font_file = {});
