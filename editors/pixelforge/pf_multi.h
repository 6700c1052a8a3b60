// The modeless Multi Bitmap dialog (3000): previous and next picture, the slot number,
// Play / Stop and the current picture's delay.
#pragma once

#include <QDialog>

class PfFocusReturn;
class PfMainWindow;
class QLabel;
class QLineEdit;
class QPushButton;

class PfMultiDialog : public QDialog {
public:
    explicit PfMultiDialog(PfMainWindow* main);
    // Slot number and delay fields.
    void set_fields(int slot, int delay);
    // The Play / Stop button's text follows the shell's state.
    void sync_play();
    QLabel* slot_label() const { return slot_; }
    QLineEdit* delay_edit() const { return delay_; }
    QPushButton* play_button() const { return play_; }
    PfFocusReturn& focus() { return *focus_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PfMainWindow* main_;
    QLabel* slot_;
    QLineEdit* delay_;
    QPushButton* play_;
    PfFocusReturn* focus_;
};
