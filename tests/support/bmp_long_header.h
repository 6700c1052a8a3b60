// BMP files with a longer info header for the tests of the picture imports: writers that keep
// colour-space data give version 4 (108 bytes) or version 5 (124 bytes) headers. Header-only;
// the test links the imaging library.
#pragma once

#include <cstdint>

#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/byteio.h"

// The file (with a 40-byte info header) with its info header widened to header_size bytes:
// the new fields are 0, the colour table and the rows follow as before. Bytes is a string or
// a byte vector.
template <class Bytes> Bytes bmp_long_header(const Bytes& file, uint32_t header_size)
{
    const auto info_end = file.begin() + BMP_HEADERS_SIZE;
    Bytes out(file.begin(), info_end);
    out.insert(out.end(), header_size - DIB_HEADER_SIZE, 0);
    out.insert(out.end(), info_end, file.end());
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    put_le32(p + 2, uint32_t(out.size()));
    put_le32(p + 10, get_le32(p + 10) + header_size - DIB_HEADER_SIZE);
    put_le32(p + BMP_FILE_HEADER_SIZE, header_size);
    return out;
}
