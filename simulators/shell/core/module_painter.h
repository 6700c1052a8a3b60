// Drawing filled rectangles, discs and rounded rectangles of one palette index into a module
// picture (the generated module fronts), cut at the picture's edges.
#pragma once

#include <algorithm>

#include "shell/core/module_picture.h"

struct ModulePainter {
    ModulePicture& p;
    void rect(int x1, int y1, int x2, int y2, uint8_t ix)
    {
        for (int y = std::max(y1, 0); y <= std::min(y2, p.height - 1); ++y)
            for (int x = std::max(x1, 0); x <= std::min(x2, p.width - 1); ++x)
                p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = ix;
    }
    void disc(int cx, int cy, int r, uint8_t ix)
    {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 &&
                    x < p.width && y < p.height)
                    p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = ix;
    }
    // A rectangle with rounded corners of radius r.
    void rounded(int x1, int y1, int x2, int y2, int r, uint8_t ix)
    {
        rect(x1 + r, y1, x2 - r, y2, ix);
        rect(x1, y1 + r, x2, y2 - r, ix);
        disc(x1 + r, y1 + r, r, ix);
        disc(x2 - r, y1 + r, r, ix);
        disc(x1 + r, y2 - r, r, ix);
        disc(x2 - r, y2 - r, r, ix);
    }
};
