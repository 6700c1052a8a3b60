// The fronts of the LOM436 family's members, the LOM450-E and the LOM450K-E: a board with
// mounting holes and a connector, a metal bezel and the glass border around the display area.
// Picture sizes, scales and the display's place are those of the modules' frame bands, so the
// window has each module's client area (the LOM436-D: 329 x 229 with the display at 35, 40;
// the LOM450-E: 425 x 334 with the display at 43, 46).
#include <array>

#include "shell/core/module_painter.h"
#include "shell/core/module_picture.h"

namespace {

enum : uint8_t {
    IX_BACKGROUND = 0,
    IX_MARKER = 1,
    IX_BOARD = 2,
    IX_BOARD_EDGE = 3,
    IX_BEZEL = 4,
    IX_BEZEL_SHADOW = 5,
    IX_GLASS_BORDER = 6,
    IX_DISPLAY = 7,
    IX_PAD = 8,
    IX_BEZEL_LIGHT = 9,
};

// Picture size and the display's top-left corner, in picture pixels; the scale.
struct Front {
    SimModelId model;
    int width, height;
    int left, top;
    int scale;
};

constexpr std::array<Front, 8> FRONTS = {{
    {SIM_LOM436_D, 658, 458, 70, 80, 2},
    {SIM_LOM436_C, 672, 256, 98, 54, 2},
    {SIM_LOM422_C, 496, 380, 88, 110, 2},
    {SIM_LOM422_D, 474, 342, 64, 44, 2},
    {SIM_LOM416_C, 501, 351, 81, 93, 3},
    {SIM_LOM412_B, 516, 318, 78, 111, 3},
    {SIM_LOM450_E, 850, 668, 86, 92, 2},
    {SIM_LOM450K_E, 860, 636, 148, 78, 2},
}};

}  // namespace

ModulePicture module_picture_lom436(SimModelId model)
{
    Front f = FRONTS[0];
    for (const Front& each : FRONTS)
        if (each.model == model)
            f = each;
    const ModelRow& row = model_row(f.model);
    const int dw = row.width * f.scale, dh = row.height * f.scale;
    const int r = f.left + dw - 1, b = f.top + dh - 1;
    ModulePicture p;
    p.width = f.width;
    p.height = f.height;
    p.pixels.assign(size_t(p.width) * size_t(p.height), IX_BACKGROUND);
    p.palette[IX_BACKGROUND] = 0xFFFFFF;
    p.palette[IX_MARKER] = 0xFF00FF;
    p.palette[IX_BOARD] = 0x23553F;
    p.palette[IX_BOARD_EDGE] = 0x163828;
    p.palette[IX_BEZEL] = 0x9EA1A6;
    p.palette[IX_BEZEL_SHADOW] = 0x585B60;
    p.palette[IX_GLASS_BORDER] = 0xDCDCDC;
    p.palette[IX_DISPLAY] = 0xD1D1D4;
    p.palette[IX_PAD] = 0xC9A248;
    p.palette[IX_BEZEL_LIGHT] = 0xCDD0D4;

    ModulePainter g{p};
    const int w = p.width, h = p.height;
    const int hole = std::max(6, std::min(w, h) / 28);
    g.rounded(0, 0, w - 1, h - 1, 2 * hole, IX_BOARD_EDGE);
    g.rounded(3, 3, w - 4, h - 4, 2 * hole - 3, IX_BOARD);
    for (int cx : {2 * hole, w - 1 - 2 * hole})
        for (int cy : {2 * hole, h - 1 - 2 * hole}) {
            g.disc(cx, cy, hole + 3, IX_PAD);
            g.disc(cx, cy, hole, IX_BACKGROUND);
        }
    // The connector's pads along the bottom edge, between the holes.
    for (int x = 4 * hole + 8; x + 10 < w - 4 * hole; x += 18)
        g.rect(x, h - 3 * hole, x + 9, h - 3 * hole + 2 * hole / 2 + 4, IX_PAD);
    // The bezel reaches halfway into the bands around the glass.
    const int bx1 = f.left / 2, by1 = f.top / 2;
    const int bx2 = r + (w - 1 - r) / 2, by2 = b + (h - 1 - b) / 2;
    g.rect(bx1, by1, bx2, by2, IX_BEZEL);
    g.rect(bx1, by1, bx2, by1 + 2, IX_BEZEL_LIGHT);
    g.rect(bx1, by1, bx1 + 2, by2, IX_BEZEL_LIGHT);
    g.rect(bx1, by2 - 2, bx2, by2, IX_BEZEL_SHADOW);
    g.rect(bx2 - 2, by1, bx2, by2, IX_BEZEL_SHADOW);
    const int glass = 2 * f.scale;
    g.rect(f.left - glass, f.top - glass, r + glass, b + glass, IX_GLASS_BORDER);
    g.rect(f.left, f.top, r, b, IX_DISPLAY);
    p.pixels[0] = IX_BACKGROUND;
    p.pixels[1] = IX_MARKER;
    return p;
}
