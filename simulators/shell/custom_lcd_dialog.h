// "LCD Custom Type - no standard": LCD type, polariser, backlight colour and the backlight
// control of the model (a brightness track bar, or buttons for off, on and the model's other
// states). Every change shows at once (through `apply`); Cancel gives the values it started
// with back, the close box keeps them.
#pragma once

#include <QDialog>

#include <functional>

#include "shell/core/lcd_colours.h"
#include "shell/core/sim_description.h"

class QButtonGroup;
class QSlider;

class CustomLcdDialog : public QDialog {
public:
    // backlight: with a track bar the mix value (0 off, 1 full, 2..99 in between; the bar
    // shows 1 as 100), with buttons the state (0 off, 1 on, 2 the third button).
    CustomLcdDialog(const LcdType& type, int backlight, ShellBacklightControl control,
                    QWidget* parent);
    LcdType type() const;
    int backlight() const;
    // What exec() returns when the close box ended the dialog: the values chosen so far stay
    // (Cancel and Escape give Rejected and the old values back).
    static constexpr int Closed = 2;
    // Called with the values after every change.
    std::function<void(const LcdType&, int)> apply;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void changed();
    ShellBacklightControl control_;
    QButtonGroup* type_;
    QButtonGroup* polariser_;
    QButtonGroup* colour_;
    QSlider* light_ = nullptr;
    QButtonGroup* states_ = nullptr;
};
