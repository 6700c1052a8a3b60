// Pictures between the imaging library and Qt: the clipboard carries QImages.
#pragma once

#include "pixelforge/core/raster.h"
#include "imaging/picture/dib.h"

#include <QImage>

// The picture's colours as an RGB32 image (null for an empty picture).
QImage pf_dib_to_qimage(const DibImage& dib);
// A 24-bit picture of the image (empty for a null image).
DibImage pf_qimage_to_dib(const QImage& image);
// A raster as an RGB32 image.
QImage pf_raster_to_qimage(const Raster& r);
