// "LCD Custom Type - no standard": LCD type, polariser, backlight colour and brightness of
// the custom LCD variant. Every change shows at once (through `apply`); Cancel gives the
// values it started with back.
#pragma once

#include <QDialog>

#include <functional>

#include "lcd_colours.h"

class QButtonGroup;
class QSlider;

class CustomLcdDialog : public QDialog {
public:
    // mix: 0 off, 1 full, 2..99 in between (the slider shows 1 as 100).
    CustomLcdDialog(const LcdType& type, int mix, QWidget* parent);
    LcdType type() const;
    int mix() const;
    // Called with the values after every change.
    std::function<void(const LcdType&, int)> apply;

private:
    void changed();
    QButtonGroup* type_;
    QButtonGroup* polariser_;
    QButtonGroup* colour_;
    QSlider* light_;
};
