// Screenshot comparison for the windowed programs' tests: the share of pixels that differ
// by more than a little in any channel (window managers and font hinting move a few).
#pragma once

#include <QImage>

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
