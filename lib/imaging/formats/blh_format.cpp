/*
 * Converts between 1-bit pictures and a small header followed by byte-padded pixel rows. Reading
 * goes from the file bytes through an exact size check to a span over the rows, which is then
 * unpacked into a DibImage; writing packs the rows straight into an EncodedBlock and saves its
 * bytes. The mirror setting reaches the decoder as an argument, but the encoder through the
 * block's option field.
 */
#include "imaging/formats/blh_format.h"

#include <vector>

#include "imaging/picture/modbmp_file.h"

ImgStatus blh_parse(std::span<const uint8_t> file, BlhBitmap& out)
{
    out = BlhBitmap{};
    MonoHeader h;
    if (ImgStatus s = modbmp_mono_header(file, h); !s)
        return s;
    const size_t row_bytes = modbmp_row_bytes(h.width);
    const size_t data_size = size_t(h.height) * row_bytes;
    // A 10 x 3 picture has 2-byte rows, so exactly 6 bytes must follow the header; a surplus byte
    // is refused just like a missing one.
    if (file.size() != h.header_size + data_size)
        return modbmp_size_mismatch(file.size(), h.header_size + data_size);
    out.header = h;
    out.row_bytes = row_bytes;
    out.rows = file.subspan(h.header_size, data_size);
    return {};
}

ImgStatus blh_decode(std::span<const uint8_t> file, int mirror, DibImage& dib)
{
    dib_free(dib);
    BlhBitmap blh;
    if (ImgStatus s = blh_parse(file, blh); !s)
        return s;
    return modbmp_unpack_rows(blh.rows.data(), blh.header.width, blh.header.height, mirror != 0,
                              dib);
}

ImgStatus blh_read(DibImage& dib, const std::string& path, int mirror)
{
    dib_free(dib);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return blh_decode(file, mirror, dib);
}

ImgStatus blh_encode(const DibImage& dib, EncodedBlock& block)
{
    // The option field is read further down as the mirror flag, so this clear must leave it alone.
    modbmp_block_clear(block);
    if (!modbmp_mono_fits(dib))
        return dib.empty() ? ImgError::NO_PICTURE : ImgError::WRONG_PICTURE;
    const int width = dib.width();
    const int height = dib.height();
    const size_t row_bytes = modbmp_row_bytes(width);
    if (ImgStatus s = modbmp_block_allocate(block, MODBMP_SHORT_HEADER + size_t(height) * row_bytes,
                                            MODBMP_SHORT_HEADER);
        !s)
        return s;
    block.row_bytes = int32_t(row_bytes);
    block.data[0] = uint8_t(width);
    block.data[1] = uint8_t(height);
    modbmp_pack_rows(dib, block.option != 0, block.first_data());
    return {};
}

ImgStatus blh_write(const DibImage& dib, const std::string& path, int mirror)
{
    EncodedBlock block;
    block.option = mirror;
    if (ImgStatus s = blh_encode(dib, block); !s)
        return s;
    return modbmp_write_file(path, block.bytes());
}
