// A stored window place (platform/window_place.h) brought onto the screen a widget is on.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>

#include "platform/window_place.h"

class QWidget;

// The free area of the screen the widget is on (the primary screen's when it is on none);
// empty without a screen.
QRect screen_place_area(const QWidget* widget);

// r (already within window coordinates) no larger than that area, at least min, wholly on it.
QRect screen_place_rect(const QWidget* widget, const WindowRect& r, int min_width = 1,
                        int min_height = 1);

// Where a window of the widget's size goes whose stored corner is (x, y): wholly on the area.
QPoint screen_place_corner(const QWidget* widget, int64_t x, int64_t y);
