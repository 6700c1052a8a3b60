// The keyboard panel: one button per key of the module's keyboard (the key grid of the LOM436
// family, the matrix of the LOM450 models), labelled as the module says, its columns and rows
// captioned with the port lines they stand for. Holding a button down presses its key; letting
// go (or leaving the button) releases it. While the module shows no key (a matrix not defined
// yet) the panel says so.
#pragma once

#include <vector>

#include "sim_panel.h"

struct SimModule;
struct ShellPanel;
class QLabel;
class QPushButton;

class KeyboardPanel : public SimPanel {
public:
    KeyboardPanel(SimModule& module, const ShellPanel& panel, QWidget* parent);
    void refresh() override;
    // The button of key k (from 1), for tests.
    QPushButton* key_button(int key) const { return buttons_[size_t(key - 1)]; }
    // The note shown while no key is (for tests).
    QLabel* empty_note() const { return empty_; }

private:
    SimModule& module_;
    std::vector<QPushButton*> buttons_;
    QLabel* empty_ = nullptr;
};
