// Screenshots of a simulator's widgets for tests that also see the engine's records (whose
// Display clashes with the X11 name that QGuiApplication's platform header brings, so they
// cannot use screen_keep.h): the widget as drawn is kept as an artefact and, under a real X
// server, compared with its golden, as screen_keep does.
#pragma once

#include "screen_compare.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include "shell_fixture.h"

inline void shell_keep_and_compare(QWidget& widget, const QString& name)
{
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QString(DMS_BIN_DIR) + "/../artefacts/screenshots";
    QDir().mkpath(dir);
    const bool x = shell_under_x();
    ASSERT_TRUE(shot.save(dir + "/" + name + (x ? "" : "-offscreen") + ".png"));
    if (!x)
        return;
    const QString golden = QString(DMS_TEST_DATA_DIR) + "/tests/golden/" + name + ".png";
    const QImage want(golden);
    ASSERT_FALSE(want.isNull()) << "no golden " << golden.toStdString() << " (the artefact is in "
                                << dir.toStdString() << ")";
    EXPECT_LT(screen_difference(shot, want), 0.01) << name.toStdString();
}
