#include "sim_panel.h"

#include <QMoveEvent>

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
    if (on_moved && isVisible())
        on_moved(frameGeometry().topLeft());
}
