/*
 * Builds two vertical sliders side by side, seeds each one from the module's current analog value
 * and afterwards passes its moves to sim_analog_set. Values run one way once the panel is built:
 * refresh() does nothing, so nothing here moves a slider when the module's value changes
 * elsewhere.
 */
#include "analog_panel.h"

#include <QGridLayout>

#include <algorithm>
#include <QLabel>
#include <QSlider>

#include "engine/sim_module.h"
#include "engine/sim_ports.h"

namespace {

constexpr int FULL = 1023;

}  // namespace

AnalogPanel::AnalogPanel(SimModule& module, const char* caption, QWidget* parent)
    : SimPanel(parent), module_(module)
{
    setWindowTitle(QString::fromLatin1(caption));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("mV"), 0, 0);
    grid->addWidget(new QLabel("255"), 1, 0, Qt::AlignTop);
    grid->addWidget(new QLabel("0"), 1, 0, Qt::AlignBottom);
    for (int ch = 0; ch < 2; ++ch) {
        auto* s = new QSlider(Qt::Vertical);
        s->setObjectName(QString("ain%1").arg(ch + 1));
        s->setRange(0, FULL);
        s->setPageStep(102);
        s->setTickInterval(64);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setMinimumHeight(160);
        s->setValue(std::clamp(int(module_.ports.analog[size_t(ch)]), 0, FULL));
        // Connected after setValue, so that seeding the slider does not reach sim_analog_set and
        // mark a change.
        connect(s, &QSlider::valueChanged, this,
                [this, ch](int value) { sim_analog_set(module_, ch, value); });
        grid->addWidget(new QLabel(QString("Ain %1").arg(ch + 1)), 0, ch + 1, Qt::AlignHCenter);
        grid->addWidget(s, 1, ch + 1, Qt::AlignHCenter);
        sliders_[size_t(ch)] = s;
    }
}
