// JPEG files (.JPG) read into 24-bit pictures and written from them, on libjpeg-turbo.
//
// Reading gives a 24-bit picture (grey files as grey colours, CMYK and YCCK files converted
// to colour) with the JFIF density as pixels per metre. A damaged file (cut short, corrupt
// entropy data, an unknown colour space) is a failure with the library's reason, never a
// partly grey or black picture. Writing uses 2 x 2 chroma subsampling and records the
// picture's resolution in dots per inch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

constexpr int JPEG_DEFAULT_QUALITY = 80;

// The integer nearest to a * b / c (computed as b * a / c); a fractional part of exactly 0.5
// rounds up.
int32_t scale_round(int32_t a, double b, double c);

// Pixels per metre from a JFIF density and unit: unit 1 dots per inch, unit 2 dots per
// centimetre (x 100), any other unit 2835 (72 dots per inch). A density of 0 counts as 72.
int32_t jpeg_density_to_ppm(int unit, int density);

// How a JPEG file is read.
struct JpegReadOptions {
    ImgLimits limits;  // the largest picture taken (TOO_LARGE beyond it)
};

// Decodes a JPEG file held in memory into a 24-bit picture (dib replaced only on success).
// Fails, with the library's words as the detail, for a file that is not a JPEG (NOT_FORMAT),
// is cut short (TRUNCATED) or damaged (CORRUPT), has an unsupported colour space
// (UNSUPPORTED), is larger than the limits (TOO_LARGE), or when memory runs out.
ImgStatus jpeg_decode(std::span<const uint8_t> file, DibImage& dib,
                      const JpegReadOptions& options = {});

// Reads the JPEG file at path into a new 24-bit picture; none on failure (status, when given,
// says why: READ when the file cannot be read, else as jpeg_decode).
std::optional<DibImage> jpeg_read(const std::string& path, const JpegReadOptions& options = {},
                                  ImgStatus* status = nullptr);

// Empties dib and reads the JPEG file at path into it; dib holds a 24-bit picture on success.
ImgStatus jpeg_load(DibImage& dib, const std::string& path, const JpegReadOptions& options = {});

// The whole JPEG file of a 24-bit picture. quality 0..100 (anything else: 80).
ImgStatus jpeg_encode(const DibImage& dib, int quality, std::vector<uint8_t>& out);

// Writes a 24-bit picture as a JPEG file; the old file is replaced only once the new one is
// complete. Fails for another depth, an encoding failure or a failed write.
ImgStatus jpeg_write(const DibImage& dib, const std::string& path, int quality);

// jpeg_write for a picture of any depth (converted to 24 bits on a copy when needed).
ImgStatus jpeg_save(const DibImage& dib, const std::string& path, int quality);
