#include "lcd_view.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "simengine/sim_module.h"

namespace {

QRgb rgb(uint32_t c)
{
    return qRgb(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    set_colours(lcd_mix(lcd_record_index(LcdType{}), 1));
}

void LcdView::refresh_screen()
{
    refresh_rect(0, 0, width_ - 1, height_ - 1);
}

void LcdView::post_refresh(int x1, int y1, int x2, int y2)
{
    bool post = false;
    {
        std::lock_guard lock(pending_mu_);
        if (!pending_) {
            px1_ = x1, py1_ = y1, px2_ = x2, py2_ = y2;
            pending_ = post = true;
        } else {
            px1_ = std::min(px1_, x1), py1_ = std::min(py1_, y1);
            px2_ = std::max(px2_, x2), py2_ = std::max(py2_, y2);
        }
    }
    if (post)
        QMetaObject::invokeMethod(
            this, [this] { flush_pending(); }, Qt::QueuedConnection);
}

void LcdView::flush_pending()
{
    int x1, y1, x2, y2;
    {
        std::lock_guard lock(pending_mu_);
        if (!pending_)
            return;
        pending_ = false;
        x1 = px1_, y1 = py1_, x2 = px2_, y2 = py2_;
    }
    refresh_rect(x1, y1, x2, y2);
}

void LcdView::refresh_rect(int x1, int y1, int x2, int y2)
{
    const int last_x = width_ - 1, last_y = height_ - 1;
    x1 = std::clamp(x1, 0, last_x), x2 = std::clamp(x2, 0, last_x);
    y1 = std::clamp(y1, 0, last_y), y2 = std::clamp(y2, 0, last_y);
    if (x2 < x1 || y2 < y1 || !module_.device.screen)
        return;
    if (module_.device.screen_colours && update_palette()) {
        // New colours show everywhere: the whole display is repainted.
        x1 = 0, y1 = 0, x2 = last_x, y2 = last_y;
    }
    // Whole bytes of 8 pixels are copied; the repainted rectangle is exact.
    const int bx1 = x1 & ~7, bx2 = std::min(x2 | 7, last_x);
    module_.device.screen(module_, DispRect{bx1, y1, bx2, y2}, screen_copy_);
    if (screen_copy_.width != width_ || screen_copy_.height != height_)
        return;
    for (int y = y1; y <= y2; ++y) {
        uchar* a = screen_[0].scanLine(y);
        uchar* b = screen_[1].scanLine(y);
        const size_t row = size_t(y) * size_t(width_);
        for (int x = bx1; x <= bx2; ++x) {
            const uchar va = screen_copy_.a[row + size_t(x)];
            const uchar vb = screen_copy_.b[row + size_t(x)];
            a[x] = va;
            b[x] = vb;
            // Turned: display pixel (x, y) lies at (height - 1 - y, x).
            turned_screen_[0].scanLine(x)[last_y - y] = va;
            turned_screen_[1].scanLine(x)[last_y - y] = vb;
        }
    }
    update(widget_rect_of(x1, y1, x2, y2));
}

QRect LcdView::widget_rect_of(int x1, int y1, int x2, int y2) const
{
    const ModulePicture& p = picture();
    const int L = p.left / p.scale, T = p.top / p.scale, z = zoom_;
    if (!turned_)
        return QRect(QPoint((L + x1) * z, (T + y1) * z),
                     QPoint((L + x2 + 1) * z - 1, (T + y2 + 1) * z - 1));
    const int last_y = height_ - 1;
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
}

void LcdView::set_turned(bool turned)
{
    if (turned == turned_)
        return;
    turned_ = turned;
    rebuild_frame();
}

bool LcdView::update_palette()
{
    std::array<uint32_t, 256> colours{};
    module_.device.screen_colours(module_, colours);
    if (colours == palette_)
        return false;
    palette_ = colours;
    QList<QRgb> table;
    for (uint32_t c : colours)
        table.append(rgb(c));
    for (QImage* img : {&screen_[0], &screen_[1], &turned_screen_[0], &turned_screen_[1]})
        img->setColorTable(table);
    return true;
}

void LcdView::set_colours(const LcdColours& colours)
{
    colours_ = colours;
    // A colour display keeps its own colours; the glass border still takes the LCD's.
    if (!module_.device.screen_colours)
        for (QImage* img : {&screen_[0], &screen_[1], &turned_screen_[0], &turned_screen_[1]}) {
            img->setColor(0, rgb(colours_.clear));
            img->setColor(1, rgb(colours_.set));
        }
    // A colour display's glass keeps the colour of its picture.
    if (!module_.device.screen_colours) {
        pic_.palette[size_t(pic_.border_slot)] = colours_.border;
        turned_pic_.palette[size_t(turned_pic_.border_slot)] = colours_.border;
    }
    rebuild_frame();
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
            QRect r(QPoint(x * z / s, y * z / s), QPoint(end * z / s - 1, (y + 1) * z / s - 1));
            if (r.isValid())
                cut.append(r);
            x = end;
        }
    }
    QRegion holes;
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
    if (pt.x() < 0 || pt.y() < 0 || ux < L || ux > R || uy < T || uy > B)
        return false;
    if (!turned_) {
        x = ux - L;
        y = uy - T;
    } else {
        x = uy - T;
        y = height_ - 1 - (ux - L);
    }
    return true;
}

QImage LcdView::screen_image() const
{
    return (turned_ ? turned_screen_ : screen_)[0].copy();
}

void LcdView::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    const QRect dirty = e->rect();
    painter.drawPixmap(dirty, frame_, dirty);
    const ModulePicture& p = picture();
    const int z = zoom_;
    const int L = p.left / p.scale, T = p.top / p.scale;
    const int phase = module_.device.blink_phase && module_.device.blink_phase(module_) ? 1 : 0;
    const QImage& screen = (turned_ ? turned_screen_ : screen_)[size_t(phase)];
    const QRect target(L * z, T * z, screen.width() * z, screen.height() * z);
    const QRect part = target.intersected(dirty);
    if (part.isEmpty())
        return;
    // Whole display pixels that meet the dirty part, drawn 1 : zoom without smoothing.
    const int sx1 = (part.left() - target.left()) / z, sy1 = (part.top() - target.top()) / z;
    const int sx2 = (part.right() - target.left()) / z, sy2 = (part.bottom() - target.top()) / z;
    const QRect src(QPoint(sx1, sy1), QPoint(sx2, sy2));
    const QRect dst(target.left() + sx1 * z, target.top() + sy1 * z, src.width() * z,
                    src.height() * z);
    painter.setClipRect(dirty);
    painter.drawImage(dst, screen, src);
}
