/*
 * Encodes a picture as a complete PNG file in memory: signature and header, then palette or
 * transparency, then the compressed rows. The depth picks the path: palette rows are copied as
 * they stand, while RowReader turns deeper pixels into colours that are written red first. Each
 * raw row goes through the Deflater, which collects the compressed bytes until the last row ends
 * the stream, and only then can the image data chunk be written. The disk is touched after the
 * encoding has succeeded.
 */
#include "imaging/codecs/png_write.h"

#include <algorithm>
#include <iterator>
#include <new>

#include <zlib.h>

#include "imaging/picture/modbmp_file.h"
#include "imaging/codecs/png_format.h"

namespace {

// The colour of pixel x of a 16-, 24- or 32-bit row.
struct RowReader {
    int bpp;
    bool rgb555;

    BgrTriple at(const uint8_t* row, uint32_t x) const
    {
        // Palette depths must not come here: the default case would read 4 bytes for each pixel.
        switch (bpp) {
        case 16: {
            uint16_t v = get_le16(row + 2 * size_t(x));
            return rgb555 ? rgb555_expand(v) : rgb565_expand(v);
        }
        case 24: {
            const uint8_t* p = row + 3 * size_t(x);
            return BgrTriple{p[0], p[1], p[2]};
        }
        default: {  // 32 bits: byte 0 holds the alpha, bytes 1 to 3 blue, green, red
            const uint8_t* p = row + 4 * size_t(x);
            return BgrTriple{p[1], p[2], p[3]};
        }
        }
    }
};

// Deflates the rows as they are made, so no buffer of all raw rows is needed.
class Deflater {
public:
    Deflater()
    {
        ok_ = deflateInit(&zs_, Z_DEFAULT_COMPRESSION) == Z_OK;
        ready_ = ok_;
    }
    ~Deflater()
    {
        if (ready_)
            deflateEnd(&zs_);
    }
    // A copy would share zlib's internal state and free it a second time.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool put(const uint8_t* data, size_t n, bool last)
    {
        if (!ok_)
            return false;
        zs_.next_in = const_cast<Bytef*>(data);
        zs_.avail_in = uInt(n);
        int flush = last ? Z_FINISH : Z_NO_FLUSH;
        // Without last, the loop ends once the input is used up and output room is left; with
        // last, it runs until zlib reports the end of the stream.
        for (;;) {
            // At least 64 KiB are free before each call: the buffer starts at 65536 bytes, and one
            // byte of output already doubles it to 131072.
            if (out_.size() - used_ < 65536) {
                try {
                    out_.resize(std::max<size_t>(out_.size() * 2, used_ + 65536));
                } catch (const std::bad_alloc&) {
                    return ok_ = false;
                }
            }
            // Growing may have moved the buffer, so the output pointer is set anew each time.
            zs_.next_out = out_.data() + used_;
            zs_.avail_out = uInt(out_.size() - used_);
            int rc = deflate(&zs_, flush);
            used_ = out_.size() - zs_.avail_out;
            if (rc == Z_STREAM_END)
                return true;
            // Z_BUF_ERROR means only that no progress was possible; the stream stays usable.
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return ok_ = false;
            if (zs_.avail_in == 0 && zs_.avail_out > 0 && !last)
                return true;
        }
    }

    // The file data are complete only after a put with last set has returned true.
    std::span<const uint8_t> data() const { return {out_.data(), used_}; }

private:
    z_stream zs_{};
    // Stays true when a later failure clears ok_, so that the destructor still frees zlib's state.
    bool ready_ = false;
    bool ok_ = false;
    std::vector<uint8_t> out_;
    size_t used_ = 0;
};

// A null key matches no colour.
bool same(BgrTriple a, const BgrTriple* key)
{
    return key && a == *key;
}

}  // namespace

ImgStatus png_encode(const DibImage& dib, const BgrTriple* key, int trns, std::vector<uint8_t>& out)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    const int bpp = dib.bpp();
    const bool palette = bpp == 1 || bpp == 4 || bpp == 8;
    if (!palette && bpp != 16 && bpp != 24 && bpp != 32)
        return ImgError::WRONG_PICTURE;
    const int32_t width = dib.width();
    const int32_t height = dib.height();
    if (width <= 0 || height <= 0)
        return ImgError::WRONG_PICTURE;

    int colour_type = palette ? PNG_PALETTE : (key && !trns) ? PNG_RGBA : PNG_RGB;
    int depth = palette ? bpp : 8;
    size_t r = size_t(png_row_bytes(colour_type, depth, uint64_t(width)));

    // The refusals above leave out untouched; a failure from here on leaves it empty.
    try {
        out.assign(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE));
        // The last three bytes stay 0: deflate, the standard filter method, no interlacing.
        uint8_t ihdr[PNG_IHDR_LENGTH] = {};
        png_put_u32(ihdr, uint32_t(width));
        png_put_u32(ihdr + 4, uint32_t(height));
        ihdr[8] = uint8_t(depth);
        ihdr[9] = uint8_t(colour_type);
        png_write_chunk(out, PNG_IHDR, ihdr);

        if (palette) {
            // A table longer than the depth can index has no use in the file.
            uint32_t n = std::min(dib_table_entries(dib), uint32_t(1) << bpp);
            std::vector<uint8_t> plte(3 * size_t(n));
            std::vector<uint8_t> alpha(n);
            for (uint32_t i = 0; i < n; ++i) {
                BgrTriple e = dib_palette_entry(dib, i);
                plte[3 * i] = e.r;
                plte[3 * i + 1] = e.g;
                plte[3 * i + 2] = e.b;
                alpha[i] = same(e, key) ? 0 : 255;
            }
            // PNG wants PLTE before tRNS, and both before the image data.
            png_write_chunk(out, PNG_PLTE, plte);
            if (key)
                png_write_chunk(out, PNG_TRNS, alpha);
        } else if (key && trns) {
            // The key is stored as 16-bit samples, high byte first, so 8-bit values follow a 0.
            const uint8_t t[6] = {0, key->r, 0, key->g, 0, key->b};
            png_write_chunk(out, PNG_TRNS, t);
        }

        // A red mask other than 0xF800 selects 555; 16-bit pictures without masks are read as 565.
        const RowReader reader{bpp, bpp == 16 && dib.compression() == DIB_BI_BITFIELDS &&
                                        get_le32(dib.palette()) != 0xF800};
        // Byte 0 of each row is its filter type and stays 0 (none), since the pixels are written
        // behind it.
        std::vector<uint8_t> raw(r + 1, 0);
        Deflater z;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = dib.row(y);
            uint8_t* p = raw.data() + 1;
            if (palette) {
                // Leaves out the padding of the stored row: 10 pixels of 4 bits are 5 bytes here
                // but 8 in the picture.
                std::copy(src, src + r, p);
            } else {
                for (int32_t x = 0; x < width; ++x) {
                    BgrTriple c = reader.at(src, uint32_t(x));
                    *p++ = c.r;
                    *p++ = c.g;
                    *p++ = c.b;
                    if (colour_type == PNG_RGBA)
                        *p++ = same(c, key) ? 0 : 255;
                }
            }
            if (!z.put(raw.data(), raw.size(), y == height - 1)) {
                out.clear();
                return {ImgError::NO_MEMORY, "compression failed"};
            }
        }
        png_write_chunk(out, PNG_IDAT, z.data());
        png_write_chunk(out, PNG_IEND, {});
    } catch (const std::bad_alloc&) {
        out.clear();
        return ImgError::NO_MEMORY;
    }
    return {};
}

ImgStatus png_write(const DibImage& dib, const BgrTriple* key, int trns, const std::string& path)
{
    std::vector<uint8_t> file;
    if (ImgStatus s = png_encode(dib, key, trns, file); !s)
        return s;
    return modbmp_write_file(path, file);
}

ImgStatus png_save(const DibImage& dib, const std::string& path, const BgrTriple* key, int trns)
{
    return png_write(dib, key, trns, path);
}
