// The canvas widget.
#include "pf_canvas.h"

#include "pixelforge/core/bme_canvas.h"
#include "pf_window.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

PfCanvas::PfCanvas(PfMainWindow* main) : QWidget(main), main_(main)
{
    setObjectName("canvas");
    // Without tracking, Qt reports moves only while a button is held, and pointer_ would go stale
    // between clicks.
    setMouseTracking(true);
    // Qt skips erasing the background, so paintEvent has to cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void PfCanvas::paintEvent(QPaintEvent* event)
{
    PixelForgeState& st = main_->state();
    // The buffer is one pixel larger than the widget each way: 400 x 300 gives 401 x 301. The
    // exposed rectangle, grown by one below, therefore still lies inside it.
    const QSize want(width() + 1, height() + 1);
    if (buffer_.size() != want)
        buffer_ = QImage(want, QImage::Format_RGB32);
    // The stride is passed in pixels, hence the division by the 4 bytes of an RGB32 pixel. The
    // whole buffer is painted even when only a part is exposed.
    bme_canvas_paint(st, reinterpret_cast<uint32_t*>(buffer_.bits()),
                     int32_t(buffer_.bytesPerLine() / 4), want.width(), want.height());
    QPainter p(this);
    const QRect r = event->rect().adjusted(0, 0, 1, 1);
    p.drawImage(r.topLeft(), buffer_, r);
}

void PfCanvas::resizeEvent(QResizeEvent*)
{
    PixelForgeState& st = main_->state();
    // The new size must be stored before bme_zoom_fit, which gets it only through the state.
    st.canvas_width = width();
    st.canvas_height = height();
    bme_zoom_fit(st);
    update();
}

void PfCanvas::mousePressEvent(QMouseEvent* event)
{
    PixelForgeState& st = main_->state();
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        bme_canvas_left_down(st, at.x(), at.y());
    } else if (event->button() == Qt::RightButton) {
        bme_canvas_right_down(st, at.x(), at.y());
        main_->after_canvas_event();
    } else if (event->button() == Qt::MiddleButton) {
        bme_canvas_inverse(st, at.x(), at.y());
    }
}

void PfCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->position().toPoint();
        bme_canvas_inverse(main_->state(), at.x(), at.y());
        return;
    }
    // Qt sends the second press of a double click here instead of to mousePressEvent. Passing it
    // on keeps quick left clicks from losing every second stroke.
    mousePressEvent(event);
}

void PfCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    pointer_ = at;
    bme_canvas_move(main_->state(), at.x(), at.y());
}

void PfCanvas::enterEvent(QEnterEvent* event)
{
    pointer_ = event->position().toPoint();
}

void PfCanvas::leaveEvent(QEvent*)
{
    pointer_ = QPoint(-1, -1);
}

void PfCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    bme_canvas_left_up(main_->state());
    main_->after_canvas_event();
}

void PfCanvas::wheelEvent(QWheelEvent* event)
{
    // Away from the user: the next picture; towards the user: the previous one.
    main_->key_step(event->angleDelta().y() > 0);
    event->accept();
}

void PfCanvas::tick()
{
    // A true result from the core's timer empties the first status field.
    if (bme_canvas_timer(main_->state(), pointer_.x(), pointer_.y(),
                         main_->shell().menu_help_shown))
        main_->status_text(0, "");
}
