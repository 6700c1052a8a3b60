// The I/O port panel: one LED per output line (lit while its bit is set, grey while the line
// is no output) and under it the input box of the same line, which the user checks to set
// the input bit (disabled while the line is no input). Bit 0 is on the left.
#pragma once

#include <vector>

#include "sim_panel.h"
#include "shell/core/sim_description.h"

struct SimModule;
class QCheckBox;
class QLabel;

class IoPortPanel : public SimPanel {
public:
    IoPortPanel(SimModule& module, const ShellPanel& panel, QWidget* parent);
    void refresh() override;
    // The LEDs lit and the boxes enabled, bit i for line i (tests).
    uint8_t lit() const { return lit_; }
    uint8_t inputs_enabled() const { return inputs_; }
    QCheckBox* input_box(int line) const { return boxes_[size_t(line)]; }

private:
    void inputs_changed();

    SimModule& module_;
    std::vector<QLabel*> leds_;
    std::vector<QCheckBox*> boxes_;
    uint8_t lit_ = 0, outputs_ = 0, inputs_ = 0;
    bool first_ = true;
};
