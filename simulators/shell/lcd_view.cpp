/*
 * Shows a module picture with its emulated display in it and redraws as little as it can. Reported
 * changes merge under pending_mu_ into one rectangle or a recolour flag, which flush_pending takes
 * on the window thread. refresh_rect then updates the indexed screen pictures, and show_changes
 * renders the pixels that look different through lut_ into shown_. The widget areas they cover go
 * to update, or gather in now_ until release repaints them. paintEvent only copies from frame_ and
 * shown_, so a new zoom, orientation or LCD colour has to rebuild both.
 */
#include "lcd_view.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/sim_module.h"

namespace {

QRgb rgb(uint32_t c)
{
    return qRgb(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

// The number of colours set here is the size of the table that screen_image later fills from lut_.
QImage screen_picture(int w, int h, int colours)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorCount(colours);
    img.fill(0);
    return img;
}

}  // namespace

LcdView::LcdView(SimModule& module, ModulePicture picture, int zoom_max, QWidget* parent)
    : QWidget(parent), module_(module), width_(module.display.geo.width),
      height_(module.display.geo.height), zoom_max_(std::max(zoom_max, 1)), pic_(std::move(picture))
{
    turned_pic_ = module_picture_turn(pic_);
    const int colours = module_.device.screen_colours ? 256 : 2;
    for (int i = 0; i < 2; ++i) {
        screen_[size_t(i)] = screen_picture(width_, height_, colours);
        turned_screen_[size_t(i)] = screen_picture(height_, width_, colours);
    }
    row_values_.assign(size_t(height_), Values{1, 0, 0, 0});  // the pictures start cleared
    // Qt then does not clear the background before a paint, so paintEvent has to cover the whole
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Comes last because it builds frame_ and renders shown_, which need the screen pictures and
    // the turned module picture.
    set_colours(lcd_mix(lcd_record_index(LcdType{}), 1));
}

void LcdView::refresh_screen()
{
    refresh_rect(0, 0, width_ - 1, height_ - 1);
}

void LcdView::post_refresh(int x1, int y1, int x2, int y2)
{
    // The engine tells while it holds the display, also on the window's thread (a blink flip
    // of the window's tick): the rectangle is only gathered here, and copied when the window
    // releases the view after its ticks or by the queued call.
    bool post = false;
    {
        std::lock_guard lock(pending_mu_);
        // Only the first change since the last flush queues a call; later ones join what that call
        // will take. While the view is held, release does the flush instead.
        post = !pending_ && !recolour_pending_ && !held_;
        if (!pending_) {
            px1_ = x1, py1_ = y1, px2_ = x2, py2_ = y2;
            pending_ = true;
        } else {
            // The union may take in pixels that did not change, which refresh_rect filters out:
            // (8, 0)..(15, 7) with (0, 4)..(7, 20) becomes (0, 0)..(15, 20).
            px1_ = std::min(px1_, x1), py1_ = std::min(py1_, y1);
            px2_ = std::max(px2_, x2), py2_ = std::max(py2_, y2);
        }
    }
    if (post)
        post_flush();
}

void LcdView::post_flush()
{
    QMetaObject::invokeMethod(
        this, [this] { flush_pending(); }, Qt::QueuedConnection);
}

void LcdView::flush_pending()
{
    int x1, y1, x2, y2;
    bool rect, recolour;
    {
        // Both flags are cleared in the same locked step that reads the rectangle, so a change
        // reported while the copy runs counts as a new one and is not lost.
        std::lock_guard lock(pending_mu_);
        rect = std::exchange(pending_, false);
        recolour = std::exchange(recolour_pending_, false);
        x1 = px1_, y1 = py1_, x2 = px2_, y2 = py2_;
    }
    if (rect)
        refresh_rect(x1, y1, x2, y2);  // takes the colours too
    else if (recolour)
        recolour_now();
}

void LcdView::hold()
{
    std::lock_guard lock(pending_mu_);
    held_ = true;
}

void LcdView::release()
{
    {
        // The hold ends before the flush, so a change that arrives after the flush has taken its
        // share queues a call of its own. In the other order it could stay pending with no call to
        // take it.
        std::lock_guard lock(pending_mu_);
        held_ = false;
    }
    // What a post queued before the hold would have shown is taken too (the post then finds
    // nothing pending).
    paint_now_ = true;
    flush_pending();
    paint_now_ = false;
    // repaint paints before it returns, unlike update. The exchange empties now_ first, so the
    // next release starts with no old area.
    if (!now_.isEmpty())
        repaint(std::exchange(now_, QRegion()));
}

// The needs test only trims the two ends: if just pixels 3 and 9 need paint, 3..9 are painted and
// reported as one span.
template <typename Needs>
void LcdView::paint_row(const Canvas& cv, int y, int x1, int x2, Needs needs, Blocks& blocks)
{
    const uchar* a = screen_[0].constScanLine(y);
    const uchar* b = screen_[1].constScanLine(y);
    while (x1 <= x2 && !needs(a[x1], b[x1]))
        ++x1;
    while (x2 >= x1 && !needs(a[x2], b[x2]))
        --x2;
    if (x1 > x2)
        return;
    // Between the first and the last pixel that needs it every pixel is painted: one that
    // does not takes the colour it shows already.
    const uchar* row = shown_phase_ ? b : a;
    // One display pixel is one screen pixel here, so the row is written directly, without working
    // out a position and a square for each pixel.
    if (zoom_ == 1 && !turned_) {
        QRgb* out = reinterpret_cast<QRgb*>(cv.base + y * cv.line);
        for (int x = x1; x <= x2; ++x)
            out[x] = lut_[row[x]];
    } else {
        for (int x = x1; x <= x2; ++x)
            put_pixel(cv, x, y, lut_[row[x]]);
    }
    blocks.add(*this, y, x1, x2);
}

void LcdView::Blocks::add(LcdView& view, int y, int first, int last)
{
    const QRect span(QPoint(first, y), QPoint(last, y));
    // last_y starts at -2, so row 0 is not taken for a neighbour and opens a new block. Joined
    // spans grow to their bounding rectangle: 2..4 above 10..12 repaints 2..12 on both rows, which
    // only copies more pixels that shown_ already holds.
    if (y == last_y + 1) {
        block |= span;
    } else {
        finish(view);
        block = span;
    }
    last_y = y;
}

void LcdView::Blocks::finish(LcdView& view)
{
    if (!block.isEmpty())
        view.repaint_display_rect(block);
    block = QRect();
}

template <typename Row, typename Needs> void LcdView::render_where(Row row_needed, Needs needs)
{
    const Canvas cv = canvas();
    Blocks blocks;
    for (int y = 0; y < height_; ++y)
        if (row_needed(y))
            paint_row(cv, y, 0, width_ - 1, needs, blocks);
    blocks.finish(*this);
}

void LcdView::refresh_rect(int x1, int y1, int x2, int y2)
{
    const int last_x = width_ - 1, last_y = height_ - 1;
    x1 = std::clamp(x1, 0, last_x), x2 = std::clamp(x2, 0, last_x);
    y1 = std::clamp(y1, 0, last_y), y2 = std::clamp(y2, 0, last_y);
    last_repaint_ = QRect();
    if (x2 < x1 || y2 < y1 || !module_.device.screen)
        return;
    spans_.clear();  // the display pixels whose value changed, a span a row
    // Whole bytes of 8 pixels are copied; only pixels whose value changed are repainted.
    const int bx1 = x1 & ~7, bx2 = std::min(x2 | 7, last_x);
    // The copy is widened to byte borders, so x 10..13 asks for 8..15, cut at the display's right
    // edge. The size is checked next because the rows below are indexed by width_.
    module_.device.screen(module_, DispRect{bx1, y1, bx2, y2}, screen_copy_);
    if (screen_copy_.width != width_ || screen_copy_.height != height_)
        return;
    // bits may detach an image from copies that share its data, so the pointers are taken once,
    // before the loop.
    uchar* turned[2] = {turned_screen_[0].bits(), turned_screen_[1].bits()};
    const qsizetype turned_line = turned_screen_[0].bytesPerLine();
    const size_t span = size_t(bx2 - bx1 + 1);
    for (int y = y1; y <= y2; ++y) {
        uchar* a = screen_[0].scanLine(y);
        uchar* b = screen_[1].scanLine(y);
        const uint8_t* na = screen_copy_.a.data() + size_t(y) * size_t(width_);
        const uint8_t* nb = screen_copy_.b.data() + size_t(y) * size_t(width_);
        // Comparing the whole span first lets an unchanged row skip the loop over its pixels.
        if (std::memcmp(a + bx1, na + bx1, span) == 0 && std::memcmp(b + bx1, nb + bx1, span) == 0)
            continue;
        int first = -1, last = -1;
        for (int x = bx1; x <= bx2; ++x) {
            if (a[x] == na[x] && b[x] == nb[x])
                continue;
            a[x] = na[x];
            b[x] = nb[x];
            // Turned: display pixel (x, y) lies at (height - 1 - y, x).
            turned[0][x * turned_line + (last_y - y)] = na[x];
            // With a height of 64, pixel (5, 0) goes to row 5, column 63. Both orientations are
            // kept current, so set_turned need not read display memory.
            turned[1][x * turned_line + (last_y - y)] = nb[x];
            if (first < 0)
                first = x;
            last = x;
        }
        if (first < 0)
            continue;
        spans_.push_back(Span{y, first, last});
        if (!module_.device.screen_colours)
            continue;
        Values& v = row_values_[size_t(y)];
        // The set is rebuilt from the whole row, not just the span: a value overwritten here may
        // still stand elsewhere in the row, or may be gone from it.
        v = Values{};
        for (const uchar* p : {a, b}) {
            // Each value is one bit in four 64-bit words: value 70 is bit 6 of word 1.
            for (int x = 0; x < width_; ++x)
                v[p[x] >> 6] |= uint64_t(1) << (p[x] & 63);
            if (std::memcmp(a, b, size_t(width_)) == 0)
                break;  // one picture for both phases (a colour display)
        }
    }
    // Called even when no value changed, since the blink phase or the palette may have.
    show_changes(spans_);
}

void LcdView::post_recolour()
{
    bool post = false;
    {
        std::lock_guard lock(pending_mu_);
        post = !pending_ && !recolour_pending_ && !held_;
        recolour_pending_ = true;
    }
    if (post)
        post_flush();
}

void LcdView::recolour_now()
{
    last_repaint_ = QRect();
    if (module_.device.screen)
        show_changes({});
}

void LcdView::show_changes(std::span<const Span> changed)
{
    std::array<bool, 256> recoloured{};
    Values mask{};  // the same, a bit a value
    // The palette and shown_phase_ are brought up to date before any painting, because paint_row
    // takes its colours from lut_ and picks picture A or B by shown_phase_.
    const bool recolour = module_.device.screen_colours && update_palette(recoloured, mask);
    const int phase = blink_phase();
    const bool flipped = phase != shown_phase_;
    shown_phase_ = phase;
    if (!changed.empty()) {
        const Canvas cv = canvas();
        Blocks blocks;
        for (const Span& s : changed)
            paint_row(
                cv, s.y, s.first, s.last, [](uchar, uchar) { return true; }, blocks);
        blocks.finish(*this);
    }
    // Of the rest, only the pixels that look different now are rendered: where the two blink
    // pictures differ when the other phase shows, and where a value whose colour changed
    // shows (in the rows that hold such a value).
    if (flipped)
        render_where([](int) { return true; }, [](uchar a, uchar b) { return a != b; });
    if (recolour)
        render_where(
            [this, &mask](int y) {
                // A row that shares no bit with mask is skipped without looking at its pixels.
                // This works only while refresh_rect keeps row_values_ in step with the pictures.
                const Values& v = row_values_[size_t(y)];
                return ((v[0] & mask[0]) | (v[1] & mask[1]) | (v[2] & mask[2]) |
                        (v[3] & mask[3])) != 0;
            },
            [&recoloured, phase](uchar a, uchar b) { return recoloured[phase ? b : a]; });
}

LcdView::Canvas LcdView::canvas()
{
    return Canvas{shown_.bits(), shown_.bytesPerLine()};
}

void LcdView::repaint_display_rect(const QRect& r)
{
    const QRect w = widget_rect_of(r.left(), r.top(), r.right(), r.bottom());
    last_repaint_ |= w;
    if (paint_now_ || held_)  // painted by release
        now_ |= w;
    else
        update(w);
}

void LcdView::render_all()
{
    const QSize size = turned_ ? QSize(height_, width_) : QSize(width_, height_);
    // A new image starts with undefined content, so the pass below has to paint all of its pixels.
    if (shown_.size() != size * zoom_)
        shown_ = QImage(size * zoom_, QImage::Format_RGB32);
    shown_phase_ = blink_phase();
    last_repaint_ = QRect();
    render_where([](int) { return true; }, [](uchar, uchar) { return true; });
}

int LcdView::blink_phase() const
{
    return module_.device.blink_phase && module_.device.blink_phase(module_) ? 1 : 0;
}

QRect LcdView::widget_rect_of(int x1, int y1, int x2, int y2) const
{
    const ModulePicture& p = picture();
    const int L = p.left / p.scale, T = p.top / p.scale, z = zoom_;
    if (!turned_)
        return QRect(QPoint((L + x1) * z, (T + y1) * z),
                     QPoint((L + x2 + 1) * z - 1, (T + y2 + 1) * z - 1));
    const int last_y = height_ - 1;
    // Turning swaps the ends of the y range: y2 gives the left edge and y1 the right. With height
    // 64, L 10 and zoom 2, rows 0..7 cover x 132..147.
    return QRect(QPoint((L + last_y - y2) * z, (T + x1) * z),
                 QPoint((L + last_y - y1 + 1) * z - 1, (T + x2 + 1) * z - 1));
}

void LcdView::set_zoom(int zoom)
{
    zoom = std::clamp(zoom, 1, zoom_max_);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    rebuild_frame();
    render_all();
}

void LcdView::set_turned(bool turned)
{
    if (turned == turned_)
        return;
    turned_ = turned;
    rebuild_frame();
    render_all();
}

bool LcdView::update_palette(std::array<bool, 256>& recoloured, Values& mask)
{
    std::array<uint32_t, 256> colours;
    module_.device.screen_colours(module_, colours);
    if (colours == palette_)
        return false;
    for (size_t i = 0; i < colours.size(); ++i) {
        // palette_ starts as ~0u, which no 0xRRGGBB colour equals, so the first call marks all 256
        // values and fills lut_.
        recoloured[i] = colours[i] != palette_[i];
        if (!recoloured[i])
            continue;
        lut_[i] = rgb(colours[i]);
        mask[i >> 6] |= uint64_t(1) << (i & 63);
    }
    palette_ = colours;
    return true;
}

void LcdView::set_colours(const LcdColours& colours)
{
    colours_ = colours;
    // A colour display keeps its own colours and its glass the colour of its picture.
    if (!module_.device.screen_colours) {
        lut_[0] = rgb(colours_.clear);
        lut_[1] = rgb(colours_.set);
        // Both orientations take the border colour now, so set_turned has no colours to carry
        // over.
        pic_.palette[size_t(pic_.border_slot)] = colours_.border;
        turned_pic_.palette[size_t(turned_pic_.border_slot)] = colours_.border;
    }
    rebuild_frame();
    render_all();
}

void LcdView::set_outlined(bool on)
{
    if (on == outlined_)
        return;
    outlined_ = on;
    rebuild_frame();
}

void LcdView::rebuild_frame()
{
    const ModulePicture& p = picture();
    // The image wraps the picture's own pixel buffer without copying it, with p.width as the line
    // length since a pixel is one byte. It is used only within this method, while the buffer stays
    // in place.
    QImage img(p.pixels.data(), p.width, p.height, p.width, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (uint32_t c : p.palette)
        table.append(rgb(c));
    // Cut to the outline, the background shows the marker colour (never seen: it is cut).
    table[p.transparent] = rgb(outlined_ ? p.marker : p.transparent_colour);
    img.setColorTable(table);
    const QSize units = module_units();
    frame_ = QPixmap::fromImage(
        img.scaled(units * zoom_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    setFixedSize(sizeHint());
    update();
}

QSize LcdView::module_units() const
{
    const ModulePicture& p = picture();
    return QSize(p.width / p.scale, p.height / p.scale);
}

QSize LcdView::sizeHint() const
{
    return module_units() * zoom_;
}

QRegion LcdView::outline() const
{
    // The client area minus every background pixel, each as the screen rectangle it covers.
    const ModulePicture& p = picture();
    const int s = p.scale, z = zoom_;
    QRegion region(QRect(QPoint(0, 0), sizeHint()));
    QList<QRect> cut;
    for (int y = 0; y < p.height; ++y) {
        int x = 0;
        while (x < p.width) {
            if (p.at(x, y) != p.transparent) {
                ++x;
                continue;
            }
            int end = x;
            while (end < p.width && p.at(end, y) == p.transparent)
                ++end;
            // Integer division can leave a run with no screen pixel, and such a rectangle is
            // dropped. At scale 4 and zoom 1, picture rows 0..2 give an empty height and row 3
            // gives screen row 0.
            QRect r(QPoint(x * z / s, y * z / s), QPoint(end * z / s - 1, (y + 1) * z / s - 1));
            if (r.isValid())
                cut.append(r);
            x = end;
        }
    }
    QRegion holes;
    // setRects relies on rectangles ordered from top to bottom, then left to right, without
    // overlap, which the scan above yields.
    holes.setRects(cut.constData(), int(cut.size()));
    return region.subtracted(holes);
}

bool LcdView::to_display(QPoint pt, int& x, int& y) const
{
    const ModulePicture& p = picture();
    const int ux = pt.x() / zoom_, uy = pt.y() / zoom_;
    const int L = p.left / p.scale, T = p.top / p.scale;
    const int R = L + (p.right - p.left + 1) / p.scale - 1,
              B = T + (p.bottom - p.top + 1) / p.scale - 1;
    // The sign is tested on the raw point because integer division rounds towards zero: at zoom 2,
    // x = -1 would give unit 0.
    if (pt.x() < 0 || pt.y() < 0 || ux < L || ux > R || uy < T || uy > B)
        return false;
    if (!turned_) {
        x = ux - L;
        y = uy - T;
    } else {
        x = uy - T;
        // Undoes the turn: the leftmost column holds the last display row, so with height 64
        // column 0 gives y 63.
        y = height_ - 1 - (ux - L);
    }
    return true;
}

QImage LcdView::screen_image() const
{
    // Picture A is taken whatever the blink phase, with one image pixel for each display pixel
    // whatever the zoom.
    QImage img = (turned_ ? turned_screen_ : screen_)[0].copy();
    QList<QRgb> table(img.colorCount());
    std::copy_n(lut_.begin(), table.size(), table.begin());
    img.setColorTable(table);
    return img;
}

void LcdView::paintEvent(QPaintEvent* e)
{
    ++paints_;
    QPainter painter(this);
    const ModulePicture& p = picture();
    const int L = p.left / p.scale, T = p.top / p.scale;
    const QRect target(QPoint(L * zoom_, T * zoom_), shown_.size());
    // In bands of a few rows: a taller copy is spread over helper threads, whose wake-ups
    // cost more than the copy of a simulator's display.
    constexpr int BAND = 48;
    for (const QRect& r : e->region()) {
        const bool frame = !target.contains(r);  // the display covers what it shows
        for (int top = r.top(); top <= r.bottom(); top += BAND) {
            // The last band is cut short: 100 rows are painted as 48, 48 and 4.
            const QRect band(r.left(), top, r.width(), std::min(BAND, r.bottom() + 1 - top));
            if (frame)
                painter.drawPixmap(band, frame_, band);
            const QRect part = target.intersected(band);
            if (!part.isEmpty())
                painter.drawImage(part.topLeft(), shown_, part.translated(-target.topLeft()));
        }
    }
}
