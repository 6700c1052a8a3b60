/*
 * Paints solid shapes straight into the rows of a picture, three bytes a pixel. Shapes come down
 * to horizontal runs or single pixels, clipped before span or put writes them, since neither
 * checks its bounds. Lines wider than one pixel become four-cornered polygons, while disks and
 * pies share the test in_disk and so agree on their rim. Only raster_blit checks the depth; the
 * other functions rely on being given 24 bits. No state is kept between calls: a later shape
 * simply covers an earlier one.
 */
#include "ins_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/picture/line_walk.h"

namespace {

bool inside(const DibImage& dib, int x, int y)
{
    return x >= 0 && y >= 0 && x < dib.width() && y < dib.height();
}

void put(DibImage& dib, int x, int y, BgrTriple c)
{
    uint8_t* p = dib.row(y) + size_t(x) * 3;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

// Pixels x0 .. x1 - 1 of row y (already clipped).
void span(DibImage& dib, int y, int x0, int x1, BgrTriple c)
{
    uint8_t* p = dib.row(y) + size_t(x0) * 3;
    for (int x = x0; x < x1; ++x, p += 3) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
}

// Inside the disk of radius r around (0, 0): 4 (dx² + dy²) <= (2r - 1)².
bool in_disk(int64_t dx, int64_t dy, int64_t r)
{
    // Multiplying by 4 keeps the radius r - 0.5 in whole numbers. For r = 2 the limit is 9: (1, 1)
    // gives 8 and is in, (2, 0) gives 16 and is out, so the disk is 3 pixels across.
    return 4 * (dx * dx + dy * dy) <= (2 * r - 1) * (2 * r - 1);
}

// Screen angle in degrees 0..360 of the offset (0 to the right, counter-clockwise on screen).
double screen_angle(int dx, int dy)
{
    // dy is negated because rows grow downwards: the offset (0, -1), straight up, gives 90
    // degrees.
    double a = std::atan2(double(-dy), double(dx)) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

// A radius beyond which a disk around a point of the picture covers all of it: larger radii
// are drawn as this one (their arithmetic would not fit, their rays would be walked in vain).
int64_t covering_radius(const DibImage& dib)
{
    return 2 * (int64_t(dib.width()) + dib.height()) + 2;
}

// Where a polygon edge meets the centre line of a row; dir is 1 for an edge running down the
// picture and -1 for one running up.
struct Crossing {
    double x;
    int dir;
};

}  // namespace

void raster_fill(DibImage& dib, ColorRef colour)
{
    if (dib.empty())
        return;
    const BgrTriple c = bgr_of(colour);
    // Only row 0 is painted pixel by pixel; the others are copied from it.
    span(dib, 0, 0, dib.width(), c);
    const size_t row_bytes = size_t(dib.width()) * 3;
    for (int y = 1; y < dib.height(); ++y)
        std::memcpy(dib.row(y), dib.row(0), row_bytes);
}

void raster_pixel(DibImage& dib, int x, int y, ColorRef colour)
{
    if (inside(dib, x, y))
        put(dib, x, y, bgr_of(colour));
}

void raster_line(DibImage& dib, InsPoint a, InsPoint b, ColorRef colour)
{
    const BgrTriple c = bgr_of(colour);
    line_walk(
        a.x, a.y, b.x, b.y,
        [&](int32_t x, int32_t y) {
            if (inside(dib, x, y))
                put(dib, x, y, c);
        },
        LineSteps::NEAREST, LineEnd::WITHOUT_LAST);
}

void raster_polygon(DibImage& dib, std::span<const InsPointF> points, ColorRef colour)
{
    if (dib.empty() || points.size() < 3)
        return;
    const BgrTriple c = bgr_of(colour);
    double top = points[0].y, bottom = points[0].y;
    for (const InsPointF& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // A row belongs to the polygon from its top edge up to, but not including, its bottom edge:
    // top 1.0 and bottom 3.0 give rows 1 and 2, leaving row 3 to a shape that starts there.
    const int y0 = std::max(0, int(std::ceil(top)));
    const int y1 = std::min(dib.height() - 1, int(std::ceil(bottom)) - 1);
    std::vector<Crossing> xs;
    for (int y = y0; y <= y1; ++y) {
        xs.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const InsPointF& p = points[i];
            const InsPointF& q = points[(i + 1) % points.size()];
            // A level edge crosses no row, and would divide by zero below.
            if (p.y == q.y)
                continue;
            const bool down = q.y > p.y;
            const double lo = down ? p.y : q.y, hi = down ? q.y : p.y;
            // The lower end of an edge is left out, so a corner where the outline passes on
            // downwards counts once, not twice, and the winding stays right.
            if (double(y) < lo || double(y) >= hi)
                continue;
            xs.push_back({p.x + (double(y) - p.y) * (q.x - p.x) / (q.y - p.y), down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        // The winding number after crossing i holds up to crossing i + 1; stretches where it is 0
        // lie outside. Writing the bound as i + 1 also copes with an empty list, where size() - 1
        // would wrap.
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].dir;
            if (winding == 0)
                continue;
            // Rounding both ends up takes the left edge in and leaves the right one out: crossings
            // at 1.5 and 4.0 paint pixels 2 and 3.
            const int from = std::max(0, int(std::ceil(xs[i].x)));
            const int to = std::min(dib.width(), int(std::ceil(xs[i + 1].x)));
            if (from < to)
                span(dib, y, from, to, c);
        }
    }
}

void raster_thick_line(DibImage& dib, InsPoint a, InsPoint b, int width, ColorRef colour)
{
    if (width <= 1) {
        raster_line(dib, a, b, colour);
        return;
    }
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0)
        return;  // a flat-ended line of no length covers nothing
    // The normal to the line, half the width long. From (0, 5) to (10, 5) with width 4 it is (0,
    // 2), so the corners lie at y 3 and 7 and rows 3 to 6 are painted.
    const double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    const InsPointF corners[] = {
        {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
    raster_polygon(dib, corners, colour);
}

void raster_disk(DibImage& dib, int cx, int cy, int r, ColorRef colour)
{
    if (dib.empty() || r < 1)
        return;
    r = int(std::min<int64_t>(r, covering_radius(dib)));
    const BgrTriple c = bgr_of(colour);
    const int64_t lo_y = std::max<int64_t>(0, int64_t(cy) - r + 1);
    const int64_t hi_y = std::min<int64_t>(dib.height() - 1, int64_t(cy) + r - 1);
    for (int64_t y = lo_y; y <= hi_y; ++y) {
        // Half width of the row: the largest dx inside the disk.
        const int64_t dy = y - cy;
        const double room =
            (double(2 * int64_t(r) - 1) * double(2 * int64_t(r) - 1)) / 4.0 - double(dy * dy);
        if (room < 0)
            continue;
        // The root is a first guess that rounding may put off by one; the loops settle it with the
        // exact test. For r = 3 and dy = 1, room is 5.25 and half is 2, a run of 5 pixels.
        int64_t half = int64_t(std::sqrt(room));
        while (!in_disk(half, dy, r))
            --half;
        while (in_disk(half + 1, dy, r))
            ++half;
        const int64_t from = std::max<int64_t>(0, cx - half);
        const int64_t to = std::min<int64_t>(dib.width(), cx + half + 1);
        if (from < to)
            span(dib, int(y), int(from), int(to), c);
    }
}

void raster_pie(DibImage& dib, int cx, int cy, int r, InsPoint from, InsPoint to, ColorRef colour)
{
    if (dib.empty() || r < 1)
        return;
    const int64_t cover = covering_radius(dib);
    if (r > cover) {  // the same sector, drawn no larger than needed
        const double k = double(cover) / r;
        from = {cx + int((from.x - int64_t(cx)) * k), cy + int((from.y - int64_t(cy)) * k)};
        to = {cx + int((to.x - int64_t(cx)) * k), cy + int((to.y - int64_t(cy)) * k)};
        r = int(cover);
    }
    const int fdx = from.x - cx, fdy = from.y - cy, tdx = to.x - cx, tdy = to.y - cy;
    // A point on the centre gives no direction, so the whole disk is drawn. Points at different
    // distances on one ray pass this test, but their extent of 0 becomes 360 below.
    if ((fdx == tdx && fdy == tdy) || (fdx == 0 && fdy == 0) || (tdx == 0 && tdy == 0)) {
        raster_disk(dib, cx, cy, r, colour);
        return;
    }
    const BgrTriple c = bgr_of(colour);
    const double start = screen_angle(fdx, fdy);
    // Counter-clockwise from start: a start of 90 and an end at 0 give -90, hence 270 degrees.
    double extent = screen_angle(tdx, tdy) - start;
    if (extent <= 0)
        extent += 360.0;
    constexpr double EPS = 1e-9;
    const int64_t lo_y = std::max<int64_t>(0, int64_t(cy) - r + 1);
    const int64_t hi_y = std::min<int64_t>(dib.height() - 1, int64_t(cy) + r - 1);
    const int64_t lo_x = std::max<int64_t>(0, int64_t(cx) - r + 1);
    const int64_t hi_x = std::min<int64_t>(dib.width() - 1, int64_t(cx) + r - 1);
    for (int64_t y = lo_y; y <= hi_y; ++y)
        for (int64_t x = lo_x; x <= hi_x; ++x) {
            const int dx = int(x - cx), dy = int(y - cy);
            if (!in_disk(dx, dy, r))
                continue;
            // The centre has no angle of its own and belongs to every sector.
            bool in = dx == 0 && dy == 0;
            if (!in) {
                double a = screen_angle(dx, dy) - start;
                // The tolerance keeps a pixel on the starting ray from wrapping to nearly 360
                // degrees, and so dropping out, through a rounding error.
                if (a < -EPS)
                    a += 360.0;
                in = a <= extent + EPS;
            }
            if (in)
                put(dib, int(x), int(y), c);
        }
    // The two edge rays, as far as they lie in the disk.
    for (InsPoint end : {from, to})
        line_walk(cx, cy, end.x, end.y, [&](int32_t x, int32_t y) {
            if (!in_disk(x - cx, y - cy, r))
                return false;
            // Pixels off the picture are skipped without ending the ray, which may enter the
            // picture further on when the centre lies outside.
            if (inside(dib, x, y))
                put(dib, x, y, c);
            return true;
        });
}

void raster_blit(DibImage& dst, const DibImage& src, int x, int y)
{
    if (dst.empty() || src.empty() || dst.bpp() != 24 || src.bpp() != 24)
        return;
    // A negative x or y cuts into the source: with x = -3 the copy starts at column 0 of dst and
    // column 3 of src. cut_box_into uses this to take the image box out of the canvas.
    const int x0 = std::max(0, x), x1 = std::min(dst.width(), x + src.width());
    if (x0 >= x1)
        return;
    for (int sy = std::max(0, -y); sy < src.height() && y + sy < dst.height(); ++sy)
        std::memcpy(dst.row(y + sy) + size_t(x0) * 3, src.row(sy) + size_t(x0 - x) * 3,
                    size_t(x1 - x0) * 3);
}
