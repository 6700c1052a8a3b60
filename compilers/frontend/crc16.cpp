// CRC-16/XMODEM. The step is the same one the serial protocol's CRC-16/CCITT-FALSE takes;
// only the start value differs, so both share it.
#include "frontend/crc16.h"

#include "seriallink/proto_frame.h"

void crc16_update(uint16_t& reg, uint8_t byte)
{
    proto_crc16(reg, byte);
}

uint16_t crc16_feed(uint16_t& reg, std::span<const uint8_t> data)
{
    for (uint8_t byte : data)
        crc16_update(reg, byte);
    return reg;
}
