// The keyboard stays with the main window: a window beside it that was activated hands the
// focus back 100 ms later, once no mouse button is held (a drag of its caption keeps it).
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

class PfFocusReturn : public QObject {
public:
    PfFocusReturn(QWidget* window, QWidget* main);
    QTimer& timer() { return timer_; }
    // One tick (also called by tests).
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* main_;
    QTimer timer_;
};
