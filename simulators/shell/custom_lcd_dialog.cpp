/*
 * Lets the user compose an LCD type and a backlight value, handing both to apply on each change.
 * The constructor creates either the track bar or the state buttons, so exactly one of light_ and
 * states_ is non-null, and backlight() picks its source by that. Signals from the controls lead to
 * changed(), which reads the current values back from the widgets, as no separate copy is kept.
 */
#include "custom_lcd_dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Each button's id is its index in texts, so checkedId() later yields the LcdType or backlight
// value directly, and checked must use the same numbering. The group belongs to owner; the box
// gets its parent through the layout.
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

CustomLcdDialog::CustomLcdDialog(const LcdType& t, int backlight, ShellBacklightControl control,
                                 QWidget* parent)
    : QDialog(parent), control_(control)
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
    if (control == ShellBacklightControl::Slider) {
        auto* light = new QHBoxLayout;
        light_ = new QSlider(Qt::Horizontal);
        light_->setRange(0, 100);
        light_->setPageStep(25);
        // A mix value of 1 means full and is shown as 100; others go in as they are, so 40 shows
        // as 40.
        light_->setValue(backlight == 1 ? 100 : backlight);
        // The label's mnemonic (Alt+K) moves to the track bar.
        auto* name = new QLabel("Bac&klight");
        name->setBuddy(light_);
        light->addWidget(name);
        light->addWidget(new QLabel("0%"));
        light->addWidget(light_);
        light->addWidget(new QLabel("100%"));
        top->addLayout(light);
    } else {
        QStringList texts = {"O&FF", "O&N"};
        if (control == ShellBacklightControl::OnOffHalf)
            texts << "&Half";
        else if (control == ShellBacklightControl::OnOffOut8)
            texts << "Out &8";
        auto* states = new QHBoxLayout;
        states_ = radio_group(this, states, "Backlight On/Off", texts, backlight);
        top->addLayout(states);
        connect(states_, &QButtonGroup::idClicked, this, [this] { changed(); });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QButtonGroup* g : {type_, polariser_, colour_})
        connect(g, &QButtonGroup::idClicked, this, [this] { changed(); });
    // Connected after setValue, so placing the starting value does not report a change.
    if (light_)
        connect(light_, &QSlider::valueChanged, this, [this] { changed(); });
}

LcdType CustomLcdDialog::type() const
{
    return {.type = type_->checkedId(),
            .polariser = polariser_->checkedId(),
            .backlight = colour_->checkedId()};
}

int CustomLcdDialog::backlight() const
{
    // checkedId() is -1 while no button is checked; that counts as off.
    if (states_)
        return std::max(states_->checkedId(), 0);
    const int v = light_->value();
    // Positions 0 to 2 all give 0, because 1 is the code for full and must not come from the dark
    // end; 100 gives 1, and 3 to 99 pass unchanged.
    return v < 3 ? 0 : v == 100 ? 1 : v;
}

void CustomLcdDialog::changed()
{
    if (apply)
        apply(type(), backlight());
}

void CustomLcdDialog::closeEvent(QCloseEvent* e)
{
    // QDialog's own handler would reject the dialog, which the caller could not tell from Cancel;
    // done(Closed) ends it with a distinct result.
    e->accept();
    done(Closed);
}
