/*
 * Shows a module's output lines as LEDs and its input lines as check boxes, with index i standing
 * for bit i in both. Ticking a box sends the whole input byte to the module at once, while
 * refresh() brings the outputs and the lines in use back to the widgets.
 */
#include "io_port_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "out_port_panel.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"

IoPortPanel::IoPortPanel(SimModule& module, const ShellPanel& panel, QWidget* parent)
    : SimPanel(parent), module_(module)
{
    setWindowTitle(QString::fromLatin1(panel.caption));
    // The port values are single bytes, so eight lines are the most that have a bit.
    const int count = std::clamp(panel.leds, 1, 8);
    auto* group = new QGroupBox("I/O ports");
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < count; ++i) {
        auto* led = new QLabel;
        led->setPixmap(shell_led_picture(false));
        auto* box = new QCheckBox(QString::number(i + 1));
        connect(box, &QCheckBox::toggled, this, [this] { inputs_changed(); });
        grid->addWidget(led, 0, i, Qt::AlignHCenter);
        grid->addWidget(box, 1, i, Qt::AlignHCenter);
        leds_.push_back(led);
        boxes_.push_back(box);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
}

void IoPortPanel::inputs_changed()
{
    // Rebuilt from all boxes on each toggle: boxes 1 and 3 ticked give 0x05.
    uint8_t raw = 0;
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked())
            raw |= uint8_t(1 << i);
    sim_port_set_input(module_, raw);
}

void IoPortPanel::refresh()
{
    // A device without a port_lines function counts as using all eight lines both ways.
    uint8_t outputs = 0xFF, inputs = 0xFF;
    if (module_.device.port_lines)
        module_.device.port_lines(module_, outputs, inputs);
    const uint8_t out = sim_port_output(module_);
    for (size_t i = 0; i < leds_.size(); ++i) {
        const uint8_t bit = uint8_t(1 << i);
        const bool on = out & bit, used = outputs & bit;
        // The first pass paints every LED, since there is no earlier state to compare with.
        if (first_ || on != bool(lit_ & bit) || used != bool(outputs_ & bit))
            leds_[i]->setPixmap(shell_led_picture(on, used));
        boxes_[i]->setEnabled(inputs & bit);
    }
    lit_ = uint8_t(out & outputs);
    outputs_ = outputs;
    inputs_ = inputs;
    first_ = false;
}
