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

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/sim_device.h"
#include "shell/core/lcd_colours.h"
#include "shell/core/module_picture.h"

struct SimModule;

class LcdView : public QWidget {
public:
    // The picture must have been analysed (its display area found); zoom_max is the largest
    // zoom the model offers.
    LcdView(SimModule& module, ModulePicture picture, int zoom_max, QWidget* parent = nullptr);

    // Any thread, also while the engine holds the display: a display rectangle changed
    // (inclusive); merged and copied on the window thread later (at release, or by a queued
    // call).
    void post_refresh(int x1, int y1, int x2, int y2);
    // Window thread: copies the rectangle from display memory and repaints it.
    void refresh_rect(int x1, int y1, int x2, int y2);
    void refresh_screen();
    // Window thread: while held, the changes reported are only gathered (no queued call);
    // release shows them at once and paints them in the same pass (no later paint event). The
    // window holds the view while it runs its ticks and waits for the firmware's answer: a
    // cursor's blink then costs one wake-up of the window, not three.
    void hold();
    void release();
    // Any thread: only the screen colours changed, display memory did not. The pixels whose
    // colour changed are repainted (gathered like a change while the view is held); nothing
    // is copied from display memory.
    void post_recolour();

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
    void post_flush();
    void flush_pending();
    void recolour_now();
    void rebuild_frame();
    QRect widget_rect_of(int x1, int y1, int x2, int y2) const;
    // A bit for each of the 256 pixel values.
    using Values = std::array<uint64_t, 4>;
    // A colour display: takes the device's screen colours into the colour of each value,
    // marks the values whose colour changed in `recoloured` and in `mask`; false when none did.
    bool update_palette(std::array<bool, 256>& recoloured, Values& mask);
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
    // The rows painted in a pass, gathered into rectangles of consecutive rows, each
    // repainted (repaint_display_rect) when the next row is not its neighbour and at the end.
    struct Blocks {
        QRect block;
        int last_y = -2;
        void add(LcdView& view, int y, int first, int last);
        void finish(LcdView& view);
    };
    // Paints display row y from the first to the last of its pixels x1..x2 for which
    // needs(value in picture A, in picture B) holds, from the screen picture of the shown
    // phase, into the shown image.
    template <typename Needs>
    void paint_row(const Canvas& cv, int y, int x1, int x2, Needs needs, Blocks& blocks);
    // The same for the whole rows for which row_needed(y) holds.
    template <typename Row, typename Needs> void render_where(Row row_needed, Needs needs);
    // Adds the display rectangle r to what the next paint draws.
    void repaint_display_rect(const QRect& r);
    void render_all();
    // Takes the screen colours and repaints what looks different: the changed pixels (display
    // pixels whose value changed, a span a row), the other blink phase, the recoloured values.
    struct Span {
        int y, first, last;
    };
    void show_changes(std::span<const Span> changed);
    std::vector<Span> spans_;  // what refresh_rect found changed (kept for its capacity)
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
    // The screen colours (0xRRGGBB) of a colour display; none yet at the start.
    std::array<uint32_t, 256> palette_ = [] {
        std::array<uint32_t, 256> none;
        none.fill(~0u);
        return none;
    }();
    // Screen pictures: normal A and B (the display's size), turned A and B, 8-bit with index 0
    // clear and 1 set, or (a colour display) the pixel values with the device's colours.
    std::array<QImage, 2> screen_, turned_screen_;
    std::array<QRgb, 256> lut_{};  // the screen colour of each pixel value
    // The values each display row holds (in either picture) on a colour display: a change of
    // colours repaints only the rows that hold a value whose colour changed.
    std::vector<Values> row_values_;
    QImage shown_;  // the display as painted (see shown_image)
    int shown_phase_ = 0;
    QRect last_repaint_;
    bool paint_now_ = false;  // release: what is to be painted gathers in now_
    QRegion now_;
    int paints_ = 0;
    QPixmap frame_;  // module picture scaled to the zoom, in the current colours

    std::mutex pending_mu_;
    bool pending_ = false;           // the rectangle px1_ .. py2_
    bool recolour_pending_ = false;  // new screen colours
    // The window takes the pending change itself (release), and what its own ticks change
    // is painted then too. Written only on the window thread.
    bool held_ = false;
    int px1_ = 0, py1_ = 0, px2_ = -1, py2_ = -1;
};
