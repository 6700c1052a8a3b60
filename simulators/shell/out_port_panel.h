// The output-port panel: one LED per output line of the module's output port (bit 0 on the
// right), under its caption. An LED shows a set bit lit, or on the models whose LEDs show the
// port's complement a clear bit lit. The window keeps the panel's position in the settings.
#pragma once

#include <vector>

#include "sim_panel.h"
#include "shell/core/sim_description.h"

struct SimModule;
class QLabel;
class QPixmap;

// An LED of 15 x 15 pixels, lit or dark, grey for a line not in use (the port panels share it).
QPixmap shell_led_picture(bool lit, bool used = true);

class OutPortPanel : public SimPanel {
public:
    OutPortPanel(SimModule& module, const ShellPanel& panel, QWidget* parent);
    // Reads the port and redraws the LEDs that changed.
    void refresh() override;
    // The LEDs lit, bit i for the LED of output i.
    uint8_t shown() const { return shown_; }

private:
    SimModule& module_;
    ShellPanel panel_;
    std::vector<QLabel*> leds_;
    uint8_t shown_ = 0;
    bool first_ = true;
};
