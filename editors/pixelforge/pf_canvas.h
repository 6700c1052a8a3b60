// The canvas window: paints the enlarged picture from the core, turns mouse events into
// strokes and colour picks, and runs the 100 ms timer of the position text and the
// animation.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class PfMainWindow;

class PfCanvas : public QWidget {
public:
    explicit PfCanvas(PfMainWindow* main);
    // The 100 ms tick (also called by tests).
    void tick();
    QTimer& timer() { return timer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PfMainWindow* main_;
    QImage buffer_;
    QTimer timer_;
};
