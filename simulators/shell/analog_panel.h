// The analog-input panel: two vertical sliders, Ain 1 and Ain 2, 0..1023 with 1023 at the
// top. Moving a slider gives the module's analog input its new value and marks the change
// for the module's analog processing.
#pragma once

#include <array>

#include "sim_panel.h"

struct SimModule;
class QSlider;

class AnalogPanel : public SimPanel {
public:
    AnalogPanel(SimModule& module, const char* caption, QWidget* parent);
    void refresh() override {}
    // The slider of channel 0 or 1 (tests).
    QSlider* slider(int channel) const { return sliders_[size_t(channel)]; }

private:
    SimModule& module_;
    std::array<QSlider*, 2> sliders_{};
};
