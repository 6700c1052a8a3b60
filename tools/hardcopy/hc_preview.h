// The window that shows a screen picture 1:1: the viewer's preview (shaped like its frame
// picture, closed only with the program) and the window a read-out draws into while the
// rows arrive. It is moved by dragging anywhere inside it.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

#include "imaging/picture/dib.h"

constexpr const char* HC_PREVIEW_TITLE = "Preview (QV Hardcopy)";
constexpr const char* HC_PREVIEW_CLASS = "ZolthardcopyPreviewWndClass";

// The picture's colours as an RGB32 image.
QImage hc_qimage(const DibImage& dib);

// A window's place as the settings keep it: the top-left corner of its frame. Placing asks
// for the frame's corner explicitly (a position given before the window first shows is
// otherwise taken for its inside by some window managers, and the window creeps by its
// title bar each start); reading gives where the frame is, or `kept` while the window is
// not shown. A place off the screen (a hand-edited file, another screen's) is moved the least
// that puts the window, at the size it shows with, wholly on the screen; placing gives the
// corner the window went to.
QPoint hc_window_place(QWidget& w, QPoint kept);
QPoint hc_window_place_of(const QWidget& w, QPoint kept);
// A 24-bit picture of an image (empty for a null image).
DibImage hc_dib_of(const QImage& image);

class HcPreview : public QWidget {
public:
    explicit HcPreview(const QString& title, QWidget* owner = nullptr);

    // Shows a picture; the window takes its size.
    void show_picture(const DibImage& picture);
    // Shows the rows [first, first + count) of a picture that is arriving (top-down rows).
    void show_rows(const DibImage& picture, int first, int count);
    // Cuts the window to the pixels of canvas that are not key (a keyed frame), or, without
    // a canvas, gives it its normal shape. frameless: the picture alone, without caption
    // and border (a picture in a frame picture of more than two colours).
    void set_shape(const DibImage* canvas, std::optional<BgrTriple> key, bool frameless = false);

    // The system's close does nothing unless closing is allowed (the program's end).
    void allow_close(bool allow) { closable_ = allow; }
    std::function<void()> on_close_request;       // a close that was refused
    std::function<void(const QString&)> on_drop;  // a file dropped on the window
    std::function<void()> on_activated;           // the window became the active one

    const QImage& image() const { return image_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QImage image_;
    QPoint drag_from_;
    bool dragging_ = false;
    bool closable_ = false;
};
