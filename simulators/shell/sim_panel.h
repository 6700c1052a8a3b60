// A panel beside the main window (ports, keyboard): a modeless dialog that tells the window
// when it is shown or hidden and where it was moved (kept in the settings), and that the
// window refreshes while it is visible, after the firmware's work and the ticks.
#pragma once

#include <QDialog>

#include <functional>

class SimPanel : public QDialog {
public:
    using QDialog::QDialog;
    // Reads the module and redraws what changed.
    virtual void refresh() = 0;

    std::function<void(bool)> on_visibility;
    std::function<void(QPoint)> on_moved;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
};
