// Upload files written the plain way and the memory modules of both series.
#include "prog_files.h"

#include <algorithm>

#include "platform/text_format.h"
#include "platform/crc16.h"
#include "zolttft/tft_profile.h"
#include "wexo/wexo_rows.h"
#include "wexo/wexo_touch.h"

namespace {

// more must not be out itself: growing out would invalidate the iterators being read.
void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Low byte first. What does not fit the width is dropped silently: 0x8400 in 3 bytes gives 00 84
// 00, 0x12345 in 2 gives 45 23. bytes must be at most 4, as a shift by 32 is undefined.
void put_le(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// One upload record: the bar step, then the write of data at address (letter, width).
void add_record(Bytes& out, int number, char letter, int width, uint32_t address,
                const uint8_t* data, size_t n)
{
    append(out, {0x1B, 'B', 'A', 1, uint8_t(number), 0x1B, '&', uint8_t(letter)});
    put_le(out, address, width);
    // The length field is as wide as the address field: 1024 goes out as 00 04 00 with width 3 and
    // as 00 04 with width 2.
    put_le(out, uint32_t(n), width);
    out.push_back('W');
    out.insert(out.end(), data, data + n);
}

}  // namespace

// An image of n bytes with no ESC in it (the module would read one as a command).
Bytes image_bytes(size_t n, int seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        // i * 7 alone would repeat every 256 bytes; i >> 8 moves each block on by one, so
        // neighbouring records differ and a misplaced one shows. With seed 0, byte 0 is 0 and byte
        // 256 is 1, while byte 77 comes to 0x1B and is replaced.
        b[i] = uint8_t(i * 7 + (i >> 8) + size_t(seed));
        if (b[i] == 0x1B)
            b[i] = 0x1C;
    }
    return b;
}

Bytes TftFile::bytes() const
{
    uint16_t crc = CRC16_XMODEM_START;
    crc16_feed(crc, d);
    crc16_feed(crc, x);
    // Each area is rounded up by itself because no record spans both: 1500 bytes of d and 100 of x
    // make 2 + 1 = 3 records, not 2. The numbering below runs on from D to X, so the last record's
    // number equals this count.
    const size_t records =
        (d.size() + PROG_RECORD - 1) / PROG_RECORD + (x.size() + PROG_RECORD - 1) / PROG_RECORD;
    Bytes out = text_bytes(text_format(
        "#MS0;#AA0;#YA0;#VA0;#TC0;#FT8,1;#TE#TW2,1,1,60,17;program %s\r\n\nT#TP%zu,$%04X;"
        "#TP%zu,$%04X;#FB4,3,8;#BM0;#BR1,0,64,319,90,0,%zu,1;#BR2,0,64,319,90,0,%zu,1;",
        model.c_str(), d.size(), unsigned(x_start), d.size() + x.size(), unsigned(crc), records,
        records));
    int n = 1;
    for (size_t at = 0; at < d.size(); at += PROG_RECORD)
        add_record(out, n++, 'D', 3, uint32_t(at), d.data() + at,
                   std::min(PROG_RECORD, d.size() - at));
    for (size_t at = 0; at < x.size(); at += PROG_RECORD)
        add_record(out, n++, 'X', 3, uint32_t(x_start + at), x.data() + at,
                   std::min(PROG_RECORD, x.size() - at));
    append(out, {0x1B, 'X', 2, 0x1B, '&', 'D', 0, 0, 0, 0, 0, 0, 'J'});
    return out;
}

Bytes WexoFile::bytes() const
{
    uint16_t crc = CRC16_XMODEM_START;
    // The CRC covers the image alone; the touch block is left out of it.
    crc16_feed(crc, image);
    const size_t records = (image.size() + PROG_RECORD - 1) / PROG_RECORD;
    Bytes out = text_bytes("#MS0;#DO0;#DL#TE#TC0;");
    if (touch) {
        TouchFirmware fw{};
        for (size_t i = 0; i < fw.size(); ++i)
            fw[i] = uint8_t(0x40 + i % 64);
        append(out, touch_block(fw));
    }
    append(out, {0x12, 0x0C});
    append(out, text_bytes(text_format("program\r\nWexo418-C\r\n\r\n\033ZTT#TP%zu,$%04X;"
                                       "#BR1,0,48,127,63,0,%zu,1,4;#BR2,0,48,127,63,0,%zu,1,4;",
                                       image.size(), unsigned(crc), records, records)));
    int n = 0;
    for (size_t at = 0; at < image.size(); at += PROG_RECORD) {
        const size_t len = std::min(PROG_RECORD, image.size() - at);
        // The system area is exactly six records long, so no record straddles the border. The one
        // at 6144 gets E address 0, the one at 7168 gets 1024 / 4 = 256.
        if (at < WEXO_SYSTEM_AREA)
            add_record(out, n++, 'O', 2, uint32_t(at), image.data() + at, len);
        else
            add_record(out, n++, 'E', 2, uint32_t((at - WEXO_SYSTEM_AREA) / 4), image.data() + at,
                       len);
    }
    append(out, {0x1B, 'X', 2, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'});
    return out;
}

FakeEepromConfig tft_module(int width, int height)
{
    FakeEepromConfig c;
    c.areas = {{.letter = 'D', .address_bytes = 3}, {.letter = 'X', .address_bytes = 3}};
    c.size_in_kb = true;
    c.memory = 64 * 1024;
    c.ident = fake_ident_long(width, height, 'H', 16, 'A');
    c.rate = 115200;
    return c;
}

FakeEepromConfig wexo_module()
{
    FakeEepromConfig c;
    // Unit and base mirror the E addresses that WexoFile::bytes forms; change both together.
    c.areas = {{.letter = 'O', .address_bytes = 2},
               {.letter = 'E', .address_bytes = 2, .unit = 4, .base = WEXO_SYSTEM_AREA}};
    c.memory = 32 * 1024;
    c.ident = fake_ident_long(128, 64, 'H', 1, 'C');
    c.small = true;
    c.packet = 64;
    c.rate = 115200;
    return c;
}

// A copy of the ZoltTFT profile with just module_rows replaced. It is built on the first call and
// kept in a static, so the returned reference stays valid for later runs.
const CompilerProfile& wexo_rows_profile()
{
    static const CompilerProfile profile = [] {
        CompilerProfile p = zolttft_profile();
        p.module_rows = [] { return module_table(WEXO_TABLE); };
        return p;
    }();
    return profile;
}
