/*
 * Lays out one push button for each key the device reports and links it to the device's keyboard
 * hooks. The grid is built once from keyboard_size; pressing a button sends its key number to
 * keyboard_press, and letting go sends 0. refresh asks keyboard_label about each key again, so
 * keys can appear, vanish or change their label later without a new layout.
 */
#include "keyboard_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/sim_device.h"
#include "engine/sim_module.h"
#include "shell/core/sim_description.h"

KeyboardPanel::KeyboardPanel(SimModule& module, const ShellPanel& panel, QWidget* parent)
    : SimPanel(parent), module_(module)
{
    setWindowTitle(QString::fromLatin1(panel.caption));
    int cols = 0, rows = 0;
    // Without the hook both counts stay 0: no button is made, and refresh then shows the note.
    if (module_.device.keyboard_size)
        module_.device.keyboard_size(module_, cols, rows);
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);  // the panel fits the keys shown
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    top->addLayout(grid);
    // Captions above the columns and left of the rows; the keys from row 1, column 1.
    const int first = panel.column_lines || panel.row_lines ? 1 : 0;
    for (int c = 0; c < cols && panel.column_lines; ++c)
        grid->addWidget(new QLabel(QString("%1%2").arg(QChar(panel.column_lines)).arg(c + 1)), 0,
                        c + first, Qt::AlignCenter);
    for (int r = 0; r < rows && panel.row_lines; ++r)
        grid->addWidget(new QLabel(QString("%1%2").arg(QChar(panel.row_lines)).arg(r + 1)),
                        r + first, 0, Qt::AlignCenter);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Keys count from 1, row by row: with 4 columns, row index 1 and column index 2 give
            // key 7. The buttons are stored in the same order, so key k is buttons_[k - 1].
            const int key = r * cols + c + 1;
            auto* b = new QPushButton;
            b->setFixedSize(34, 24);
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QPushButton::pressed, this, [this, key] {
                if (module_.device.keyboard_press)
                    module_.device.keyboard_press(module_, key);
            });
            // Key 0 stands for no key down, so the release does not say which key it was.
            connect(b, &QPushButton::released, this, [this] {
                if (module_.device.keyboard_press)
                    module_.device.keyboard_press(module_, 0);
            });
            // A hidden button keeps its place, so the captions stay over their keys.
            QSizePolicy keep = b->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            b->setSizePolicy(keep);
            grid->addWidget(b, r + first, c + first);
            buttons_.push_back(b);
        }
    empty_ = new QLabel("No matrix keyboard is defined:\nthe module sets one up with 'YM'.");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->hide();
    top->addWidget(empty_);
}

void KeyboardPanel::refresh()
{
    bool any = false;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // A negative label, also used when the device has no label hook, hides the key.
        const int label =
            module_.device.keyboard_label ? module_.device.keyboard_label(module_, int(i) + 1) : -1;
        buttons_[i]->setVisible(label >= 0);
        any = any || label >= 0;
        const QString text = QString::number(label);
        if (buttons_[i]->text() != text)
            buttons_[i]->setText(text);
    }
    empty_->setVisible(!any);
}
