/*
 * Turns the readings of two analog inputs into values, text, bars, replies and macros. The 'V'
 * commands set up a record per channel in the module state, and raw_of supplies the clamped
 * reading that each conversion starts from. The idle pass compares new readings with the previous
 * ones and with the limit windows, then starts macros numbered by channel and event. Switching the
 * inputs off holds back only this idle pass; the commands still read and draw. Limit and
 * comparison states are remembered between passes, so a macro starts on a change rather than on
 * each reading.
 */
#include "engine/display/lom450/lom450k_analog.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/display/font_text.h"
#include "engine/cmd_display.h"
#include "engine/macro_engine.h"
#include "engine/sim_module.h"
#include "engine/cmd_table.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

constexpr int RAW_MAX = 1023;

int32_t saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// a x b, saturated instead of overflowing.
int64_t mul(int64_t a, int64_t b)
{
    int64_t r;
    // The builtin returns true on overflow. A product with a zero factor cannot overflow, so the
    // two signs alone decide which end to saturate to.
    if (!__builtin_mul_overflow(a, b, &r))
        return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                              : std::numeric_limits<int64_t>::max();
}

size_t digits(int64_t v)
{
    // The minus sign counts as a character: -25 gives 3.
    return std::to_string(v).size();
}

// The channel of a 'V' command's channel byte: odd values channel 1 (index 0), even channel 2.
int channel_index(uint8_t b)
{
    return (b - 1) & 1;
}

uint8_t zoom(uint8_t v)
{
    // Wraps into 1..8 instead of clamping: 9 becomes 1 and 0 becomes 8.
    return uint8_t(((v - 1) & 7) + 1);
}

int raw_of(SimModule& m, int ch)
{
    return std::clamp(int(m.ports.analog[size_t(ch)]), 0, RAW_MAX);
}

// A value of the full scale's unit as a raw reading.
int32_t to_raw(const AnalogChannel& c, int64_t v)
{
    // v counts whole units but the full scale counts tenths, hence 1023 x 10. With full scale
    // 2550, 100 gives 1023000 / 2550 = 401. A full scale of 0 or less yields 0 instead of a
    // division.
    return c.full_scale > 0 ? saturate(mul(v, 10230) / c.full_scale) : 0;
}

// 'VK': the limit windows around a and b, t wide on each side.
void set_limits(AnalogChannel& c, uint8_t a, uint8_t b, uint8_t t)
{
    if (c.full_scale <= 0)
        return;
    // 5115 is half of 10230, so t counts half units and only its low five bits are used. With full
    // scale 2550, a = 100 and t = 2 give r = 401 and tol = 4, a window of 397..405. A point and
    // tolerance of 0 give bounds 0 and 0, which limit_change takes as no window.
    const int32_t tol = (t & 31) * 5115 / c.full_scale;
    int32_t r = to_raw(c, a);
    c.limit1_lo = std::max(r - tol, 0);
    c.limit1_hi = std::min(r + tol, RAW_MAX);
    r = to_raw(c, b);
    c.limit2_lo = std::max(r - tol, 0);
    c.limit2_hi = std::min(r + tol, RAW_MAX);
}

// The value drawn right-aligned at x, y in the channel's font, zoom, link mode, pattern,
// rotation and colours, as 'ZR' draws a string.
void draw_value(SimModule& m, int ch, int32_t x, int32_t y)
{
    Lom450kState& s = lom450k_state(m);
    const AnalogChannel& c = s.analog_in.channels[size_t(ch)];
    const std::string text = analog_format(c, analog_value(c, raw_of(m, ch)), true);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    DispCommand cmd(m);
    Display& d = cmd.d;
    const int slot = FONT_SLOT_ANALOG1 + ch;
    TextStyle style;
    style.zoom_x = c.zoom_x;
    style.zoom_y = c.zoom_y;
    style.mode = c.mode;
    style.rotation = c.rotation;
    style.pattern = c.pattern >= 1 && c.pattern <= LOM450_BUILTIN_PATTERNS ? c.pattern : DISP_SOLID;
    // The display's colours are shared with other drawing, so they are saved here and put back
    // after the text is drawn in the channel's own. The window corner set below is not restored by
    // this function.
    const uint8_t fg = d.colour_fg, bg = d.colour_bg;
    d.colour_fg = s.colours.analog[size_t(ch)].fg;
    d.colour_bg = s.colours.analog[size_t(ch)].bg;
    d.win.x1 = x;
    d.win.y1 = y;
    const FontLayout layout = font_string_layout(d, bytes, slot, style, false);
    font_string_block(d, layout, 'R', slot, style);
    d.colour_fg = fg;
    d.colour_bg = bg;
}

// 'VL', 'VO', 'VR', 'VU' ch n r sv ev t p: bar n in the bar colours, its range converted to
// raw / 4, linked.
void define_bar(SimModule& m, const CmdArgs& a, int ch)
{
    const uint8_t direction = a.sub;
    const uint8_t n = a.byte(1);
    const DispRect r = a.rect(2);
    const uint8_t sv = a.byte(3), ev = a.byte(4), t = a.byte(5), p = a.byte(6);
    Lom450kState& s = lom450k_state(m);
    const AnalogChannel& c = s.analog_in.channels[size_t(ch)];
    const Lom450kColours& colours = s.colours;
    DispCommand cmd(m);
    Display& d = cmd.d;
    d.win = r;
    // The range ends are brought to the scale redraw_bars uses, raw / 4: with full scale 2550, 100
    // becomes 401 / 4 = 100 and 255 becomes 1023 / 4 = 255. The cap at 255 matters for a smaller
    // full scale.
    const int i = bar_index(d, n);
    bar_define(d, direction, i, std::min(to_raw(c, sv) / 4, 255), std::min(to_raw(c, ev) / 4, 255),
               t, p, {colours.bar_frame, colours.bar.fg, colours.bar.bg});
    // Stored as 1 or 2, never 0, so that lom450k_bar_set can tell a linked bar from others.
    d.bars[size_t(i)].analog = uint8_t(ch + 1);
}

// 'VB': every bar linked to the channel shows its raw value / 4.
void redraw_bars(SimModule& m, int ch)
{
    const int value = raw_of(m, ch) / 4;
    DispCommand cmd(m);
    Display& d = cmd.d;
    for (size_t i = 0; i < d.bars.size(); ++i)
        if (d.bars[i].direction && d.bars[i].analog == ch + 1)
            bar_set_value(d, int(i), value);
}

void reply_scaled(SimModule& m, int ch)
{
    const AnalogChannel& c = lom450k_state(m).analog_in.channels[size_t(ch)];
    const int32_t v = analog_scaled(c, raw_of(m, ch));
    // The value goes out low byte first: a raw 1023 at full scale 2550 is sent as F6 09.
    const uint8_t data[3] = {uint8_t(ch + 1), uint8_t(v), uint8_t(v >> 8)};
    sim_reply(m, 'D', data);
}

void reply_text(SimModule& m, int ch)
{
    const AnalogChannel& c = lom450k_state(m).analog_in.channels[size_t(ch)];
    const std::string text = analog_format(c, analog_value(c, raw_of(m, ch)), false);
    std::vector<uint8_t> data{uint8_t(ch + 1)};
    data.insert(data.end(), text.begin(), text.end());
    // A width of 255 plus the channel byte would make 256 bytes, so the text then loses its last
    // character.
    if (data.size() > 255)
        data.resize(255);
    sim_reply(m, 'V', data);
}

// Limit window state of a raw reading: 1 below, 2 above, 0 inside; the change, or 0.
int limit_change(int raw, int32_t lo, int32_t hi, uint8_t& state, int& position)
{
    // `position` reports where the reading is now, even when nothing changed; the return value
    // reports only a newly reached side. Returning inside leaves `state` alone: with a window of
    // 100..200, the readings 90, 150, 90, 210 return 1, 0, 0, 2.
    position = 0;
    if (lo == 0 && hi == 0)
        return 0;
    position = raw < lo ? 1 : raw > hi ? 2 : 0;
    if (position == 0 || position == state)
        return 0;
    state = uint8_t(position);
    return position;
}

}  // namespace

int32_t analog_value(const AnalogChannel& c, int raw)
{
    // The 512 is about half the divisor and rounds a positive product to the nearest step: raw 512
    // with gain 2550 gives 1306112 / 1023 = 1276.
    return saturate((mul(raw, c.gain) + 512) / RAW_MAX + c.offset);
}

int32_t analog_scaled(const AnalogChannel& c, int raw)
{
    return saturate((mul(raw, c.full_scale) + 512) / RAW_MAX);
}

void analog_calibrate_points(AnalogChannel& c, const AnalogNumber* n, int count)
{
    // Input points count in tenths: a number without a point is taken x 10.
    auto input = [](const AnalogNumber& v) {
        return v.point ? int64_t(v.value) : mul(v.value, 10);
    };
    if (count < 2)
        return;
    int64_t r1 = input(n[0]), v1 = n[1].value;
    // Taken as soon as the first pair is there, so a text ending after it still changes the
    // decimals. The point character changes only if one was typed.
    c.decimals = uint8_t(std::clamp(n[1].decimals, 0, 255));
    if (n[1].point)
        c.point = n[1].point;
    if (count < 4)
        return;
    int64_t r2 = input(n[2]), v2 = n[3].value;
    // Puts the lower input first and moves its value along, so the points may be given in either
    // order.
    if (r2 < r1) {
        std::swap(r1, r2);
        std::swap(v1, v2);
    }
    if (n[3].point) {
        c.decimals = uint8_t(std::clamp(n[3].decimals, 0, 255));
        c.point = n[3].point;
    }
    // Equal raw points, or a second one of 0, give no gain: the record keeps it.
    if (r1 >= r2 || r2 == 0)
        return;
    // k is how much the value rises from input 0 to r1, so v1 - k is the value at input 0. The
    // points 50=0 and 250=100 become inputs 500 and 2500: k = 25, offset = -25 and gain = 125 *
    // 2550 / 2500 = 127.
    const int64_t k = mul(r1, v2 - v1) / (r2 - r1);
    const int32_t offset = saturate(v1 - k);
    const int32_t gain = saturate(mul(v2 + k - v1, c.full_scale) / r2);
    c.offset = offset;
    c.gain = gain;
    // The value at raw 1023, and the offset is the one at raw 0. The text width has to hold the
    // longer of the two, plus a place for the point.
    const int64_t top = int64_t(gain) + offset;
    c.negative = top < 0 || offset < 0;
    const size_t width = std::max(digits(top), digits(offset)) + (c.decimals > 0 ? 1 : 0);
    c.width = uint8_t(std::min<size_t>(width, 255));
}

std::string analog_format(const AnalogChannel& c, int64_t value, bool escapes)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    const size_t d = c.decimals;
    if (d > 0) {
        // Zeros are added until one digit stands before the point: 5 with two decimals becomes 005
        // and then 0.05.
        if (digits.size() <= d)
            digits.insert(0, d + 1 - digits.size(), '0');
        digits.insert(digits.size() - d, 1, char(c.point));
    }
    if (value < 0)
        digits.insert(0, 1, '-');
    const size_t free = digits.size() < c.width ? c.width - digits.size() : 0;
    if (!escapes)
        return std::string(free, ' ') + digits;
    if (free == 0)
        return digits;
    // With width 5, the text 0.05 has one free place and becomes \X0\W0.05.
    return "\\X" + std::string(free, '0') + "\\W" + digits;
}

void lom450k_analog_power_on(SimModule& m)
{
    lom450k_state(m).analog_in = Lom450kAnalog{};
}

void lom450k_bar_set(SimModule& m, uint8_t n, uint8_t v)
{
    DispCommand cmd(m);
    Display& d = cmd.d;
    const int i = bar_index(d, n);
    const BarRecord& b = d.bars[size_t(i)];
    int value = v;
    // The link is followed only on a defined bar; otherwise the value given by the command is
    // shown.
    if (b.direction && (b.analog == 1 || b.analog == 2))
        value = raw_of(m, b.analog - 1) / 4;
    bar_set_value(d, i, value);
}

void lom450k_cmd_analog(SimModule& m, const CmdArgs& args)
{
    const uint8_t sub = args.sub;
    Lom450kAnalog& a = lom450k_state(m).analog_in;
    const uint8_t b = args.byte(0);
    // Handled before the channel is worked out, because here the byte is an on/off flag.
    if (sub == 'A') {
        a.on = (b & 1) != 0;
        return;
    }
    const int ch = channel_index(b);
    AnalogChannel& c = a.channels[size_t(ch)];
    switch (sub) {
    case 'B': redraw_bars(m, ch); break;
    case 'D': reply_scaled(m, ch); break;
    case 'S': reply_text(m, ch); break;
    case 'T': break;  // formats the value and keeps nothing of it
    case 'E':
        // The module's current byte is read after the number has been parsed, so it is the byte
        // that ended it; analog_calibrate uses it to decide whether another number follows.
        analog_calibrate(c, [&] {
            const SimDecimal v = sim_parse_decimal(m);
            return AnalogNumber{v.value, v.decimals, v.point, m.current};
        });
        break;
    case 'G': draw_value(m, ch, args.point(1).x, args.point(1).y); break;
    case 'K': set_limits(c, args.byte(1), args.byte(2), args.byte(3)); break;
    case 'L':
    case 'O':
    case 'R':
    case 'U': define_bar(m, args, ch); break;
    case 'F': {
        DispCommand cmd(m);
        font_select(cmd.d, args.byte(1), FONT_SLOT_ANALOG1 + ch);
        break;
    }
    case 'Z':
        c.zoom_x = zoom(args.byte(1));
        c.zoom_y = zoom(args.byte(2));
        break;
    case 'V': c.mode = args.byte(1) & 7; break;
    case 'M': c.pattern = args.byte(1); break;
    case 'W': c.rotation = args.byte(1) & 3; break;
    case '@': sim_parse_decimal(m); break;  // a number the module reads and keeps no use for
    default: break;
    }
}

void lom450k_analog_events(SimModule& m)
{
    Lom450kAnalog& a = lom450k_state(m).analog_in;
    SimPorts& ports = m.ports;
    // Works on a snapshot of the change bits. While the inputs are off the bits stay pending, so a
    // change made meanwhile is looked at once they are on.
    const uint8_t changed = ports.analog_changed;
    if (!a.on || changed == 0)
        return;
    int raw[2];
    for (int ch = 0; ch < 2; ++ch) {
        // Filled in before the skip below, since the comparison after the loop needs both
        // readings.
        raw[ch] = raw_of(m, ch);
        const uint8_t bit = ch == 0 ? 0x01 : 0x10;
        const int previous = ports.analog_previous[size_t(ch)];
        if (!(changed & bit) || raw[ch] == previous)
            continue;
        AnalogChannel& c = a.channels[size_t(ch)];
        // Channel 1 uses macros 0 to 8 and channel 2 uses 10 to 18, leaving 9 and 19 for the
        // comparison. Offset 0 is any change, 1 a fall and 2 a rise; equal readings were skipped
        // above.
        const uint32_t base = ch == 0 ? 0 : 10;
        macro_start_kind(m, MACRO_ANALOG, base);
        macro_start_kind(m, MACRO_ANALOG, base + (raw[ch] >= previous ? 2 : 1));
        int q, r;
        // Both windows are evaluated before their macros start, as the combined events need s, p
        // and the positions q and r together.
        const int s = limit_change(raw[ch], c.limit1_lo, c.limit1_hi, c.limit1_state, q);
        const int p = limit_change(raw[ch], c.limit2_lo, c.limit2_hi, c.limit2_state, r);
        if (s == 1)
            macro_start_kind(m, MACRO_ANALOG, base + 3);
        if (p == 1)
            macro_start_kind(m, MACRO_ANALOG, base + 5);
        if (p == 2)
            macro_start_kind(m, MACRO_ANALOG, base + 6);
        if (s == 2)
            macro_start_kind(m, MACRO_ANALOG, base + 4);
        if (s == 1 || p == 2)
            macro_start_kind(m, MACRO_ANALOG, base + 7);
        // Between the windows: above the first and below the second, with at least one of these
        // newly reached. With windows 100..200 and 300..400, going from 50 to 250 gives s = 2 and
        // r = 1, so offsets 4 and 8 start.
        if ((s == 2 && r == 1) || (p == 1 && q == 2))
            macro_start_kind(m, MACRO_ANALOG, base + 8);
    }
    // Equal readings leave `compare` as it is, so the macro does not start again when the same
    // channel goes back below the other.
    if (raw[0] < raw[1] && a.compare != 1) {
        macro_start_kind(m, MACRO_ANALOG, 9);
        a.compare = 1;
    } else if (raw[1] < raw[0] && a.compare != 2) {
        macro_start_kind(m, MACRO_ANALOG, 19);
        a.compare = 2;
    }
    // Clears only the bits from the snapshot, so one set during this pass remains for the next.
    ports.analog_changed.fetch_and(uint8_t(~changed));
}
