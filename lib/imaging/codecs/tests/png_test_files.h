// Small PNG files built by hand for the reader and writer tests: chunks with correct (or
// deliberately wrong) CRCs, image data compressed with zlib.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace png_test {

using Bytes = std::vector<uint8_t>;

inline void put_be32(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline uint32_t get_be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline Bytes zlib_compress(const Bytes& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress(out.data(), &n, raw.data(), uLong(raw.size()));
    out.resize(n);
    return out;
}

inline Bytes zlib_inflate(const Bytes& z)
{
    Bytes out(1 << 20);
    uLongf n = uLongf(out.size());
    if (uncompress(out.data(), &n, z.data(), uLong(z.size())) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

struct Chunk {
    std::string type;
    Bytes data;
};

// A file under construction: the signature, then chunks appended in order.
class PngFile {
public:
    PngFile() : bytes_{137, 80, 78, 71, 13, 10, 26, 10} {}

    PngFile& chunk(const std::string& type, const Bytes& data, bool bad_crc = false)
    {
        put_be32(bytes_, uint32_t(data.size()));
        size_t at = bytes_.size();
        bytes_.insert(bytes_.end(), type.begin(), type.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        uint32_t crc = uint32_t(crc32(0, bytes_.data() + at, uInt(bytes_.size() - at)));
        put_be32(bytes_, bad_crc ? crc ^ 1 : crc);
        return *this;
    }

    PngFile& ihdr(uint32_t w, uint32_t h, int depth, int type, int interlace = 0,
                  int compression = 0, int filter = 0)
    {
        Bytes d;
        put_be32(d, w);
        put_be32(d, h);
        d.insert(d.end(), {uint8_t(depth), uint8_t(type), uint8_t(compression), uint8_t(filter),
                           uint8_t(interlace)});
        return chunk("IHDR", d);
    }

    // PLTE from red, green, blue triples.
    PngFile& plte(const std::vector<std::array<uint8_t, 3>>& entries)
    {
        Bytes d;
        for (auto& e : entries)
            d.insert(d.end(), e.begin(), e.end());
        return chunk("PLTE", d);
    }

    PngFile& gama(uint32_t g)
    {
        Bytes d;
        put_be32(d, g);
        return chunk("gAMA", d);
    }

    // Compresses the raw rows (each with its filter byte) into `parts` IDAT chunks, with an
    // unknown ancillary chunk between them when `between` is set.
    PngFile& idat(const Bytes& raw, int parts = 1, bool between = false)
    {
        return idat_stream(zlib_compress(raw), parts, between);
    }

    PngFile& idat_stream(const Bytes& z, int parts = 1, bool between = false)
    {
        size_t step = (z.size() + size_t(parts) - 1) / size_t(parts);
        for (size_t at = 0; at < z.size(); at += step) {
            if (at > 0 && between)
                chunk("teXt", Bytes{'a', 0, 'b'});
            size_t n = std::min(step, z.size() - at);
            chunk("IDAT", Bytes(z.begin() + long(at), z.begin() + long(at + n)));
        }
        return *this;
    }

    PngFile& iend(bool bad_crc = false) { return chunk("IEND", {}, bad_crc); }

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Raw rows with filter byte 0 from rows of samples.
inline Bytes unfiltered(const std::vector<Bytes>& rows)
{
    Bytes raw;
    for (auto& r : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), r.begin(), r.end());
    }
    return raw;
}

// The chunks of a file (type and data), without checking anything.
inline std::vector<Chunk> chunks_of(const Bytes& file)
{
    std::vector<Chunk> out;
    size_t pos = 8;
    while (pos + 12 <= file.size()) {
        uint32_t n = get_be32(file.data() + pos);
        if (pos + 12 + n > file.size())
            break;
        out.push_back({std::string(file.begin() + long(pos + 4), file.begin() + long(pos + 8)),
                       Bytes(file.begin() + long(pos + 8), file.begin() + long(pos + 8 + n))});
        pos += 12 + n;
    }
    return out;
}

}  // namespace png_test
