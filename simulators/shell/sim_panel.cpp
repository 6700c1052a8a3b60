/*
 * Turns Qt's window events into the panel's callbacks, and after an activation polls the mouse
 * buttons every 100 ms until the main window can be activated.
 */
#include "sim_panel.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QTimer>

SimPanel::SimPanel(QWidget* parent) : QDialog(parent)
{
    give_back_ = new QTimer(this);
    give_back_->setInterval(100);
    connect(give_back_, &QTimer::timeout, this, [this] {
        // A held button leaves the timer running, so a drag on the panel is not cut short.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        give_back_->stop();
        // The panels are the main window's own, so they stay in front of it.
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            main->activateWindow();
    });
}

bool SimPanel::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        give_back_->start();
    return QDialog::event(e);
}

void SimPanel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refresh();
    if (on_visibility)
        on_visibility(true);
}

void SimPanel::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (on_visibility)
        on_visibility(false);
}

void SimPanel::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // Moves while hidden, such as placing the panel before show(), are not reported.
    if (on_moved && isVisible())
        on_moved(frameGeometry().topLeft());
}
