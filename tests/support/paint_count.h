// Counts the paint events a widget gets: what a window draws while it is left alone.
#pragma once

#include <QEvent>
#include <QWidget>

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
