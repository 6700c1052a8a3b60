// The colours of the simulated LCD: 36 records (type x polariser x backlight colour), each
// with the set pixel, the clear pixel and the glass border at full, half and no backlight,
// and the mix of a record at a brightness. A model's description lists the colours in which
// its LCD differs from the table. No Qt: the view and the demo's screen writer share it.
#pragma once

#include <cstdint>
#include <span>

constexpr int LCD_RECORDS = 36;
constexpr int LCD_VARIANT_CUSTOM = 3;

// Colours as 0xRRGGBB.
struct LcdColours {
    uint32_t set = 0;
    uint32_t clear = 0;
    uint32_t border = 0;
};

struct LcdType {
    int type = 1;       // 0 FSTN, 1 STN blue, 2 STN yellow/green
    int polariser = 1;  // 0 positive, 1 negative
    int backlight = 0;  // 0 CFL white, 1 LED white, 2 yellow/green, 3 red, 4 blue, 5 amber
};

// The record index of a type (out-of-range fields are limited to their ranges).
int lcd_record_index(const LcdType& t);

// One colour of the table replaced: the record, the slot (0..2 set pixel at full, half and
// no backlight, 3..5 clear pixel, 6..8 border) and the colour.
struct LcdOverride {
    int record;
    int slot;
    uint32_t rgb;
};

// The colours of a record at mix value m: 0 no backlight, 1 (or 100) full, 50 half, the
// values between mixed linearly (off..half below 50, half..full above).
LcdColours lcd_mix(int record, int m, std::span<const LcdOverride> overrides = {});
