// The output-port panel: eight LEDs showing the module's output port, bit 0 on the right.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

struct Display;
class QLabel;

class OutPortPanel : public QDialog {
public:
    OutPortPanel(Display& display, QWidget* parent);
    // Reads the port and redraws the LEDs that changed.
    void refresh();
    // The LED states shown (bit i lit when output bit i is set).
    uint8_t shown() const { return shown_; }

    // Called when the panel is shown or hidden.
    std::function<void(bool)> on_visibility;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    Display& display_;
    std::array<QLabel*, 8> leds_{};
    uint8_t shown_ = 0;
    bool first_ = true;
};
