#include "out_port_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <mutex>

#include "simengine/disp_state.h"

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

OutPortPanel::OutPortPanel(Display& display, QWidget* parent) : QDialog(parent), display_(display)
{
    setWindowTitle("Out Ports");
    auto* row = new QHBoxLayout;
    for (int i = 7; i >= 0; --i) {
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
    uint8_t out;
    {
        std::lock_guard lock(display_.mem_lock);
        out = display_.port.output;
    }
    for (int i = 0; i < 8; ++i) {
        const bool lit = (out >> i) & 1, was = (shown_ >> i) & 1;
        if (first_ || lit != was)
            leds_[size_t(i)]->setPixmap(led_picture(lit));
    }
    shown_ = out;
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
