// Screenshot comparison for the windowed programs' tests: the share of pixels that differ
// by more than a little in any channel (window managers and font hinting move a few).
#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

inline double screen_difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differ = 0;
    for (int r = 0; r < x.height(); ++r) {
        auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            if (std::abs(qRed(p[c]) - qRed(q[c])) > 24 ||
                std::abs(qGreen(p[c]) - qGreen(q[c])) > 24 ||
                std::abs(qBlue(p[c]) - qBlue(q[c])) > 24)
                ++differ;
    }
    return double(differ) / double(x.width() * x.height());
}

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
