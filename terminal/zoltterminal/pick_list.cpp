/*
 * Paints the closed box from a separate string, which a change of the current index resets to that
 * item's full text.
 */
#include "pick_list.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

PickList::PickList(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setShownText(currentText()); });
}

void PickList::setShownText(const QString& text)
{
    shown_ = text;
    update();
}

void PickList::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Only this style option changes; currentText() and the list keep the whole item.
    opt.currentText = shown_;
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
