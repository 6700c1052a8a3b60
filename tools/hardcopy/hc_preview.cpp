#include "hc_preview.h"
#include "platform/qt/screen_place.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <QWindow>

QImage hc_qimage(const DibImage& dib)
{
    if (dib.empty())
        return {};
    QImage img(dib.width(), dib.height(), QImage::Format_RGB32);
    for (int y = 0; y < dib.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (dib.bpp() == 24) {
            const uint8_t* p = dib.row(y);
            for (int x = 0; x < dib.width(); ++x, p += 3)
                line[x] = qRgb(p[2], p[1], p[0]);
        } else {
            for (int x = 0; x < dib.width(); ++x) {
                const ColorRef c = dib_pixel(dib, x, y);
                line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            }
        }
    }
    return img;
}

QPoint hc_window_place(QWidget& w, QPoint kept)
{
    // Wholly on the screen at the window's own size.
    const QPoint frame_top_left = screen_place_corner(&w, kept.x(), kept.y());
    w.winId();  // the native window, so that the corner is given as the frame's
    if (QWindow* win = w.windowHandle())
        win->setFramePosition(frame_top_left);
    w.setProperty("hc_place", frame_top_left);
    return frame_top_left;
}

QPoint hc_window_place_of(const QWidget& w, QPoint kept)
{
    const QWindow* win = w.windowHandle();
    if (!win || !w.isVisible())
        return kept;
    // A window manager that frames the window where it was asked may leave Qt believing
    // the inside is there: then the frame is where it was placed.
    const QVariant placed = w.property("hc_place");
    if (placed.isValid() && win->geometry().topLeft() == placed.toPoint())
        return placed.toPoint();
    // Just after the manager has framed the window, Qt may still hold the inside's place
    // relative to the frame (the screen's corner) before the manager's word on where the
    // window stands arrives: then nothing has moved it yet, and the kept place stands.
    const QMargins frame = win->frameMargins();
    if (placed.isValid() && win->geometry().topLeft() == QPoint(0, 0) && !frame.isNull())
        return placed.toPoint();
    return win->framePosition();
}

DibImage hc_dib_of(const QImage& image)
{
    DibImage dib;
    if (image.isNull())
        return dib;
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    if (!dib_alloc(dib, img.width(), img.height(), 24, 0))
        return {};
    for (int y = 0; y < img.height(); ++y) {
        const uint8_t* src = img.constScanLine(y);
        uint8_t* dst = dib.row(y);
        for (int x = 0; x < img.width(); ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return dib;
}

HcPreview::HcPreview(const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setCursor(Qt::SizeAllCursor);
    resize(320, 240);
}

void HcPreview::show_picture(const DibImage& picture)
{
    image_ = hc_qimage(picture);
    if (!image_.isNull() && size() != image_.size())
        setFixedSize(image_.size());
    update();
}

void HcPreview::show_rows(const DibImage& picture, int first, int count)
{
    if (image_.size() != QSize(picture.width(), picture.height())) {
        show_picture(picture);
        return;
    }
    const QImage part = hc_qimage(picture);  // small screens: converting all is cheap
    QPainter p(&image_);
    const QRect rows(0, first, picture.width(), count);
    p.drawImage(rows, part, rows);
    p.end();
    update(rows);
}

void HcPreview::set_shape(const DibImage* canvas, std::optional<BgrTriple> key, bool frameless)
{
    if (frameless != windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const bool shown = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, frameless);  // hides the window
        if (shown)
            show();
    }
    if (!canvas || canvas->empty() || !key) {
        clearMask();
        return;
    }
    const QImage c = hc_qimage(*canvas);
    const QRgb k = qRgb(key->r, key->g, key->b);
    setMask(QBitmap::fromImage(c.createMaskFromColor(k, Qt::MaskInColor)));
}

bool HcPreview::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && on_activated)
        on_activated();
    return QWidget::event(e);
}

void HcPreview::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (image_.isNull()) {
        p.fillRect(e->rect(), palette().button());
        return;
    }
    p.drawImage(e->rect(), image_, e->rect());  // 1:1, no scaling
}

void HcPreview::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    drag_from_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void HcPreview::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_ && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - drag_from_);
    else
        dragging_ = false;
}

void HcPreview::closeEvent(QCloseEvent* e)
{
    if (closable_) {
        e->accept();
        return;
    }
    e->ignore();
    if (on_close_request)
        on_close_request();
}

void HcPreview::dragEnterEvent(QDragEnterEvent* e)
{
    if (on_drop && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void HcPreview::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (on_drop && !urls.isEmpty() && urls.first().isLocalFile())
        on_drop(urls.first().toLocalFile());
}
