// The Multi Bitmap dialog.
#include "pf_multi.h"
#include "platform/qt/screen_place.h"

#include "pixelforge/core/bme_multi.h"
#include "pf_focus.h"
#include "pf_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

// Fills the dialog once from the picture list as it stands now; later changes reach it through
// set_fields and sync_play. The buttons do no work of their own but call the main window's key
// methods, so a click and the matching key behave alike.
PfMultiDialog::PfMultiDialog(PfMainWindow* main) : QDialog(main), main_(main)
{
    setObjectName("dialog3000");
    setModal(false);
    const ImageList& l = main->state().pictures;
    // The last slot is inclusive: first 32 with 96 pictures gives [32..127].
    setWindowTitle(QString("Multi Bitmap [%1..%2]").arg(l.first).arg(l.first + l.count - 1));
    auto* grid = new QGridLayout(this);
    auto* prev = new QPushButton("<-", this);
    auto* next = new QPushButton("->", this);
    prev->setObjectName("3010");
    next->setObjectName("3011");
    slot_ = new QLabel("255", this);
    slot_->setObjectName("3020");
    slot_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    play_ = new QPushButton("Stop", this);
    play_->setObjectName("3012");
    auto* time = new QLabel("Time [100ms]", this);
    delay_ = new QLineEdit(this);
    delay_->setObjectName("3031");
    // The pattern also accepts an empty field, so bme_multi_set_delay can be handed an empty
    // string.
    delay_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), delay_));
    delay_->installEventFilter(this);
    grid->addWidget(prev, 0, 0);
    grid->addWidget(slot_, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(play_, 0, 3);
    grid->addWidget(time, 1, 0, 1, 2);
    grid->addWidget(delay_, 1, 2, 1, 2);
    set_fields(l.first + l.current, bme_current_delay(main->state()));
    main->shell().multi.play_text = "Stop";
    const auto& pos = main->shell().settings.multidibbox_pos;
    screen_place_corner(this, pos[0], pos[1]);
    connect(prev, &QPushButton::clicked, this, [this] { main_->key_step(false); });
    connect(next, &QPushButton::clicked, this, [this] { main_->key_step(true); });
    connect(play_, &QPushButton::clicked, this, [this] { main_->key_play(); });
    // textEdited fires for the user's typing but not for setText, so set_fields can show a delay
    // without writing it back into the state.
    connect(delay_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bme_multi_set_delay(main_->state(), text.toStdString());
    });
    focus_ = new PfFocusReturn(this, main);
    focus_->keep_for(delay_);
    // The delay field must not get the focus at the start, because its FocusIn stops the play in
    // eventFilter.
    play_->setFocus();
}

void PfMultiDialog::set_fields(int slot, int delay)
{
    slot_->setText(QString::number(slot));
    delay_->setText(QString::number(delay));
}

void PfMultiDialog::sync_play()
{
    play_->setText(QString::fromStdString(main_->shell().multi.play_text));
}

void PfMultiDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The frame's corner is kept in memory with each move; the main window writes it to disk with
    // the other settings.
    main_->shell().settings.multidibbox_pos = {frameGeometry().x(), frameGeometry().y()};
}

void PfMultiDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    // multi_close only schedules the deletion, so this object stays valid until the handler has
    // returned.
    main_->multi_close();
}

bool PfMultiDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == delay_ && event->type() == QEvent::FocusIn) {
        // Typing a delay stops the play (the focus return leaves the field the keyboard).
        main_->state().pictures.current_delay = 0;
        // The shell's text must change first, since sync_play copies it to the button.
        main_->shell().multi.play_text = "Play";
        sync_play();
    }
    // The event is passed on so that the field still receives its focus.
    return QDialog::eventFilter(watched, event);
}
