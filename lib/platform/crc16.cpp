// CRC-16, polynomial 0x1021, bit by bit.
#include "platform/crc16.h"

void crc16_update(uint16_t& reg, uint8_t byte)
{
    // The byte enters at the top, so its highest bit is tested first.
    reg ^= uint16_t(byte << 8);
    // From register 0, byte 0x01 shifts to 0x8000, then becomes 0x1021.
    for (int bit = 0; bit < 8; ++bit)
        reg = (reg & 0x8000) ? uint16_t((reg << 1) ^ 0x1021) : uint16_t(reg << 1);
}

uint16_t crc16_feed(uint16_t& reg, std::span<const uint8_t> data)
{
    for (uint8_t byte : data)
        crc16_update(reg, byte);
    return reg;
}

uint16_t crc16_value(std::span<const uint8_t> data, uint16_t start)
{
    return crc16_feed(start, data);
}
