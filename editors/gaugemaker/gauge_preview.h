// The preview: a small tool window beside the main dialog that shows the gauge as it will look
// on the module. A click into it cuts the window to the gauge's outline (the pixels of the
// transparent colour are left out) and plays the indicator back and forth until the main
// dialog is active again. Its close box does nothing; it closes with the designer or before a
// load.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

#include "gaugemaker/core/ins_designer.h"

class ScreenKeeper;

class GaugePreview : public QWidget {
public:
    GaugePreview(InsDesigner& designer, QWidget* owner);

    // The picture (and the caption with its size and rotation point) changed.
    void picture_changed();
    // Animation: started by a click into the window, stepped by the timer, ended by the main
    // dialog's activation (the window's outline is made whole again).
    bool start_animation();
    void step();
    void stop_animation();
    bool animating() const { return timer_.isActive(); }
    int period_ms() const { return timer_.interval(); }
    // The window's outline while animating: the picture's pixels that are not the key.
    QRegion outline() const;
    // Closes for good (the close box is ignored otherwise).
    void close_for_good();
    // Moves the window back onto its screen where part of it has left it, so the whole
    // picture shows.
    void keep_on_screen();
    // Called when a caption drag ends (the main dialog is brought back to the front).
    std::function<void()> drag_ended;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    InsDesigner& d_;
    QImage image_;
    QTimer timer_;       // the animation
    QTimer drag_timer_;  // a caption drag: waits for the mouse buttons to be released
    bool closing_ = false;
    ScreenKeeper* on_screen_;  // a child of the window
    bool dragging_ = false;    // moved by a press into the picture
    QPoint grip_;              // where the mouse holds the window
};

// The 24-bit picture as an image (a null image for an empty picture).
QImage gauge_image(const DibImage& dib);
