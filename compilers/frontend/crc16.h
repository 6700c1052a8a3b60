// CRC-16/XMODEM, the check every compiler of the suite puts over its memory image and the
// programmers compare with the module's read-back: polynomial 0x1021, no reflection, no
// final XOR. The register's start value is the caller's (the compilers start at 0).
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t CRC16_START = 0;

// One step: feeds byte into the register.
void crc16_update(uint16_t& reg, uint8_t byte);

// Feeds every byte of data into the register and returns it.
uint16_t crc16_feed(uint16_t& reg, std::span<const uint8_t> data);
