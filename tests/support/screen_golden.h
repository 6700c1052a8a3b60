// Screenshots of the windowed programs and their golden pictures. Every shot is kept as an
// artefact for a person to look at (<name>.png under a real X server, <name>-offscreen.png on
// Qt's offscreen platform, whose pictures differ from a real server's). Under a real X server
// (the xvfb tests) the shot is also compared with its golden <name>.png: the share of pixels
// that differ (screen_compare.h) must stay below a tolerance, as window managers and font
// hinting move a few. With the update switch (golden_files.h) the shot is written as the
// golden instead.
//
// Free of QGuiApplication's header, which declares X11's Display, a name the simulators'
// engine uses for its own record: the tests that see both include this one too.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include "golden_files.h"
#include "screen_compare.h"

// Whether the program runs on a real X server (Qt's xcb platform).
inline bool screen_under_x()
{
    // QGuiApplication's platformName, read through its property.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->property("platformName").toString() == "xcb";
}

// Where a check keeps and finds its pictures, and what it does with them.
struct ScreenGolden {
    QString artefacts_dir;
    QString golden_dir;
    bool compare = false;  // compare with (or write) the golden: under a real X server only
    bool update = false;   // write the golden instead of comparing
    double tolerance = 0.02;
};

// Keeps the shot in artefacts_dir and, when comparing, checks it against golden_dir/name.png
// (or writes that file).
inline ::testing::AssertionResult screen_golden_check(const QImage& shot, const QString& name,
                                                      const ScreenGolden& g)
{
    QDir().mkpath(g.artefacts_dir);
    const QString artefact =
        g.artefacts_dir + "/" + name + (g.compare ? "" : "-offscreen") + ".png";
    if (!shot.save(artefact))
        return ::testing::AssertionFailure() << "cannot keep " << artefact.toStdString();
    if (!g.compare)
        return ::testing::AssertionSuccess();
    const QString golden = g.golden_dir + "/" + name + ".png";
    if (g.update) {
        QDir().mkpath(g.golden_dir);
        QSaveFile file(golden);
        if (!file.open(QIODevice::WriteOnly) || !shot.save(&file, "PNG") || !file.commit())
            return ::testing::AssertionFailure() << "cannot write " << golden.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage want(golden);
    if (want.isNull())
        return ::testing::AssertionFailure() << "no golden " << golden.toStdString()
                                             << " (the shot is " << artefact.toStdString() << ")";
    const double d = screen_difference(shot, want);
    if (d >= g.tolerance)
        return ::testing::AssertionFailure()
               << name.toStdString() << ": " << d * 100 << " % of the pixels differ from "
               << golden.toStdString() << " (the shot is " << artefact.toStdString() << ")";
    return ::testing::AssertionSuccess();
}

#if defined(DMS_BIN_DIR) && defined(DMS_TEST_DATA_DIR)
// The golden <name>.png of the test's folder.
inline QString screen_golden_path(const QString& name)
{
    return QString::fromStdString(golden_own_dir()) + "/" + name + ".png";
}

// Keeps the shot in the build's artefacts and, under a real X server, compares it with the
// golden of the test's folder (or writes it, with the update switch set).
inline ::testing::AssertionResult screen_keep_and_compare(const QImage& shot, const QString& name,
                                                          double tolerance = 0.02)
{
    ScreenGolden g;
    g.artefacts_dir = QString::fromStdString(golden_artefact_dir());
    g.golden_dir = QString::fromStdString(golden_own_dir());
    g.compare = screen_under_x();
    g.update = golden_update_wanted();
    g.tolerance = tolerance;
    return screen_golden_check(shot, name, g);
}
#endif
