/*
 * Draws the LED pictures and shows an output port as a row of them. refresh reads the port,
 * inverts it where the panel asks for that, and compares it with shown_, so that only LEDs whose
 * bit changed get a new picture.
 */
#include "out_port_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "engine/sim_module.h"
#include "engine/sim_ports.h"

QPixmap shell_led_picture(bool lit, bool used)
{
    QPixmap pm(15, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(!used ? QColor(70, 70, 70) : lit ? QColor(255, 40, 30) : QColor(90, 20, 20));
    // An unused line stays grey even if lit is passed, so the highlight is dropped too.
    lit = lit && used;
    p.drawEllipse(1, 1, 12, 12);
    if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 190));
        p.drawEllipse(4, 3, 4, 3);
    }
    return pm;
}

OutPortPanel::OutPortPanel(SimModule& module, const ShellPanel& panel, QWidget* parent)
    : SimPanel(parent), module_(module), panel_(panel)
{
    setWindowTitle(QString::fromLatin1(panel.caption));
    const int count = std::clamp(panel.leds, 1, 8);
    leds_.assign(size_t(count), nullptr);
    auto* row = new QHBoxLayout;
    // Running from the highest bit down puts bit 0, labelled 1, on the right, while leds_ stays
    // indexed by bit.
    for (int i = count - 1; i >= 0; --i) {
        auto* col = new QVBoxLayout;
        leds_[size_t(i)] = new QLabel;
        leds_[size_t(i)]->setPixmap(shell_led_picture(false));
        col->addWidget(leds_[size_t(i)], 0, Qt::AlignHCenter);
        col->addWidget(new QLabel(QString::number(i + 1)), 0, Qt::AlignHCenter);
        row->addLayout(col);
    }
    setLayout(row);
}

void OutPortPanel::refresh()
{
    const uint8_t out = sim_port_output(module_);
    // With the complement, port value 0x05 lights 0xFA.
    const uint8_t lit = panel_.leds_complement ? uint8_t(~out) : out;
    for (size_t i = 0; i < leds_.size(); ++i) {
        const bool on = (lit >> i) & 1, was = (shown_ >> i) & 1;
        if (first_ || on != was)
            leds_[i]->setPixmap(shell_led_picture(on));
    }
    // Bits without an LED are masked off: with 4 LEDs, 0xFA is kept as 0x0A.
    shown_ = uint8_t(lit & ((1u << leds_.size()) - 1));
    first_ = false;
}
