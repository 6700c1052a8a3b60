/*
 * Converts between 1-bit pictures and column bytes that each hold eight stacked pixels. Both
 * directions pass through a temporary buffer of ordinary pixel rows: decoding turns the bands into
 * rows and unpacks those, encoding packs the picture into rows and regroups them into bands.
 * Mirroring plays no part here, so the row helpers get a fixed false.
 */
#include "imaging/formats/blv_format.h"

#include <vector>

#include "imaging/picture/modbmp_file.h"

ImgStatus blv_parse(std::span<const uint8_t> file, BlvBitmap& out)
{
    out = BlvBitmap{};
    MonoHeader h;
    if (ImgStatus s = modbmp_mono_header(file, h); !s)
        return s;
    // A partly filled last band still takes a whole byte per column: 10 rows give (10 + 7) / 8 = 2
    // bands, so a picture 5 wide has 10 data bytes.
    const int band_count = (h.height + 7) / 8;
    const size_t data_size = size_t(h.width) * size_t(band_count);
    if (file.size() != h.header_size + data_size)
        return modbmp_size_mismatch(file.size(), h.header_size + data_size);
    out.header = h;
    out.band_count = band_count;
    out.bands = file.subspan(h.header_size, data_size);
    return {};
}

ImgStatus blv_decode(std::span<const uint8_t> file, DibImage& dib)
{
    dib_free(dib);
    BlvBitmap blv;
    if (ImgStatus s = blv_parse(file, blv); !s)
        return s;
    const int width = blv.header.width;
    const int height = blv.header.height;
    // Sized for rows, not bands: a 10 x 3 picture has 10 band bytes but needs 3 * 2 = 6 row bytes.
    std::vector<uint8_t> rows(size_t(height) * modbmp_row_bytes(width));
    modbmp_bands_to_rows(blv.bands.data(), width, height, rows.data());
    return modbmp_unpack_rows(rows.data(), width, height, false, dib);
}

ImgStatus blv_read(DibImage& dib, const std::string& path)
{
    dib_free(dib);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return blv_decode(file, dib);
}

ImgStatus blv_encode(const DibImage& dib, EncodedBlock& block)
{
    modbmp_block_clear(block);
    if (!modbmp_mono_fits(dib))
        return dib.empty() ? ImgError::NO_PICTURE : ImgError::WRONG_PICTURE;
    const int width = dib.width();
    const int height = dib.height();
    const int band_count = (height + 7) / 8;
    std::vector<uint8_t> rows(size_t(height) * modbmp_row_bytes(width));
    if (ImgStatus s = modbmp_block_allocate(
            block, MODBMP_SHORT_HEADER + size_t(width) * size_t(band_count), MODBMP_SHORT_HEADER);
        !s)
        return s;
    block.row_bytes = band_count;
    block.data[0] = uint8_t(width);
    block.data[1] = uint8_t(height);
    modbmp_pack_rows(dib, false, rows.data());
    modbmp_rows_to_bands(rows.data(), width, height, block.first_data());
    return {};
}

ImgStatus blv_write(const DibImage& dib, const std::string& path)
{
    EncodedBlock block;
    if (ImgStatus s = blv_encode(dib, block); !s)
        return s;
    return modbmp_write_file(path, block.bytes());
}
