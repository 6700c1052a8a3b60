// The colours of the simulated LCD: 36 records (type x polariser x backlight colour), each
// with the set pixel, the clear pixel and the glass border at full, half and no backlight,
// the three standard variants of the View menu, and the mix of a record at a brightness.
// No Qt: the view and the demo's screen writer share it.
#pragma once

#include <cstdint>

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

// The type a standard variant (0..2) sets; the custom variant and values outside 0..3 keep
// `current` (a variant outside 0..3 is treated as variant 0 by lcd_variant_type).
LcdType lcd_variant_type(int variant, const LcdType& current);

// The colours of a record at mix value m: 0 no backlight, 1 (or 100) full, 50 half, the
// values between mixed linearly (off..half below 50, half..full above).
LcdColours lcd_mix(int record, int m);
