// Screenshots of a simulator's widgets: the widget as drawn goes through the screenshot kit
// (screen_golden.h) with the simulators' tolerance, kept as an artefact and, under a real X
// server, compared with its golden.
#pragma once

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "screen_golden.h"

inline void shell_keep_and_compare(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(screen_keep_and_compare(
        widget.grab().toImage().convertToFormat(QImage::Format_RGB32), name, 0.01));
}
