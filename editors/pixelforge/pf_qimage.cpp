// DibImage, Raster and QImage.
#include "pf_qimage.h"

namespace {

// ColorRef keeps red in its lowest byte, then green, then blue: 0xFF8040 gives red 0x40, green
// 0x80 and blue 0xFF. A plain cast to QRgb would swap red and blue.
QRgb rgb_of(ColorRef c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

QImage pf_dib_to_qimage(const DibImage& dib)
{
    if (dib.empty())
        return {};
    // RGB32 has four bytes per pixel, which is what lets each scan line be written as QRgb.
    QImage img(dib.width(), dib.height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < dib.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int32_t x = 0; x < dib.width(); ++x)
            line[x] = rgb_of(dib_pixel(dib, x, y));
    }
    return img;
}

DibImage pf_qimage_to_dib(const QImage& image)
{
    DibImage dib;
    if (image.isNull())
        return dib;
    // Whatever the source format, the loop below needs 32-bit pixels to read.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    // A failed creation returns the same empty picture as a null image does.
    if (!dib_create(dib, img.width(), img.height(), 24, nullptr))
        return {};
    for (int32_t y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t* row = dib.row(y);
        for (int32_t x = 0; x < img.width(); ++x) {
            // Each pixel takes three bytes, blue first: x = 2 fills bytes 6, 7 and 8.
            row[3 * x] = uint8_t(qBlue(line[x]));
            row[3 * x + 1] = uint8_t(qGreen(line[x]));
            row[3 * x + 2] = uint8_t(qRed(line[x]));
        }
    }
    return dib;
}

QImage pf_raster_to_qimage(const Raster& r)
{
    if (r.empty())
        return {};
    QImage img(r.width, r.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < r.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int32_t x = 0; x < r.width; ++x)
            line[x] = rgb_of(r.at(x, y));
    }
    return img;
}
