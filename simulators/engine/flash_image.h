// The emulated module's EEPROM or data flash: one byte array with one access pointer.
//
// All reads and writes go through the pointer and are bounded by the array: a read at or
// beyond the end gives 0 and does not advance, a write there stores nothing and fails.
// Table entries and macro positions that point outside the image therefore read as zeros
// and can never reach memory outside it, whatever an upload wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest image the engine allocates (the largest size the size code of the data-flash
// models can name). Settings and image files beyond it are cut to it.
constexpr uint32_t FLASH_MAX_BYTES = 16u * 1024u * 1024u;

struct FlashImage {
    std::vector<uint8_t> bytes;  // the memory from address 0; empty bytes are 0xFF
    uint32_t pointer = 0;        // offset of the next access
    bool changed = false;        // programmed by an upload: write the image file back
    bool overflow = false;       // Zolt436-D: a programming record did not fit
};

// Gives the image size bytes (capped at FLASH_MAX_BYTES), all 0xFF; pointer 0, unchanged.
void flash_reset(FlashImage& f, uint32_t size);

inline uint32_t flash_size(const FlashImage& f)
{
    return uint32_t(f.bytes.size());
}

void flash_seek(FlashImage& f, uint32_t address);
// The byte at the pointer, which advances; 0 (no advance) beyond the image.
uint8_t flash_read_byte(FlashImage& f);
// Stores b at the pointer, which advances; false (nothing stored) beyond the image.
bool flash_write_byte(FlashImage& f, uint8_t b);

// Little-endian numbers at an address (moves the pointer): 16-bit and 24-bit.
uint32_t flash_read_u16(FlashImage& f, uint32_t address);
uint32_t flash_read_u24(FlashImage& f, uint32_t address);
// The byte at an address without moving the pointer (0 beyond the image).
uint8_t flash_peek(const FlashImage& f, uint32_t address);

// The Zolt436-D's check value of the image: CRC-16/XMODEM over the bytes 0..n-1, where n
// is the 16-bit length word at offset 0 (0xFFFF: empty image, both check values 0).
struct FlashCrc {
    uint32_t length = 0xFFFF;  // the length word
    uint16_t computed = 0;
    uint16_t stored = 0;  // the 16-bit value at offset n
};
FlashCrc flash_crc16(FlashImage& f);
