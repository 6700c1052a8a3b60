// The LCD view: the module picture with the emulated display in it, in the colours of the
// chosen LCD, scaled by the zoom (1..3) and on request turned by 90 degrees. It keeps
// screen pictures that mirror display memory: the engine reports changed rectangles (on
// its own thread), the view copies only those into its pictures on the window thread and
// repaints the matching part of the widget.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <array>
#include <cstdint>
#include <mutex>

#include "lcd_colours.h"
#include "module_picture.h"

struct Display;

class LcdView : public QWidget {
public:
    LcdView(Display& display, QWidget* parent = nullptr);

    // Any thread: a display rectangle changed (inclusive); merged and copied on the window
    // thread.
    void post_refresh(int x1, int y1, int x2, int y2);
    // Window thread: copies the rectangle from display memory and repaints it.
    void refresh_rect(int x1, int y1, int x2, int y2);
    void refresh_screen() { refresh_rect(0, 0, 239, 127); }

    void set_zoom(int zoom);
    int zoom() const { return zoom_; }
    void set_turned(bool turned);
    bool turned() const { return turned_; }
    // Colours of a record at a mix value (0 off, 1 full, 2..99 mixed).
    void set_colours(int record, int mix);
    LcdColours colours() const { return colours_; }

    // The module's size in window units (display pixels), and in screen pixels.
    QSize module_units() const;
    QSize sizeHint() const override;
    // The region of the module's outline at the current zoom (for the cut window).
    QRegion outline() const;
    void set_outlined(bool on);

    // Display coordinates of a widget point; false outside the display.
    bool to_display(QPoint p, int& x, int& y) const;
    // The screen picture of the current orientation (what BMP->Clipboard copies).
    QImage screen_image() const;

    const ModulePicture& picture() const { return turned_ ? turned_pic_ : pic_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void flush_pending();
    void rebuild_frame();
    QRect widget_rect_of(int x1, int y1, int x2, int y2) const;

    Display& display_;
    ModulePicture pic_, turned_pic_;
    int zoom_ = 1;
    bool turned_ = false;
    bool outlined_ = false;
    LcdColours colours_;
    // Screen pictures: normal A and B (240 x 128), turned A and B (128 x 240), 8-bit with
    // index 0 clear and 1 set.
    std::array<QImage, 2> screen_, turned_screen_;
    QPixmap frame_;  // module picture scaled to the zoom, in the current colours

    std::mutex pending_mu_;
    bool pending_ = false;
    int px1_ = 0, py1_ = 0, px2_ = -1, py2_ = -1;
};
