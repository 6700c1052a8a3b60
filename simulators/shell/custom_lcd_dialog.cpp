#include "custom_lcd_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QButtonGroup* radio_group(QWidget* owner, QLayout* into, const QString& title,
                          const QStringList& texts, int checked)
{
    auto* box = new QGroupBox(title);
    auto* col = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i]);
        b->setChecked(i == checked);
        group->addButton(b, i);
        col->addWidget(b);
    }
    into->addWidget(box);
    return group;
}

}  // namespace

CustomLcdDialog::CustomLcdDialog(const LcdType& t, int mix, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("LCD Custom Type - no standard");
    setObjectName("customLcd");
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    type_ = radio_group(this, row, "LCD Type", {"FSTN", "STN blue", "STN yellow/green"}, t.type);
    polariser_ = radio_group(this, row, "Polarizer", {"positive", "negative"}, t.polariser);
    colour_ = radio_group(
        this, row, "Backlight color",
        {"CFL white", "LED white", "LED yellow/green", "LED red", "LED blue", "LED amber"},
        t.backlight);
    top->addLayout(row);
    auto* light = new QHBoxLayout;
    light->addWidget(new QLabel("Bac&klight"));
    light->addWidget(new QLabel("0%"));
    light_ = new QSlider(Qt::Horizontal);
    light_->setRange(0, 100);
    light_->setPageStep(25);
    light_->setValue(mix == 1 ? 100 : mix);
    light->addWidget(light_);
    light->addWidget(new QLabel("100%"));
    top->addLayout(light);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QButtonGroup* g : {type_, polariser_, colour_})
        connect(g, &QButtonGroup::idClicked, this, [this] { changed(); });
    connect(light_, &QSlider::valueChanged, this, [this] { changed(); });
}

LcdType CustomLcdDialog::type() const
{
    return {.type = type_->checkedId(),
            .polariser = polariser_->checkedId(),
            .backlight = colour_->checkedId()};
}

int CustomLcdDialog::mix() const
{
    const int v = light_->value();
    return v < 3 ? 0 : v == 100 ? 1 : v;
}

void CustomLcdDialog::changed()
{
    if (apply)
        apply(type(), mix());
}
