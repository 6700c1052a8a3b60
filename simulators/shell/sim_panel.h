// A panel beside the main window (ports, keyboard): a modeless dialog that tells the window
// when it is shown or hidden and where it was moved (kept in the settings), and that the
// window refreshes while it is visible, after the firmware's work and the ticks. A panel does
// not keep the focus: once no mouse button is held after it was activated, the main window
// gets the keyboard again (typed keys go to the module's terminal).
#pragma once

#include <QDialog>

#include <functional>

class QTimer;

class SimPanel : public QDialog {
public:
    explicit SimPanel(QWidget* parent);
    // Reads the module and redraws what changed.
    virtual void refresh() = 0;

    std::function<void(bool)> on_visibility;
    std::function<void(QPoint)> on_moved;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    QTimer* give_back_ = nullptr;
};
