#include "keyboard_panel.h"

#include <QGridLayout>
#include <QPushButton>

#include "simengine/sim_device.h"
#include "simengine/sim_module.h"

KeyboardPanel::KeyboardPanel(SimModule& module, const char* caption, QWidget* parent)
    : SimPanel(parent), module_(module)
{
    setWindowTitle(QString::fromLatin1(caption));
    int cols = 0, rows = 0;
    if (module_.device.keyboard_size)
        module_.device.keyboard_size(module_, cols, rows);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int key = r * cols + c + 1;
            auto* b = new QPushButton;
            b->setFixedSize(34, 24);
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QPushButton::pressed, this, [this, key] {
                if (module_.device.keyboard_press)
                    module_.device.keyboard_press(module_, key);
            });
            connect(b, &QPushButton::released, this, [this] {
                if (module_.device.keyboard_press)
                    module_.device.keyboard_press(module_, 0);
            });
            grid->addWidget(b, r, c);
            buttons_.push_back(b);
        }
}

void KeyboardPanel::refresh()
{
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int label =
            module_.device.keyboard_label ? module_.device.keyboard_label(module_, int(i) + 1) : -1;
        buttons_[i]->setVisible(label >= 0);
        const QString text = QString::number(label);
        if (buttons_[i]->text() != text)
            buttons_[i]->setText(text);
    }
}
