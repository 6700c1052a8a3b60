// The output-port panel: one LED per output line of the module's output port (bit 0 on the
// right), under its caption. An LED shows a set bit lit, or on the models whose LEDs show the
// port's complement a clear bit lit. The window keeps the panel's position in the settings.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "simshellcore/sim_description.h"

struct SimModule;
class QLabel;

class OutPortPanel : public QDialog {
public:
    OutPortPanel(SimModule& module, const ShellPanel& panel, QWidget* parent);
    // Reads the port and redraws the LEDs that changed.
    void refresh();
    // The LEDs lit, bit i for the LED of output i.
    uint8_t shown() const { return shown_; }

    // Called when the panel is shown or hidden, and when it was moved (its frame's position).
    std::function<void(bool)> on_visibility;
    std::function<void(QPoint)> on_moved;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    SimModule& module_;
    ShellPanel panel_;
    std::vector<QLabel*> leds_;
    uint8_t shown_ = 0;
    bool first_ = true;
};
