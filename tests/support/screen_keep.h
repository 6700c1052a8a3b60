// Keeping a windowed program's screenshot and comparing it with its golden under a real X
// server (the xvfb-run tests), for screenshot tests.
#pragma once

#include "screen_compare.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

// Saves the shot as an artefact (build/artefacts/screenshots/<name>.png, "-offscreen" added on
// Qt's offscreen platform) and, under a real X server, compares it with the golden
// tests/golden/<name>.png of the test's folder (DMS_TEST_DATA_DIR).
inline void screen_keep(const QImage& shot, const QString& name)
{
    const bool under_x = QGuiApplication::platformName() == "xcb";
    const QString dir = QString(DMS_BIN_DIR) + "/../artefacts/screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + "/" + name + (under_x ? "" : "-offscreen") + ".png"));
    if (!under_x)
        return;
    const QString golden = QString(DMS_TEST_DATA_DIR) + "/tests/golden/" + name + ".png";
    const QImage want(golden);
    ASSERT_FALSE(want.isNull()) << "no golden " << golden.toStdString() << " (the artefact is in "
                                << dir.toStdString() << ")";
    EXPECT_LT(screen_difference(shot, want), 0.02) << name.toStdString();
}
