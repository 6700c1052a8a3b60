/*
 * Keeps a copy of the designer's preview_picture and shows it in a window of exactly its size. A
 * press into the window starts a timer that steps the designer's shown frame, and each new frame
 * comes back through picture_changed, which also cuts the window's mask anew. The designer's
 * anim_mode is the shared state: only from idle can a click start the animation or a caption drag
 * be noticed, and stop_animation makes it idle again.
 */
#include "gauge_preview.h"

#include "gauge_place.h"
#include "platform/qt/screen_place.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

QImage gauge_image(const DibImage& dib)
{
    if (dib.empty() || dib.bpp() != 24)
        return {};
    // Rows of the picture and of the image are both blue, green, red.
    QImage img(dib.width(), dib.height(), QImage::Format_BGR888);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes. A row of 5
    // pixels copies 15 bytes and leaves the sixteenth alone.
    for (int y = 0; y < dib.height(); ++y)
        std::memcpy(img.scanLine(y), dib.row(y), size_t(dib.width()) * 3);
    return img;
}

GaugePreview::GaugePreview(InsDesigner& designer, QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      d_(designer), on_screen_(screen_place_keep(this))
{
    setObjectName("InstrumentPreviewWndClass");
    setWindowTitle("Preview");
    // Qt no longer erases the background, so paintEvent has to fill every exposed pixel itself,
    // also when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    drag_timer_.setInterval(100);
    // The window manager handles a caption drag and this widget gets no release event for it, so
    // the buttons are polled ten times a second.
    connect(&drag_timer_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        drag_timer_.stop();
        if (drag_ended)
            drag_ended();
    });
    setFixedSize(320, 240);
    picture_changed();
}

void GaugePreview::picture_changed()
{
    image_ = gauge_image(d_.preview_picture);
    // Without a picture the window keeps its last size and caption.
    if (!image_.isNull()) {
        const QPoint corner = pos();
        setFixedSize(image_.size());
        move(corner);
        // A larger picture grows to the right and down from the same corner and may cross the
        // screen's edge.
        keep_on_screen();
        const InsGeometry& g = d_.model.geo;
        setWindowTitle(
            QString::asprintf("%dx%d, RP:%d,%d", image_.width(), image_.height(), g.rp_x, g.rp_y));
    }
    // The indicator moves from frame to frame, so the old mask would not fit the new picture.
    if (timer_.isActive())
        setMask(outline());
    update();
}

QRegion GaugePreview::outline() const
{
    const std::optional<ColorRef> key = ins_preview_key(d_);
    if (image_.isNull() || !key)
        return QRegion(rect());
    // A ColorRef holds red in its lowest byte: 0xFF8000 is red 0, green 128, blue 255. Higher bits
    // are dropped.
    const QRgb cut = qRgb(int(*key & 0xFF), int(*key >> 8 & 0xFF), int(*key >> 16 & 0xFF));
    QRegion region;
    // Each run of pixels that differ from the key becomes a rectangle one pixel high. In a row of
    // key, key, three others, key, the run starts at 2 and is 3 wide; the last key pixel leaves an
    // empty run, which is not added.
    for (int y = 0; y < image_.height(); ++y) {
        int x = 0;
        while (x < image_.width()) {
            while (x < image_.width() && image_.pixel(x, y) == cut)
                ++x;
            const int start = x;
            while (x < image_.width() && image_.pixel(x, y) != cut)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

bool GaugePreview::start_animation()
{
    // The designer can refuse, as it does during a save; the mask and the timer are then left
    // untouched.
    if (!ins_anim_start(d_))
        return false;
    setMask(outline());
    timer_.start(ins_anim_period_ms(d_.model.settings.resolution));
    return true;
}

void GaugePreview::step()
{
    // A gauge of a single frame stands still: nothing to draw.
    if (ins_anim_tick(d_))
        picture_changed();
}

void GaugePreview::stop_animation()
{
    // Stopped before picture_changed runs below, which would set the mask again while the timer is
    // active.
    timer_.stop();
    drag_timer_.stop();
    clearMask();
    if (d_.anim_mode == InsAnimMode::IDLE)
        return;
    ins_anim_stop(d_);
    picture_changed();
}

void GaugePreview::keep_on_screen()
{
    on_screen_->now();
}

void GaugePreview::close_for_good()
{
    timer_.stop();
    drag_timer_.stop();
    if (d_.anim_mode == InsAnimMode::ANIMATING) {
        d_.anim_mode = InsAnimMode::IDLE;
        d_.shown_frame = 0;
    }
    // Set before close(), which calls closeEvent at once and would be ignored otherwise.
    closing_ = true;
    close();
}

void GaugePreview::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), palette().button());
    else
        p.drawImage(event->rect().topLeft(), image_, event->rect());
}

void GaugePreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (d_.anim_mode == InsAnimMode::IDLE)
        start_animation();
    // The window follows the mouse while the button is held, as if dragged by its caption.
    grip_ = event->globalPosition().toPoint() - pos();
    dragging_ = true;
}

// With the window at 100,50 and the press at 130,70 the grip is 30,20; the mouse at 140,90 then
// puts the corner at 110,70.
void GaugePreview::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - grip_);
}

void GaugePreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void GaugePreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // Activated by a click on the caption: wait for the drag to end.
    if (QGuiApplication::mouseButtons() != Qt::NoButton && mapFromGlobal(QCursor::pos()).y() < 0 &&
        d_.anim_mode == InsAnimMode::IDLE) {
        // A negative y lies above the client area, on the caption. In this mode a press into the
        // picture moves the window but starts no animation.
        d_.anim_mode = InsAnimMode::DRAGGING;
        drag_timer_.start();
    }
}

void GaugePreview::closeEvent(QCloseEvent* event)
{
    if (closing_)
        event->accept();
    else
        event->ignore();
}
