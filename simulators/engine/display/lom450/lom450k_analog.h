// The LOM450K-E's two analog inputs: per channel a record with two-point scaling (gain and
// offset from the calibration text of 'VE'), two limit windows, the text form of the value
// (width, decimals, point) and how it is drawn (font, zoom, link mode, pattern, rotation and
// the colours of 'FV'); the 'V' commands that set, report and draw them and the bars linked
// to a channel; and the analog macros the idle pass starts when the panel moves an input.
//
// A raw value is 0..1023 (the panel's slider); the channel's value is
// (raw x gain + 512) / 1023 + offset, shown with the record's decimals. Calibration points
// count their input in tenths of the full scale's unit (full scale 2550 = raw 1023).
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct SimModule;
struct CmdArgs;

constexpr int LOM450K_ANALOG_FULL_SCALE = 2550;

struct AnalogChannel {
    int32_t full_scale = LOM450K_ANALOG_FULL_SCALE;
    // Limit windows in raw values; a window whose bounds are both 0 is not set.
    int32_t limit2_hi = 0, limit2_lo = 0;
    int32_t limit1_hi = 0, limit1_lo = 0;
    int32_t gain = LOM450K_ANALOG_FULL_SCALE;
    int32_t offset = 0;
    uint8_t limit2_state = 0;  // 0, 1 below, 2 above
    uint8_t limit1_state = 0;
    uint8_t width = 5;  // characters of the value's text
    uint8_t decimals = 1;
    uint8_t point = '.';
    bool negative = false;           // the value can be negative
    uint8_t zoom_x = 1, zoom_y = 1;  // 'VZ'
    uint8_t mode = 4;                // 'VV': link mode of the drawn value
    uint8_t pattern = 0;             // 'VM'
    uint8_t rotation = 0;            // 'VW'
};

struct Lom450kAnalog {
    std::array<AnalogChannel, 2> channels{};
    bool on = false;      // 'VA'
    uint8_t compare = 0;  // 1: channel 1 below channel 2, 2: the other way round
};

// The channel's value of a raw reading (saturated to 32 bits).
int32_t analog_value(const AnalogChannel& c, int raw);
// (raw x full scale + 512) / 1023, the reading in tenths as 'VD' reports it.
int32_t analog_scaled(const AnalogChannel& c, int raw);

// Calibrates from two points "r1=v1 r2=v2" read by next_number (the number, its decimals,
// its point character or 0, and the byte that ended it). A text that ends early leaves the
// record as far as it was changed; two equal raw points, or a second one of 0, leave gain and
// offset as they were.
struct AnalogNumber {
    int32_t value = 0;
    int decimals = 0;
    uint8_t point = 0;
    uint8_t end = 0;
};
template <class Next> void analog_calibrate(AnalogChannel& c, Next next_number);
void analog_calibrate_points(AnalogChannel& c, const AnalogNumber* numbers, int count);

// The value as text of the record's width (wider when its digits need more): the digits of
// |value| with the point before the last `decimals` ones, a '-' before a negative value,
// padded on the left with spaces; with `escapes` the padding is "\X", a '0' per free place
// and "\W" (drawn in the background colour, so an older, longer value is covered).
std::string analog_format(const AnalogChannel& c, int64_t value, bool escapes);

// Group 'V' by the sub-letter.
void lom450k_cmd_analog(SimModule& m, const CmdArgs& a);
// 'BA' on the LOM450K-E: a bar linked to a channel shows the channel's raw value / 4 instead
// of v.
void lom450k_bar_set(SimModule& m, uint8_t n, uint8_t v);
// Power-on: the records as above, analog inputs off.
void lom450k_analog_power_on(SimModule& m);
// The idle pass: the analog macros of the channels the panel changed (analog inputs on).
void lom450k_analog_events(SimModule& m);

template <class Next> void analog_calibrate(AnalogChannel& c, Next next_number)
{
    AnalogNumber n[4];
    int count = 0;
    for (; count < 4; ++count) {
        n[count] = next_number();
        const uint8_t end = n[count].end;
        // r1 and r2 go on only at '='; v1 only before the end of the line.
        if ((count % 2 == 0 && end != '=') || (count == 1 && end < 0x20)) {
            ++count;
            break;
        }
    }
    analog_calibrate_points(c, n, count);
}
