// Reading JPEG files: libjpeg-turbo decodes straight into the picture's bottom-up blue,
// green, red rows; CMYK files are converted here.
#include <cmath>
#include <cstring>

#include "imaging/codecs/jpeg.h"
#include "jpeg_error_internal.h"
#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/modbmp_file.h"

namespace {

// The rows written between two clears of their padding.
constexpr int BAND_ROWS = 16;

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
        out[0] = uint8_t((y * k + 127) / 255);
        out[1] = uint8_t((m * k + 127) / 255);
        out[2] = uint8_t((c * k + 127) / 255);
    }
}

// The fewest bytes a whole file of the header's picture can have: every block of every
// component holds a Huffman-coded DC value of one bit at least. (Arithmetic coding can pack
// more densely and is not bounded here.)
std::size_t least_file_size(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.arith_code)
        return 0;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks +=
            uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return std::size_t(blocks / 8);
}

// Room for the library's work: a progressive file's coefficients (two bytes each, the blocks
// of every component rounded up to whole MCUs) and a generous constant for the rest.
long library_memory(const jpeg_decompress_struct& cinfo)
{
    constexpr uint64_t CONSTANT = uint64_t(32) << 20;
    uint64_t coefficients = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const uint64_t w = uint64_t(comp.width_in_blocks) + uint64_t(comp.h_samp_factor);
        const uint64_t h = uint64_t(comp.height_in_blocks) + uint64_t(comp.v_samp_factor);
        coefficients += w * h * DCTSIZE2 * sizeof(JCOEF);
    }
    return long(coefficients + CONSTANT);
}

// The library gave no rows although some are due. It does so only while it waits for more data,
// which a file held in memory never makes it do; the loops over the rows end here instead of
// going round for ever should it happen all the same.
ImgStatus stalled()
{
    return {ImgError::CORRUPT, "the decoder gave no more rows"};
}

// The protected part of a decode: every C++ object it uses lives in the caller, so that a
// jump back from the library skips no destructor.
ImgStatus decode(jpeg_decompress_struct& cinfo, JpegErrorManager& err,
                 std::span<const uint8_t> file, const JpegReadOptions& options, DibImage& dib,
                 std::vector<uint8_t>& cmyk_row)
{
    if (setjmp(err.recovery))
        return jpeg_error_status(err);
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
    default: return {ImgError::UNSUPPORTED, "a JPEG colour space other than grey, colour or CMYK"};
    }
    if (ImgStatus s = img_limits_check(options.limits, cinfo.image_width, cinfo.image_height, 24);
        !s)
        return s;
    if (file.size() < least_file_size(cinfo))
        return {ImgError::TRUNCATED, "the file is too short for the picture it declares"};
    // The library's own buffers (a progressive file's coefficients) stay within what a picture
    // of the declared size needs.
    cinfo.mem->max_memory_to_use = library_memory(cinfo);

    // A progressive file is read whole here: damage in it ends the work before the picture is
    // made. The library writes each row of the new picture first; the few bytes of padding
    // behind the rows are cleared once a band of them is written, so that no pass ahead of the
    // decoder takes the first touch of every page (and the caches) from it.
    jpeg_start_decompress(&cinfo);
    if (ImgStatus s = dib_alloc_rows_unset(dib, int32_t(cinfo.output_width),
                                           int32_t(cinfo.output_height), 24, 0);
        !s)
        return s;
    if (cmyk)
        cmyk_row.resize(std::size_t(cinfo.image_width) * 4);
    const int height = dib.height();
    const std::ptrdiff_t stride = dib.stride;
    const bool padded = std::size_t(stride) > std::size_t(dib.width()) * 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        uint8_t* top = dib.row(y);
        int band = 1;
        if (cmyk) {
            JSAMPROW row = cmyk_row.data();
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
                return stalled();
            cmyk_to_bgr(cmyk_row.data(), top, dib.width(), cinfo.saw_Adobe_marker);
        } else {
            // The library hands back one to four rows a call however many it is offered: the
            // addresses of a band of rows are worked out once and offered until the band is
            // in. Rows below the top one lie lower in the block.
            JSAMPROW rows[BAND_ROWS];
            band = std::min(BAND_ROWS, height - y);
            for (int i = 0; i < band; ++i)
                rows[i] = top - i * stride;
            for (int done = 0; done < band;) {
                const JDIMENSION n =
                    jpeg_read_scanlines(&cinfo, rows + done, JDIMENSION(band - done));
                if (n == 0)
                    return stalled();
                done += int(n);
            }
        }
        // Picture rows y .. y + band - 1 are storage rows height - y - band .. height - y - 1.
        if (padded)
            dib_clear_row_tails(dib, height - y - band, band);
    }
    jpeg_finish_decompress(&cinfo);
    if (err.damaged)
        return jpeg_error_status(err);
    return {};
}

}  // namespace

int32_t scale_round(int32_t a, double b, double c)
{
    const double v = b * a / c;
    const double whole = std::floor(v);
    return int32_t(v - whole < 0.5 ? whole : whole + 1);
}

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

ImgStatus jpeg_decode(std::span<const uint8_t> file, DibImage& dib, const JpegReadOptions& options)
{
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err;
    cinfo.err = jpeg_error_install(err);
    err.stop_on_damage = true;
    DibImage fresh;
    std::vector<uint8_t> cmyk_row;
    ImgStatus made;
    try {
        made = decode(cinfo, err, file, options, fresh, cmyk_row);
    } catch (const std::bad_alloc&) {
        made = ImgError::NO_MEMORY;
    }
    if (made) {
        fresh.set_x_ppm(jpeg_density_to_ppm(cinfo.density_unit, cinfo.X_density));
        fresh.set_y_ppm(jpeg_density_to_ppm(cinfo.density_unit, cinfo.Y_density));
    }
    jpeg_destroy_decompress(&cinfo);
    if (!made)
        return made;
    dib = std::move(fresh);
    return {};
}

std::optional<DibImage> jpeg_read(const std::string& path, const JpegReadOptions& options,
                                  ImgStatus* status)
{
    DibImage dib;
    std::vector<uint8_t> file;
    ImgStatus result = modbmp_read_file(path, file);
    if (result)
        result = jpeg_decode(file, dib, options);
    if (status)
        *status = result;
    if (!result)
        return std::nullopt;
    return dib;
}

ImgStatus jpeg_load(DibImage& dib, const std::string& path, const JpegReadOptions& options)
{
    dib_free(dib);
    ImgStatus status;
    std::optional<DibImage> read = jpeg_read(path, options, &status);
    if (read)
        dib = std::move(*read);
    return status;
}
