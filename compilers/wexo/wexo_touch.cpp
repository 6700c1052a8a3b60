// The touch-controller firmware file and block.
#include "wexo/wexo_touch.h"

#include "platform/ascii.h"

// Each value takes five bytes with its comma, so value i starts at 5 * i. When it returns false,
// out may already hold the values read before the fault.
bool touch_parse(std::span<const uint8_t> file, TouchFirmware& out)
{
    if (file.size() != TOUCH_FILE_SIZE)
        return false;
    for (size_t i = 0; i < TOUCH_FIRMWARE_SIZE; ++i) {
        const uint8_t* v = file.data() + 5 * i;
        const int high = ascii_hex_value(v[2]), low = ascii_hex_value(v[3]);
        if (v[0] != '0' || v[1] != 'x' || high < 0 || low < 0)
            return false;
        // The last value has no comma, and v[4] would lie just past the end of the file.
        if (i + 1 < TOUCH_FIRMWARE_SIZE && v[4] != ',')
            return false;
        // The digits '3' and 'F' give 3 << 4 | 15 = 63.
        out[i] = uint8_t(high << 4 | low);
    }
    return true;
}

std::vector<uint8_t> touch_block(std::span<const uint8_t> firmware)
{
    const std::string_view intro(TOUCH_BLOCK_INTRO);
    std::vector<uint8_t> block(intro.begin(), intro.end());
    block.insert(block.end(), firmware.begin(), firmware.end());
    for (char c : std::string_view("Ready"))
        block.push_back(uint8_t(c));
    return block;
}
