// The canvas window: paints the enlarged picture from the core, turns mouse events into
// strokes and colour picks, and runs the 100 ms timer of the position text and the
// animation. The pointer's place comes from the mouse events the canvas gets (moves, enter
// and leave), so a tick asks the window system nothing.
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
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PfMainWindow* main_;
    QPoint pointer_{-1, -1};  // client position; (-1, -1) while the pointer is elsewhere
    QImage buffer_;
    QTimer timer_;
};
