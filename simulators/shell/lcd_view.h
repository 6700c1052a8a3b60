// The LCD view: the module picture with the emulated display in it, in the colours of the
// chosen LCD, scaled by the zoom and, where the model has it, turned by 90 degrees. It keeps
// screen pictures that mirror display memory: the engine reports changed rectangles (on
// its own thread), the view copies only those into its pictures on the window thread through
// the lineage's screen builder (SimDevice::screen) and repaints only the pixels whose look
// changed (new values, the other blink phase, new palette colours). What is painted is kept
// ready in screen colours at the zoom, so a paint only copies it. Sizes come from the module's
// display.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <mutex>

#include "engine/sim_device.h"
#include "shell/core/lcd_colours.h"
#include "shell/core/module_picture.h"

struct SimModule;

class LcdView : public QWidget {
public:
    // The picture must have been analysed (its display area found); zoom_max is the largest
    // zoom the model offers.
    LcdView(SimModule& module, ModulePicture picture, int zoom_max, QWidget* parent = nullptr);

    // Any thread: a display rectangle changed (inclusive); merged and copied on the window
    // thread.
    void post_refresh(int x1, int y1, int x2, int y2);
    // Window thread: copies the rectangle from display memory and repaints it.
    void refresh_rect(int x1, int y1, int x2, int y2);
    void refresh_screen();
    // Window thread: while held, the changes other threads report are only gathered (no queued
    // call); release shows them at once and paints them in the same pass (no later paint
    // event). The window holds the view while it waits for the firmware's answer to its ticks:
    // a cursor's blink then costs one wake-up of the window, not three.
    void hold();
    void release();
    // Any thread: only the screen colours changed. On the window thread the pixels whose
    // colour changed are repainted without copying display memory; from another thread it
    // is taken as a change of the rectangle.
    void post_recolour(int x1, int y1, int x2, int y2);

    void set_zoom(int zoom);
    int zoom() const { return zoom_; }
    void set_turned(bool turned);
    bool turned() const { return turned_; }
    // The LCD's colours (of a record at the backlight's mix value).
    void set_colours(const LcdColours& colours);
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
    // The display as it is painted: screen colours, the current blink phase, orientation and
    // zoom.
    const QImage& shown_image() const { return shown_; }
    // The widget area the last refresh repainted (empty when nothing looked different).
    QRect last_repaint() const { return last_repaint_; }
    // The paint events the view has had (nothing is painted while nothing looks different).
    int paint_count() const { return paints_; }

    const ModulePicture& picture() const { return turned_ ? turned_pic_ : pic_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void flush_pending();
    void rebuild_frame();
    QRect widget_rect_of(int x1, int y1, int x2, int y2) const;
    // A colour display: takes the device's screen colours into the pictures, marks the values
    // whose colour changed in `recoloured` and answers the display area where they have been
    // (empty when none changed).
    QRect update_palette(std::array<bool, 256>& recoloured);
    // The shown picture of the display rectangle r (display pixels) from the screen picture
    // of the shown phase; repaints it.
    void render(const QRect& r);
    // The same for the pixels of box for which needs(value in picture A, in picture B) holds;
    // repaints the rectangle around them.
    template <typename Needs> void render_where(const QRect& box, Needs needs);
    // The painted image's rows, taken once per pass (QImage::bits checks for sharing).
    struct Canvas {
        uchar* base;
        qsizetype line;
    };
    Canvas canvas();
    // Paints display pixel (x, y) in colour c (a square of zoom x zoom screen pixels).
    void put_pixel(const Canvas& cv, int x, int y, QRgb c) const
    {
        const int z = zoom_;
        // Turned: display pixel (x, y) lies at (height - 1 - y, x).
        const int dx = (turned_ ? height_ - 1 - y : x) * z, dy = (turned_ ? x : y) * z;
        for (int j = 0; j < z; ++j) {
            QRgb* out = reinterpret_cast<QRgb*>(cv.base + (dy + j) * cv.line) + dx;
            for (int i = 0; i < z; ++i)
                out[i] = c;
        }
    }
    // Adds the display rectangle r to what the next paint draws.
    void repaint_display_rect(const QRect& r);
    void render_all();
    // Takes the screen colours and repaints what looks different: the changed pixels (display
    // pixels whose value changed), the other blink phase, the recoloured values.
    void show_changes(const QRect& changed);
    int blink_phase() const;

    SimModule& module_;
    int width_, height_;  // of the display
    int zoom_max_;
    ModulePicture pic_, turned_pic_;
    DispScreen screen_copy_;  // what the screen builder copies, before it goes to the pictures
    int zoom_ = 1;
    bool turned_ = false;
    bool outlined_ = false;
    LcdColours colours_;
    std::array<uint32_t, 256> palette_{};  // the screen colours of a colour display
    // Screen pictures: normal A and B (the display's size), turned A and B, 8-bit with index 0
    // clear and 1 set, or (a colour display) the pixel values with the device's colours.
    std::array<QImage, 2> screen_, turned_screen_;
    std::array<QRgb, 256> lut_{};  // the screen colour of each pixel value
    // Where each pixel value has been on the display (either blink phase) since the pictures
    // were made: the part a change of its colour repaints. Grown as pixels change.
    struct Box {
        int x1 = INT_MAX, y1 = INT_MAX, x2 = -1, y2 = -1;
        void grow(int x, int y)
        {
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    };
    std::array<Box, 256> used_{};
    QImage shown_;  // the display as painted (see shown_image)
    int shown_phase_ = 0;
    QRect last_repaint_;
    bool paint_now_ = false;  // release: what is to be painted gathers in now_
    QRegion now_;
    int paints_ = 0;
    QPixmap frame_;  // module picture scaled to the zoom, in the current colours

    std::mutex pending_mu_;
    bool pending_ = false;
    bool held_ = false;  // the window takes the pending change itself (release)
    int px1_ = 0, py1_ = 0, px2_ = -1, py2_ = -1;
};
