#include "shell/core/module_picture.h"

#include "shell/core/module_painter.h"

#include <algorithm>

namespace {

enum : uint8_t {
    IX_BACKGROUND = 0,  // transparent: the window's background
    IX_MARKER = 1,
    IX_BOARD = 2,
    IX_BOARD_EDGE = 3,
    IX_BEZEL = 4,
    IX_BEZEL_SHADOW = 5,
    IX_GLASS_BORDER = 6,
    IX_DISPLAY = 7,
    IX_PAD = 8,
    IX_CHIP = 9,
    IX_BEZEL_LIGHT = 10,
};

constexpr int PIC_W = 584, PIC_H = 328;
constexpr int DISP_L = 74, DISP_T = 38, DISP_W = 480, DISP_H = 256;

}  // namespace

ModulePicture module_picture_zolt436()
{
    ModulePicture p;
    p.width = PIC_W;
    p.height = PIC_H;
    p.pixels.assign(size_t(PIC_W) * PIC_H, IX_BACKGROUND);
    p.palette[IX_BACKGROUND] = 0xFFFFFF;
    p.palette[IX_MARKER] = 0xFF00FF;
    p.palette[IX_BOARD] = 0x2F6B3B;
    p.palette[IX_BOARD_EDGE] = 0x1C4526;
    p.palette[IX_BEZEL] = 0xA4A7AB;
    p.palette[IX_BEZEL_SHADOW] = 0x5E6166;
    p.palette[IX_GLASS_BORDER] = 0xDCDCDC;
    p.palette[IX_DISPLAY] = 0xD1D1D4;
    p.palette[IX_PAD] = 0xC9A248;
    p.palette[IX_CHIP] = 0x202224;
    p.palette[IX_BEZEL_LIGHT] = 0xD0D3D6;

    ModulePainter g{p};
    // The board with a darker edge and four mounting holes (cut out with the outline).
    g.rounded(2, 2, PIC_W - 3, PIC_H - 3, 18, IX_BOARD_EDGE);
    g.rounded(5, 5, PIC_W - 6, PIC_H - 6, 15, IX_BOARD);
    for (int cx : {22, PIC_W - 23})
        for (int cy : {22, PIC_H - 23}) {
            g.disc(cx, cy, 11, IX_PAD);
            g.disc(cx, cy, 7, IX_BACKGROUND);
        }
    // Contact pads of the host connector on the left, and a controller chip below them.
    for (int i = 0; i < 10; ++i)
        g.rect(14, 62 + 18 * i, 40, 71 + 18 * i, IX_PAD);
    g.rect(16, 250, 50, 284, IX_CHIP);
    // The metal bezel: lit top and left edges, shadowed bottom and right edges.
    g.rect(60, 24, PIC_W - 19, PIC_H - 23, IX_BEZEL);
    g.rect(60, 24, PIC_W - 19, 26, IX_BEZEL_LIGHT);
    g.rect(60, 24, 62, PIC_H - 23, IX_BEZEL_LIGHT);
    g.rect(60, PIC_H - 26, PIC_W - 19, PIC_H - 23, IX_BEZEL_SHADOW);
    g.rect(PIC_W - 22, 24, PIC_W - 19, PIC_H - 23, IX_BEZEL_SHADOW);
    // The glass: its border, then the display area.
    g.rect(DISP_L - 6, DISP_T - 6, DISP_L + DISP_W + 5, DISP_T + DISP_H + 5, IX_GLASS_BORDER);
    g.rect(DISP_L, DISP_T, DISP_L + DISP_W - 1, DISP_T + DISP_H - 1, IX_DISPLAY);
    // The marks: the background at (0, 0) and the marker colour beside it.
    p.pixels[0] = IX_BACKGROUND;
    p.pixels[1] = IX_MARKER;
    return p;
}

bool module_picture_analyse(ModulePicture& p, int display_height)
{
    if (p.width < 3 || p.height < 3 || p.pixels.size() != size_t(p.width) * size_t(p.height))
        return false;
    p.transparent = p.at(0, 0);
    p.transparent_colour = p.palette[size_t(p.transparent)];
    p.marker = p.palette[p.at(1, 0)];
    p.pixels[1] = uint8_t(p.transparent);

    const int cx = p.width / 2, cy = p.height / 2;
    const uint8_t ix = p.at(cx, cy);
    int top = cy, bottom = cy, left = cx, right = cx;
    while (top > 0 && p.at(cx, top - 1) == ix)
        --top;
    while (bottom < p.height - 1 && p.at(cx, bottom + 1) == ix)
        ++bottom;
    while (left > 0 && p.at(left - 1, bottom) == ix)
        --left;
    while (right < p.width - 1 && p.at(right + 1, bottom) == ix)
        ++right;
    if (top == 0)
        return false;  // no border slot above the display
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.border_slot = p.at(cx, top - 1);
    p.scale = (bottom - top + 1) / display_height;
    return p.scale >= 1;
}

ModulePicture module_picture_turn(const ModulePicture& p)
{
    ModulePicture t = p;
    t.width = p.height;
    t.height = p.width;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            t.pixels[size_t(x) * size_t(t.width) + size_t(p.height - 1 - y)] = p.at(x, y);
    t.left = p.height - 1 - p.bottom;
    t.right = p.height - 1 - p.top;
    t.top = p.left;
    t.bottom = p.right;
    return t;
}
