// Bounded access to the emulated memory image and its check value.
#include "engine/flash_image.h"

#include <algorithm>

#include "platform/crc16.h"

void flash_reset(FlashImage& f, uint32_t size)
{
    f.bytes.assign(std::min(size, FLASH_MAX_BYTES), 0xFF);
    f.pointer = 0;
    f.changed = false;
    f.overflow = false;
}

void flash_seek(FlashImage& f, uint32_t address)
{
    // Not checked here: an address beyond the image is accepted, and the next read or write
    // handles it.
    f.pointer = address;
}

uint8_t flash_read_byte(FlashImage& f)
{
    if (f.pointer >= f.bytes.size())
        return 0;
    return f.bytes[f.pointer++];
}

bool flash_write_byte(FlashImage& f, uint8_t b)
{
    if (f.pointer >= f.bytes.size())
        return false;
    f.bytes[f.pointer++] = b;
    return true;
}

uint8_t flash_peek(const FlashImage& f, uint32_t address)
{
    return address < f.bytes.size() ? f.bytes[address] : 0;
}

uint32_t flash_read_u16(FlashImage& f, uint32_t address)
{
    flash_seek(f, address);
    // Read in its own statement, because the operands of | have no fixed order and the two bytes
    // could swap. Bytes 0x34, 0x12 give 0x1234.
    const uint32_t lo = flash_read_byte(f);
    return lo | uint32_t(flash_read_byte(f)) << 8;
}

uint32_t flash_read_u24(FlashImage& f, uint32_t address)
{
    flash_seek(f, address);
    uint32_t v = flash_read_byte(f);
    v |= uint32_t(flash_read_byte(f)) << 8;
    return v | uint32_t(flash_read_byte(f)) << 16;
}

FlashCrc flash_crc16(FlashImage& f)
{
    FlashCrc c;
    c.length = flash_read_u16(f, 0);
    // Both check values stay 0 and so compare equal.
    if (c.length == 0xFFFF)
        return c;
    // Bytes beyond the image count as 0, as every read of the image does.
    const size_t inside = std::min<size_t>(c.length, f.bytes.size());
    // The span must not exceed the image. With length 10 and 8 bytes, the loop below adds two
    // zeros.
    c.computed = crc16_value(std::span(f.bytes).first(inside));
    for (size_t i = inside; i < c.length; ++i)
        crc16_update(c.computed, 0);
    // This moves the access pointer, so callers must seek again before reading on.
    c.stored = uint16_t(flash_read_u16(f, c.length));
    return c;
}
