// The character-display panel: the HD44780 display as four lines of twenty characters in a
// fixed-pitch font. While it is shown, each refresh that finds the display changed reads its
// lines from the module.
#pragma once

#include <array>
#include <cstdint>

#include "sim_panel.h"
#include "engine/display/hd44780.h"

struct SimModule;
class QLabel;

class DotmatrixPanel : public SimPanel {
public:
    DotmatrixPanel(SimModule& module, const char* caption, QWidget* parent);
    void refresh() override;
    // The text of line i (0..3), for tests.
    QString line(int i) const;

private:
    SimModule& module_;
    std::array<QLabel*, HD44780_LINES> lines_{};
    uint32_t seen_ = 0;  // the display's change count shown
};
