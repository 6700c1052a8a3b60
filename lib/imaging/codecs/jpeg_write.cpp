// Writing JPEG files: libjpeg-turbo encodes the picture's blue, green, red rows top row
// first, with 2 x 2 chroma subsampling and a JFIF header in dots per inch.
#include <algorithm>
#include <cstdlib>

#include "imaging/picture/depth.h"
#include "imaging/codecs/jpeg.h"
#include "jpeg_error_internal.h"
#include "imaging/picture/modbmp_file.h"

namespace {

// Inverse of the reader's density conversion: 2835 pixels per metre gives 2.54 * 2835 / 100 =
// 72.009, so 72. The clamp keeps the result within the header's 16-bit density field, so a
// negative value becomes 0.
uint16_t dpi_of(int32_t ppm)
{
    return uint16_t(std::clamp(scale_round(ppm, 2.54, 100), 0, 65535));
}

// The protected part of an encode (see the reader for why it keeps C++ objects outside).
ImgStatus encode(jpeg_compress_struct& cinfo, JpegErrorManager& err, const DibImage& dib,
                 int quality, unsigned char*& buffer, unsigned long& size)
{
    // A fatal library error in any call below comes back here as a nonzero return.
    if (setjmp(err.recovery))
        return jpeg_error_status(err);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(dib.width());
    cinfo.image_height = JDIMENSION(dib.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space and overwrite the sampling factors and density, so
    // this call stays between the two groups of settings.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = dpi_of(dib.x_ppm());
    cinfo.Y_density = dpi_of(dib.y_ppm());
    jpeg_start_compress(&cinfo, TRUE);
    // The library advances next_scanline itself. A picture of 20 rows goes over as bands of 16 and
    // 4.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[16];
        const int y = int(cinfo.next_scanline);
        const int n = std::min(16, dib.height() - y);
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<uint8_t*>(dib.row(y + i));
        jpeg_write_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_compress(&cinfo);
    return {};
}

}  // namespace

// `out` is emptied first and filled only after a complete encode, so a failure leaves no partial
// file in it.
ImgStatus jpeg_encode(const DibImage& dib, int quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() != 24)
        return {ImgError::WRONG_PICTURE, "only 24-bit pictures are written as JPEG"};
    // An out-of-range quality takes the default instead of the nearest bound: 101 does not become
    // 100.
    if (quality < 0 || quality > 100)
        quality = JPEG_DEFAULT_QUALITY;
    // Zeroed so that the destroy call below is harmless even if creating the record failed.
    jpeg_compress_struct cinfo{};
    JpegErrorManager err;
    cinfo.err = jpeg_error_install(err);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ImgStatus made = encode(cinfo, err, dib, quality, buffer, size);
    jpeg_destroy_compress(&cinfo);
    if (made) {
        // Caught here so that the library's buffer is still freed when the copy runs out of
        // memory.
        try {
            out.assign(buffer, buffer + size);
        } catch (const std::bad_alloc&) {
            made = ImgError::NO_MEMORY;
        }
    }
    std::free(buffer);
    return made;
}

ImgStatus jpeg_write(const DibImage& dib, const std::string& path, int quality)
{
    std::vector<uint8_t> bytes;
    if (ImgStatus s = jpeg_encode(dib, quality, bytes); !s)
        return s;
    return modbmp_write_file(path, bytes);
}

// The caller's picture stays unchanged: other depths are converted in a duplicate.
ImgStatus jpeg_save(const DibImage& dib, const std::string& path, int quality)
{
    if (dib.bpp() == 24)
        return jpeg_write(dib, path, quality);
    DibImage copy;
    if (ImgStatus s = dib_duplicate(dib, copy); !s)
        return s;
    if (ImgStatus s = dib_to_24(copy); !s)
        return s;
    return jpeg_write(copy, path, quality);
}
