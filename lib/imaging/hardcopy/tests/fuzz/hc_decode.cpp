// Feeds arbitrary replies to the hardcopy decoder under configurations taken from the first
// bytes (every layout, both run-length codings): it must never write outside the picture or
// its buffers, and must stop at the expected length whatever the runs say.
#include "imaging/hardcopy/hc_decode.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0 to 5 choose the configuration and byte 6 starts the reply, so anything shorter has
    // no complete configuration.
    if (size < 6)
        return 0;
    HcConfig c;
    c.layout = HcLayout(data[0] % 8);
    c.width = 1 + data[1] % 64;
    c.height = 1 + data[2] % 48;
    c.header_len = data[3] % 40;
    // An odd byte gives an odd position from 1 to 39 (41 gives 1). It is independent of
    // header_len, so the flag may lie past the header.
    c.rle_flag_at = data[4] & 1 ? int(data[4] % 40) : -1;
    c.planes = c.layout == HC_PLANES ? HcPlanes(1 + data[5] % 2) : HcPlanes(data[5] % 3);
    switch (c.layout) {
    case HC_RGB565:
        c.bits = 24;
        c.row_len = size_t(2 * c.width);
        c.expected = c.row_len * size_t(c.height);
        break;
    case HC_RGB565_UP:
    case HC_XRGB32_UP:
        c.bits = 24;
        c.row_len = size_t(c.width) * (c.layout == HC_RGB565_UP ? 2 : 4);
        c.expected = c.row_len * size_t(c.height);
        c.rle_kind = data[4] & 2 ? HC_RLE_RUNS : HC_RLE_UNITS;
        break;
    case HC_PLANES:
        c.bits = 4;
        c.row_len = size_t((c.width + 7) / 8);
        c.expected = c.row_len * size_t(c.height);
        break;
    case HC_BANDS_V:
        c.row_len = size_t(c.width);
        // One byte covers 8 dot rows, so a height of 10 needs two bands.
        c.expected = c.row_len * size_t((c.height + 7) / 8);
        break;
    case HC_BOTTOM_UP:
        c.bits = data[5] & 1 ? 8 : 1;
        c.row_len = c.bits == 8 ? size_t(c.width) : size_t((c.width + 7) / 8);
        c.expected = c.row_len * size_t(c.height);
        c.palette_len = c.header_len / 2;
        break;
    default:
        c.row_len = size_t((c.width + 7) / 8);
        c.expected = c.row_len * size_t(c.height);
        break;
    }
    HcDecoder d;
    if (!hc_decode_begin(d, c))
        return 0;
    std::span<const uint8_t> rest(data + 6, size - 6);
    // Pieces of 1 to 97 bytes split runs and the header at varying points. The byte also sets the
    // width: 63 gives 64 dots and 64-byte pieces.
    size_t step = 1 + data[1] % 97;
    while (!rest.empty()) {
        size_t n = std::min(step, rest.size());
        hc_decode_feed(d, rest.first(n));
        rest = rest.subspan(n);
        // Checking after each piece stops at the very piece that overran.
        if (d.decoded.size() > d.cfg.expected)
            std::abort();
    }
    DibImage out;
    (void)hc_decode_finish(d, out);
    return 0;
}
