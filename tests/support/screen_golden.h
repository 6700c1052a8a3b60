// Keeping a screenshot as an artefact and comparing it with its golden picture under X. Apart
// from screen_compare.h because QGuiApplication's platform header declares X11's Display, a
// name the simulator's code uses for its own record.
#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "screen_compare.h"

// Keeps a screenshot as an artefact in artefacts_dir (name.png under a real X server,
// name-offscreen.png on the offscreen platform) and, under X, compares it with
// golden_dir/name.png: the share of differing pixels must stay below tolerance.
inline ::testing::AssertionResult screen_keep_and_compare(const QImage& shot, const QString& name,
                                                          const QString& artefacts_dir,
                                                          const QString& golden_dir,
                                                          double tolerance = 0.02)
{
    const bool under_x = QGuiApplication::platformName() == "xcb";
    QDir().mkpath(artefacts_dir);
    if (!shot.save(artefacts_dir + "/" + name + (under_x ? "" : "-offscreen") + ".png"))
        return ::testing::AssertionFailure() << "cannot keep " << name.toStdString();
    if (!under_x)
        return ::testing::AssertionSuccess();
    const QString golden = golden_dir + "/" + name + ".png";
    const QImage want(golden);
    if (want.isNull())
        return ::testing::AssertionFailure()
               << "no golden " << golden.toStdString() << " (the artefact is in "
               << artefacts_dir.toStdString() << ")";
    const double d = screen_difference(shot, want);
    if (d >= tolerance)
        return ::testing::AssertionFailure()
               << name.toStdString() << ": " << d * 100 << " % of the pixels differ from "
               << golden.toStdString();
    return ::testing::AssertionSuccess();
}
