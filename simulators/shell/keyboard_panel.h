// The keyboard panel: one button per key of the module's keyboard (the key grid of the LOM436
// family), labelled as the module says. Holding a button down presses its key; letting go
// (or leaving the button) releases it.
#pragma once

#include <vector>

#include "sim_panel.h"

struct SimModule;
class QPushButton;

class KeyboardPanel : public SimPanel {
public:
    KeyboardPanel(SimModule& module, const char* caption, QWidget* parent);
    void refresh() override;
    // The button of key k (from 1), for tests.
    QPushButton* key_button(int key) const { return buttons_[size_t(key - 1)]; }

private:
    SimModule& module_;
    std::vector<QPushButton*> buttons_;
};
