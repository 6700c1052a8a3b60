// The keyboard stays with the main window: a window beside it that was activated hands the
// keyboard back 100 ms later, once no mouse button is held (a drag of its caption keeps it),
// unless one of its fields (keep_for) has the keyboard for typing.
#pragma once

#include <QObject>
#include <QTimer>

#include <vector>

class QWidget;

class PfFocusReturn : public QObject {
public:
    PfFocusReturn(QWidget* window, QWidget* main);
    // A field that keeps the keyboard in the window while it has it: once clicked, typing is
    // not interrupted, in whatever order the window's activation and the field's focus come.
    void keep_for(QWidget* field);
    QTimer& timer() { return timer_; }
    // One tick (also called by tests).
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QWidget* main_;
    std::vector<QWidget*> fields_;
    QTimer timer_;
};

// Whether the left or right mouse button is held, also on a window's frame (whose presses go
// to the window manager, not to the program).
bool pf_buttons_held();
