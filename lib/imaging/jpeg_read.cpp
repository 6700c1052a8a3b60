// Reading JPEG files: libjpeg-turbo decodes straight into the picture's bottom-up blue,
// green, red rows; CMYK files are converted here.
#include <cmath>
#include <cstring>

#include "imaging/jpeg.h"
#include "jpeg_error_internal.h"
#include "platform/file_io.h"

namespace {

// A JPEG is decoded from memory into a fresh picture, which jpeg_decode moves to the caller only
// on success. Library errors jump back into decode and allocation exceptions are caught in
// jpeg_decode, so both end at the same jpeg_destroy_decompress call. Gray, YCbCr and RGB data goes
// directly into the picture's rows, while CMYK and YCCK pass through a one-row buffer.
constexpr int ROWS_AT_ONCE = 16;

// Inverted CMYK (as Adobe writes it) or plain CMYK to blue, green, red.
void cmyk_to_bgr(const uint8_t* in, uint8_t* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Adding 127 rounds to the nearest value: y 100 and k 201 give 20227 / 255 = 79, where
        // plain division of 20100 would give 78.
        out[0] = uint8_t((y * k + 127) / 255);
        out[1] = uint8_t((m * k + 127) / 255);
        out[2] = uint8_t((c * k + 127) / 255);
    }
}

// The protected part of a decode: every C++ object it uses lives in the caller, so that a
// jump back from the library skips no destructor.
int decode(jpeg_decompress_struct& cinfo, JpegErrorManager& err, std::span<const uint8_t> file,
           DibImage& dib, std::vector<uint8_t>& cmyk_row, const char*& failure)
{
    // Must be set before the first library call, because on_error_exit jumps here. failure is
    // still null then, so the caller reports err.message.
    if (setjmp(err.recovery))
        return 0;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);

    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: cinfo.out_color_space = JCS_EXT_BGR; break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default: failure = "unsupported JPEG colour space"; return 0;
    }
    if (cinfo.image_width > uint32_t(DIB_MAX_DIMENSION) ||
        cinfo.image_height > uint32_t(DIB_MAX_DIMENSION) ||
        !dib_alloc(dib, int32_t(cinfo.image_width), int32_t(cinfo.image_height), 24, 0)) {
        failure = "picture too large";
        return 0;
    }
    if (cmyk)
        cmyk_row.resize(std::size_t(cinfo.image_width) * 4);

    jpeg_start_decompress(&cinfo);
    const int height = dib.height();
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        if (cmyk) {
            JSAMPROW row = cmyk_row.data();
            jpeg_read_scanlines(&cinfo, &row, 1);
            cmyk_to_bgr(cmyk_row.data(), dib.row(y), dib.width(), cinfo.saw_Adobe_marker);
            continue;
        }
        JSAMPROW rows[ROWS_AT_ONCE];
        // The last group may be shorter: a height of 20 asks for 16 rows, then 4. If the library
        // delivers fewer, the next pass resumes at output_scanline.
        const int n = std::min(ROWS_AT_ONCE, height - y);
        for (int i = 0; i < n; ++i)
            rows[i] = dib.row(y + i);
        jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&cinfo);
    // Warnings do not jump, so a cut file decodes to its end and is refused here.
    return err.damaged ? 0 : 1;
}

}  // namespace

// Computes a * b / c rounded to the nearest integer, halves upward.
int32_t scale_round(int32_t a, double b, double c)
{
    const double v = b * a / c;
    const double whole = std::floor(v);
    return int32_t(v - whole < 0.5 ? whole : whole + 1);
}

// Unit 1 is dots per inch and unit 2 dots per centimetre: 300 per inch gives 11811 per metre. Any
// other unit ignores the density and gives 2835, which is 72 per inch.
int32_t jpeg_density_to_ppm(int unit, int density)
{
    if (density == 0)
        density = 72;
    if (unit == 1)
        return scale_round(density, 100, 2.54);
    if (unit == 2)
        return density * 100;
    return scale_round(72, 100, 2.54);
}

int jpeg_decode(std::span<const uint8_t> file, DibImage& dib, std::string* error)
{
    // Zeroed so that the destroy call below also works when creating the decompressor failed.
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err;
    cinfo.err = jpeg_error_install(err);
    DibImage fresh;
    std::vector<uint8_t> cmyk_row;
    const char* failure = nullptr;
    int ok = 0;
    try {
        ok = decode(cinfo, err, file, fresh, cmyk_row, failure);
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    if (ok) {
        // The density fields are read before cinfo is destroyed.
        fresh.set_x_ppm(jpeg_density_to_ppm(cinfo.density_unit, cinfo.X_density));
        fresh.set_y_ppm(jpeg_density_to_ppm(cinfo.density_unit, cinfo.Y_density));
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        if (error)
            *error = failure ? failure : err.message;
        return 0;
    }
    dib = std::move(fresh);
    return 1;
}

std::optional<DibImage> jpeg_read(const std::string& path, std::string* error)
{
    std::vector<uint8_t> file;
    if (!file_read_all(path, file, DIB_MAX_BLOCK)) {
        if (error)
            *error = "cannot read the file";
        return std::nullopt;
    }
    DibImage dib;
    if (!jpeg_decode(file, dib, error))
        return std::nullopt;
    return dib;
}

int jpeg_load(DibImage& dib, const std::string& path, std::string* error)
{
    // The old picture is given up before reading, so a failed load does not bring it back.
    dib_free(dib);
    std::optional<DibImage> block = jpeg_read(path, error);
    if (!block)
        return 0;
    dib = std::move(*block);
    return 1;
}
