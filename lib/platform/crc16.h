// CRC-16 with polynomial 0x1021, most significant bit first, no reflection, no final XOR: the
// check of the serial protocol's short frames (start 0xFFFF, CRC-16/CCITT-FALSE), and the
// check every compiler of the suite puts over its memory image, which the programmers compare
// with the module's read-back, the simulators compute over their memory image and the
// instrument file stores behind each block (start 0, CRC-16/XMODEM). Only the start value
// differs.
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t CRC16_XMODEM_START = 0;
constexpr uint16_t CRC16_CCITT_START = 0xFFFF;

// One step: feeds byte into the register.
void crc16_update(uint16_t& reg, uint8_t byte);

// Feeds every byte of data into the register and returns it.
uint16_t crc16_feed(uint16_t& reg, std::span<const uint8_t> data);

// The check value of data from a register that starts at start.
uint16_t crc16_value(std::span<const uint8_t> data, uint16_t start = CRC16_XMODEM_START);
