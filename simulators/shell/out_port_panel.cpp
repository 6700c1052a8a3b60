#include "out_port_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "simengine/sim_module.h"
#include "simengine/sim_ports.h"

namespace {

QPixmap led_picture(bool lit)
{
    QPixmap pm(15, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(lit ? QColor(255, 40, 30) : QColor(90, 20, 20));
    p.drawEllipse(1, 1, 12, 12);
    if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 190));
        p.drawEllipse(4, 3, 4, 3);
    }
    return pm;
}

}  // namespace

OutPortPanel::OutPortPanel(SimModule& module, const ShellPanel& panel, QWidget* parent)
    : QDialog(parent), module_(module), panel_(panel)
{
    setWindowTitle(QString::fromLatin1(panel.caption));
    const int count = std::clamp(panel.leds, 1, 8);
    leds_.assign(size_t(count), nullptr);
    auto* row = new QHBoxLayout;
    for (int i = count - 1; i >= 0; --i) {
        auto* col = new QVBoxLayout;
        leds_[size_t(i)] = new QLabel;
        leds_[size_t(i)]->setPixmap(led_picture(false));
        col->addWidget(leds_[size_t(i)], 0, Qt::AlignHCenter);
        col->addWidget(new QLabel(QString::number(i + 1)), 0, Qt::AlignHCenter);
        row->addLayout(col);
    }
    setLayout(row);
}

void OutPortPanel::refresh()
{
    const uint8_t out = sim_port_output(module_);
    const uint8_t lit = panel_.leds_complement ? uint8_t(~out) : out;
    for (size_t i = 0; i < leds_.size(); ++i) {
        const bool on = (lit >> i) & 1, was = (shown_ >> i) & 1;
        if (first_ || on != was)
            leds_[i]->setPixmap(led_picture(on));
    }
    shown_ = uint8_t(lit & ((1u << leds_.size()) - 1));
    first_ = false;
}

void OutPortPanel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refresh();
    if (on_visibility)
        on_visibility(true);
}

void OutPortPanel::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (on_visibility)
        on_visibility(false);
}

void OutPortPanel::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    if (on_moved && isVisible())
        on_moved(frameGeometry().topLeft());
}
