/*
 * Decodes a reply that arrives in pieces and converts it into a picture row by row. Bytes pass
 * through two buffers: the raw reply, with consumed marking how far it has been used, and the
 * decoded rows, with rows_done marking how many are already in the picture. A feed appends, reads
 * the header once, expands what is complete and converts the new full rows; a run or row cut off
 * by the end of a piece waits for the next call. Decoding must begin with a successful
 * hc_decode_begin, and hc_decode_finish can then hand out the picture at any stage.
 */
#include "imaging/hardcopy/hc_decode.h"

#include <algorithm>
#include <cstring>

namespace {

// Caps the memory reserved for one reply at begin, and keeps the sums built on expected in
// hc_decode_room small.
constexpr size_t HC_MAX_EXPECTED = size_t(64) << 20;

// Each entry is four bytes: blue, green, red and a zero. Index 0 is white, so dots that no reply
// row sets show as background.
void set_palette(DibImage& pic, int bits, const HcConfig& c)
{
    if (bits > 8)
        return;
    uint8_t* p = pic.palette();
    auto put = [&](int i, uint8_t v) {
        p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = v;
        p[4 * i + 3] = 0;
    };
    put(0, 255);
    if (bits == 1) {
        put(1, 0);
        return;
    }
    put(1, c.grey_light);
    put(2, c.grey_dark);
    put(3, 0);
}

// Reply rows the configuration describes, and how many of them there are.
size_t reply_rows(const HcDecoder& d)
{
    return d.cfg.row_len ? d.decoded.size() / d.cfg.row_len : 0;
}

// The leftmost dot is the top bit: x = 10 is byte 1, mask 0x20. Dots are only ever added, so the
// row has to start at zero.
void set_dot(DibImage& pic, int x, int y)
{
    pic.row(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

// One RGB565 dot (little-endian) as blue, green, red.
void rgb565_dot(const uint8_t* src, uint8_t* dst)
{
    // The low bits of each colour are filled with its own top bits, so 31 becomes 255 rather than
    // 248. For 0x8410 the result is blue 132, green 130, red 132; the casts to 8 bits cut off the
    // neighbouring colours' higher bits.
    unsigned p = unsigned(src[0] | src[1] << 8);
    dst[0] = uint8_t((p << 3) | ((p >> 2) & 7));
    dst[1] = uint8_t(((p >> 5) << 2) | ((p >> 9) & 3));
    dst[2] = uint8_t(((p >> 11) << 3) | (p >> 13));
}

// Here r counts reply rows, which are picture rows in some layouts but bands of eight or rows of a
// second plane in others. Every case drops what falls outside the picture, since a reply may carry
// more rows than its height.
void convert_row(HcDecoder& d, size_t r)
{
    const HcConfig& c = d.cfg;
    const uint8_t* src = d.decoded.data() + r * c.row_len;
    DibImage& pic = d.picture;
    const int w = c.width, h = c.height;
    switch (c.layout) {
    case HC_ROWS_H:
    case HC_ROWS_HREV: {
        if (r >= size_t(h))
            return;
        uint8_t* dst = pic.row(int(r));
        size_t n = std::min(c.row_len, size_t(pic.stride));
        for (size_t i = 0; i < n; ++i) {
            uint8_t b = src[i];
            if (c.layout == HC_ROWS_HREV) {
                // Reverses the bits by swapping halves, then pairs, then neighbours: 0x01 becomes
                // 0x10, 0x40 and at last 0x80.
                b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
                b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
                b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
            }
            dst[i] = b;
        }
        return;
    }
    case HC_BANDS_V:
        for (int x = 0; x < w && size_t(x) < c.row_len; ++x)
            for (int bit = 0; bit < 8; ++bit) {
                // Band 2, bit 3 is dot row 19. With a height of 100 the thirteenth band covers
                // rows 96 to 103, and the test on h drops its last four bits.
                int y = int(r) * 8 + bit;
                if (y < h && (src[x] >> bit & 1))
                    set_dot(pic, x, y);
            }
        return;
    case HC_BOTTOM_UP:
        if (r < size_t(h))
            std::memcpy(pic.storage_row(int(r)), src, std::min(c.row_len, size_t(pic.stride)));
        return;
    case HC_RGB565: {
        if (r >= size_t(h))
            return;
        uint8_t* dst = pic.row(int(r));
        for (int x = 0; x < w && size_t(2 * x + 1) < c.row_len; ++x)
            rgb565_dot(src + 2 * x, dst + 3 * x);
        return;
    }
    case HC_RGB565_UP:
    case HC_XRGB32_UP: {
        if (r >= size_t(h))
            return;
        uint8_t* dst = pic.storage_row(int(r));
        const size_t unit = c.layout == HC_RGB565_UP ? 2 : 4;
        // The bound asks for the whole dot to lie inside the reply row, so a short row leaves the
        // remaining dots as they were.
        for (int x = 0; x < w && size_t(x + 1) * unit <= c.row_len; ++x) {
            const uint8_t* p = src + size_t(x) * unit;
            if (unit == 2) {
                rgb565_dot(p, dst + 3 * x);
            } else {
                dst[3 * x] = p[1];
                dst[3 * x + 1] = p[2];
                dst[3 * x + 2] = p[3];
            }
        }
        return;
    }
    case HC_PLANES: {
        // The second plane starts over at the top: with h = 128, reply row 130 is row 2 of plane
        // two. A plane value of 0 means there is no such plane.
        int y = int(r % size_t(h));
        int value = r < size_t(h) ? d.plane_first : d.plane_second;
        if (r >= 2 * size_t(h) || value == 0)
            return;
        uint8_t* dst = pic.row(y);
        // Even columns use the high half of the byte. A dot set in planes of value 2 and 1 ends up
        // as 3, the black entry.
        for (int x = 0; x < w && size_t(x >> 3) < c.row_len; ++x)
            if (src[x >> 3] & (0x80 >> (x & 7)))
                dst[x >> 1] |= uint8_t(x & 1 ? value : value << 4);
        return;
    }
    }
}

// Plane values from the reply's mark (its third byte, inside the header). A grey reply
// carries a second plane: twice the rows.
void choose_planes(HcDecoder& d)
{
    // Must run before anything is decoded, because a grey reply doubles expected and the decoding
    // loops stop at that length. For HC_PLANES_TWO expected is left alone, so the configuration
    // must already count both planes.
    d.planes_chosen = true;
    if (d.cfg.planes == HC_PLANES_TWO) {
        d.plane_first = 1;
        d.plane_second = 2;
    } else if (d.reply.size() > 2 && d.reply[2] == 'G') {
        d.plane_first = 2;
        d.plane_second = 1;
        d.cfg.expected = d.cfg.row_len * size_t(d.cfg.height) * 2;
    } else {
        d.plane_first = 3;
        d.plane_second = 0;
    }
}

// Runs of 16-bit units from the unconsumed reply into decoded, never past expected.
void run_length(HcDecoder& d)
{
    const std::vector<uint8_t>& in = d.reply;
    // The shortest run is three bytes, a control byte and one unit. Control 0x83 repeats its unit
    // 4 times, giving 8 bytes from 3; control 0x02 needs 7 reply bytes for its 3 literal units.
    while (d.decoded.size() < d.cfg.expected && in.size() - d.consumed > 2) {
        uint8_t c = in[d.consumed];
        size_t n = size_t(c & 0x7F) + 1;
        size_t room = d.cfg.expected - d.decoded.size();
        if (c & 0x80) {
            const uint8_t* unit = in.data() + d.consumed + 1;
            for (size_t i = 0; i < n && room > 0; ++i)
                for (int b = 0; b < 2 && room > 0; ++b, --room)
                    d.decoded.push_back(unit[b]);
            d.consumed += 3;
        } else {
            if (in.size() - d.consumed < 1 + 2 * n)
                return;  // wait for the whole run
            size_t take = std::min(2 * n, room);
            d.decoded.insert(d.decoded.end(), in.begin() + long(d.consumed + 1),
                             in.begin() + long(d.consumed + 1 + take));
            d.consumed += 1 + 2 * n;
        }
    }
}

// Runs with a 16-bit header (k = h >> 13 bytes of one repeated dot, or k 0 and n literal
// bytes), never past expected. Decodes while a dot's run can be there: 2 + the dot's size.
void header_runs(HcDecoder& d)
{
    const std::vector<uint8_t>& in = d.reply;
    // Two header bytes plus one dot of 2 bytes for RGB565, or of 4 bytes for the other layout.
    const size_t least = d.cfg.layout == HC_RGB565_UP ? 4 : 6;
    while (d.decoded.size() < d.cfg.expected && in.size() - d.consumed >= least) {
        const unsigned head = unsigned(in[d.consumed] | in[d.consumed + 1] << 8);
        // A header of 0x4005 gives k = 2 and n = 5: ten decoded bytes from four reply bytes.
        const size_t k = head >> 13, n = head & 0x1FFF;
        size_t room = d.cfg.expected - d.decoded.size();
        const uint8_t* body = in.data() + d.consumed + 2;
        if (k == 0) {
            if (in.size() - d.consumed < n + 2)
                return;  // wait for the whole run
            d.decoded.insert(d.decoded.end(), body, body + std::min(n, room));
            d.consumed += n + 2;
        } else {
            if (in.size() - d.consumed < k + 2)
                return;
            for (size_t i = 0; i < n && room > 0; ++i)
                for (size_t b = 0; b < k && room > 0; ++b, --room)
                    d.decoded.push_back(body[b]);
            d.consumed += k + 2;
        }
    }
}

}  // namespace

ImgStatus hc_decode_begin(HcDecoder& d, const HcConfig& cfg)
{
    // The configuration is stored only once all checks and the allocation have passed. After a
    // failure expected is therefore 0, hc_decode_room returns 0 and hc_decode_done stays false.
    d = HcDecoder{};
    if (cfg.width < 1 || cfg.height < 1 || cfg.width > 4096 || cfg.height > 4096 ||
        cfg.row_len == 0 || cfg.expected == 0 || cfg.expected > HC_MAX_EXPECTED ||
        cfg.header_len > 1u << 16 ||
        (cfg.palette_len && (cfg.palette_at + cfg.palette_len > cfg.header_len)))
        return ImgError::WRONG_PICTURE;
    // Each layout writes dots of one depth.
    bool depth_fits = false;
    // convert_row writes by layout without looking at the depth; three bytes a dot into a 1-bit
    // picture would run past the row.
    switch (cfg.layout) {
    case HC_ROWS_H:
    case HC_ROWS_HREV:
    case HC_BANDS_V: depth_fits = cfg.bits == 1; break;
    case HC_BOTTOM_UP: depth_fits = cfg.bits == 1 || cfg.bits == 8; break;
    case HC_RGB565:
    case HC_RGB565_UP:
    case HC_XRGB32_UP: depth_fits = cfg.bits == 24; break;
    case HC_PLANES: depth_fits = cfg.bits == 4 && cfg.planes != HC_PLANES_NONE; break;
    }
    const bool runs_fit =
        cfg.rle_kind != HC_RLE_RUNS || cfg.layout == HC_RGB565_UP || cfg.layout == HC_XRGB32_UP;
    if (!depth_fits || !runs_fit || (cfg.planes != HC_PLANES_NONE && cfg.layout != HC_PLANES))
        return ImgError::WRONG_PICTURE;
    // A 4-bit picture gets four entries, not sixteen, as the plane values combine to at most 3.
    uint32_t entries = cfg.bits == 1 ? 2 : cfg.bits == 4 ? 4 : cfg.bits == 8 ? 256 : 0;
    if (ImgStatus s = dib_alloc(d.picture, cfg.width, cfg.height, cfg.bits, entries); !s)
        return s;
    set_palette(d.picture, cfg.bits, cfg);
    d.picture.set_header_u32(DIB_BI_CLRUSED, entries);
    d.picture.set_header_u32(DIB_BI_CLRIMPORTANT, entries);
    d.cfg = cfg;
    d.reply.reserve(cfg.header_len + cfg.expected);
    d.decoded.reserve(cfg.expected);
    return {};
}

size_t hc_decode_room(const HcDecoder& d)
{
    // With a header of 4 and 1000 expected bytes the limit is 4 + 2000 + 500 + 16 = 2520. It rises
    // once a grey reply has doubled expected.
    if (hc_decode_done(d) || d.cfg.expected == 0)
        return 0;
    // Twice the expected length leaves room for a grey reply's second plane and for the
    // control bytes of run-length replies.
    size_t limit = d.cfg.header_len + d.cfg.expected * 2 + d.cfg.expected / 2 + 16;
    return d.reply.size() < limit ? limit - d.reply.size() : 0;
}

int hc_decode_feed(HcDecoder& d, std::span<const uint8_t> bytes, size_t* first_row)
{
    if (d.picture.empty())
        return 0;
    size_t take = std::min(bytes.size(), hc_decode_room(d));
    d.reply.insert(d.reply.end(), bytes.begin(), bytes.begin() + long(take));
    if (!d.header_done) {
        // Waits for at least one byte beyond the header, so the flag, mark and palette reads below
        // find the header complete.
        if (d.reply.size() <= d.cfg.header_len)
            return 0;
        d.header_done = true;
        d.consumed = d.cfg.header_len;
        if (d.cfg.rle_kind == HC_RLE_RUNS)
            d.rle = true;
        else if (d.cfg.rle_flag_at >= 0 && size_t(d.cfg.rle_flag_at) < d.cfg.header_len)
            d.rle = d.reply[size_t(d.cfg.rle_flag_at)] != 0;
        if (d.cfg.palette_len) {
            // Limited to the space between the colour table and the dots, so a long palette cannot
            // overwrite the picture's rows.
            size_t n = std::min<size_t>(d.cfg.palette_len,
                                        size_t(d.picture.bits_offset - d.picture.palette_offset));
            std::memcpy(d.picture.palette(), d.reply.data() + d.cfg.palette_at, n);
        }
        if (d.cfg.layout == HC_PLANES)
            choose_planes(d);
    }
    if (d.rle && d.cfg.rle_kind == HC_RLE_RUNS) {
        header_runs(d);
    } else if (d.rle) {
        run_length(d);
    } else {
        size_t room = d.cfg.expected > d.decoded.size() ? d.cfg.expected - d.decoded.size() : 0;
        size_t n = std::min(d.reply.size() - d.consumed, room);
        d.decoded.insert(d.decoded.end(), d.reply.begin() + long(d.consumed),
                         d.reply.begin() + long(d.consumed + n));
        d.consumed += n;
    }
    // Only full rows count: with row_len 100 and 250 decoded bytes, two rows are ready and the
    // other 50 bytes wait.
    size_t rows = reply_rows(d);
    size_t first = d.rows_done;
    for (; d.rows_done < rows; ++d.rows_done)
        convert_row(d, d.rows_done);
    // Set even if no row was converted; it then names the next row to come.
    if (first_row)
        *first_row = first;
    return int(d.rows_done - first);
}

bool hc_decode_done(const HcDecoder& d)
{
    // The test on expected keeps a decoder that was never begun from counting as done.
    return d.cfg.expected > 0 && d.decoded.size() >= d.cfg.expected;
}

ImgStatus hc_decode_finish(HcDecoder& d, DibImage& out)
{
    if (d.picture.empty())
        return ImgError::NO_PICTURE;
    // A reply marked 'L' was drawn as one plane of value 3, so any nonzero half byte is a set dot
    // and nothing is lost in 1 bit.
    if (d.cfg.planes == HC_PLANES_GREY_BY_MARK && d.reply.size() > 2 && d.reply[2] == 'L') {
        DibImage mono;
        if (ImgStatus s = dib_alloc(mono, d.cfg.width, d.cfg.height, 1, 2); !s)
            return s;
        set_palette(mono, 1, d.cfg);
        for (int y = 0; y < d.cfg.height; ++y) {
            const uint8_t* src = d.picture.row(y);
            for (int x = 0; x < d.cfg.width; ++x) {
                uint8_t v = x & 1 ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
                if (v)
                    set_dot(mono, x, y);
            }
        }
        out = std::move(mono);
        return {};
    }
    // A copy, so the decoder keeps its picture and can be fed further after an early call.
    out = d.picture;
    return {};
}
