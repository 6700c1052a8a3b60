// Fetching bytes, reading parameters and queueing replies on the firmware thread.
#include "engine/sim_reader.h"

#include <utility>
#include <vector>

#include "fw_internal.h"
#include "platform/ascii.h"
#include "engine/sim_module.h"

namespace {

bool pending_stop(const SimModule& m)
{
    return m.reset.load(std::memory_order_relaxed) || m.quit.load(std::memory_order_relaxed);
}

}  // namespace

bool sim_stop_pending(const SimModule& m)
{
    return pending_stop(m);
}

bool sim_try_fetch_byte(SimModule& m)
{
    // With m.sync set, a positive budget loses one per call. The call that brings it to 0 sets
    // quit, so that same call already yields the zero byte below. A budget that starts at 0 never
    // ends anything.
    if (m.sync && m.sync_budget > 0 && --m.sync_budget == 0)
        m.quit = true;
    // Checked before the macro and the ring, so a pending stop consumes no input. m.worked stays
    // unset, since the zero is made up here.
    if (pending_stop(m)) {
        m.current = 0;
        return true;
    }
    if (macro_running(m)) {
        m.current = macro_fetch_byte(m);
        m.worked = true;
        return true;
    }
    const int b = m.input.get();
    if (b < 0)
        return false;
    sim_bell_input_taken(m);  // a COM link holding the host back may let it send again
    m.current = uint8_t(b);
    m.worked = true;
    return true;
}

uint8_t sim_wait_byte(SimModule& m)
{
    while (!sim_try_fetch_byte(m))
        fw_block(m);
    return m.current;
}

uint8_t sim_fetch_letter(SimModule& m)
{
    uint8_t b = sim_wait_byte(m);
    // Clearing bit 5 turns 'a' (0x61) into 'A' (0x41). The range test keeps other bytes whole: '{'
    // (0x7B) would otherwise become '['.
    if (b >= 'a' && b <= 'z')
        b = uint8_t(b & ~0x20);
    m.current = b;
    return b;
}

uint32_t sim_parse_number(SimModule& m)
{
    uint8_t b = sim_wait_byte(m);
    // The stop test inside is what ends this loop: a stop makes each read return 0, which is
    // neither a digit nor '$'. The digit loops below need no such test, because that 0 ends them.
    while (!(b >= '0' && b <= '9') && b != '$') {
        if (pending_stop(m))
            return 0;
        b = sim_wait_byte(m);
    }
    uint32_t value = 0;
    if (b == '$') {
        for (;;) {
            b = sim_wait_byte(m);
            const int d = ascii_hex_value(b);
            if (d < 0)
                break;
            value = value * 16 + uint32_t(d);
        }
    } else {
        while (b >= '0' && b <= '9') {
            value = value * 10 + uint32_t(b - '0');
            b = sim_wait_byte(m);
        }
    }
    return value;  // the byte that ended the number has been consumed
}

uint8_t sim_param_byte(SimModule& m)
{
    // After '#' the cast keeps the low 8 bits, so 300 is taken as 44.
    if (m.introducer == SIM_HASH)
        return uint8_t(sim_parse_number(m));
    return sim_wait_byte(m);
}

uint16_t sim_param_word(SimModule& m)
{
    uint32_t v = 0;
    if (m.introducer == SIM_HASH) {
        v = sim_parse_number(m);
    } else {
        // The low byte is read in its own statement because the two operands of | may be evaluated
        // in either order, which could swap the bytes.
        const uint32_t lo = sim_wait_byte(m);
        v = lo | uint32_t(sim_wait_byte(m)) << 8;
    }
    // After ESC, FF FF gives 32767. After '#', the number has already wrapped at 32 bits before
    // this limit: 4294967297 arrives as 1.
    return uint16_t(v > 32767u ? 32767u : v);
}

SimPoint sim_read_point(SimModule& m)
{
    SimPoint p;
    if (m.model.word_coordinates) {
        p.x = sim_param_word(m);
        // The mask applies to the limited word and before the height check: 300 becomes 44, while
        // 40000 becomes 32767 and then 255.
        p.y = sim_param_word(m) & 0xFF;
    } else {
        p.x = sim_param_byte(m);
        p.y = sim_param_byte(m);
    }
    // Only the upper edge needs a check, as both readers return unsigned values.
    if (p.x >= m.model.width)
        p.x = m.model.width - 1;
    if (p.y >= m.model.height)
        p.y = m.model.height - 1;
    return p;
}

SimRect sim_read_rect(SimModule& m)
{
    const SimPoint a = sim_read_point(m);
    const SimPoint b = sim_read_point(m);
    SimRect r{a.x, a.y, b.x, b.y};
    // Each axis is ordered on its own, so any two opposite corners will do: (50,10) and (20,30)
    // give 20,10,50,30.
    if (r.x1 > r.x2)
        std::swap(r.x1, r.x2);
    if (r.y1 > r.y2)
        std::swap(r.y1, r.y2);
    return r;
}

uint8_t sim_colour_param(SimModule& m, uint8_t setting)
{
    return sim_colour_merge(setting, sim_param_byte(m));
}

uint8_t sim_colour_merge(uint8_t setting, uint8_t b)
{
    // A value below 0x80 replaces the whole setting. The higher ones change a part: 0x80..0x8F and
    // 0xC0 replace bits 0 to 3 and 6, while 0xC8, 0xD8, 0xE8 and 0xF8 replace bits 4 and 5. With
    // setting 0x35, 0x82 gives 0x32 and 0xD8 gives 0x15. Other values leave the setting as it is.
    if (b < 0x80)
        return b;
    if (b == 0xFF)
        return setting;
    if ((b & 0xF0) == 0x80 || b == 0xC0)
        return uint8_t((setting & 0x30) | (b & 0x4F));
    if ((b & 0xCF) == 0xC8)
        return uint8_t((setting & 0x4F) | (b & 0x30));
    return setting;
}

SimDecimal sim_parse_decimal(SimModule& m)
{
    SimDecimal d;
    uint8_t b = sim_wait_byte(m);
    while (b != '-' && !(b >= '0' && b <= '9')) {
        if (pending_stop(m))
            return d;
        b = sim_wait_byte(m);
    }
    bool negative = false;
    if (b == '-') {
        negative = true;
        b = sim_wait_byte(m);
    }
    bool point = false;
    for (;; b = sim_wait_byte(m)) {
        if (b >= '0' && b <= '9') {
            // Computed unsigned, so that too many digits wrap instead of overflowing a signed
            // value.
            d.value = int32_t(uint32_t(d.value) * 10u + uint32_t(b - '0'));
            if (point)
                ++d.decimals;
        } else if (b == '.' || b == ',') {
            // A further point restarts the count of decimals but keeps the digits: "1.2.5" gives
            // 125 with 1 decimal.
            point = true;
            d.point = b;
            d.decimals = 0;
        } else {
            break;
        }
    }
    if (negative)
        d.value = int32_t(0u - uint32_t(d.value));
    return d;
}

bool sim_reply_byte(SimModule& m, uint8_t b)
{
    return sim_reply_bytes(m, {&b, 1});
}

bool sim_reply_bytes(SimModule& m, std::span<const uint8_t> bytes)
{
    // Once a reset is pending the command only runs out on zeros: what it still sends is no
    // answer of the module, and the restart would have cut it off. Answers queued before the
    // reset stay for the host.
    if (m.reset.load(std::memory_order_relaxed))
        return false;
    const bool queued = m.output.write(bytes) == bytes.size();  // a full ring drops the rest
    // Done even when the write came up short, because the bytes that did fit are waiting for the
    // host.
    sim_bell_output(m);
    m.observer->on_output();
    return queued;
}

bool sim_reply(SimModule& m, uint8_t letter, std::span<const uint8_t> data)
{
    // One write, so that a reset never leaves the host a head without its data.
    std::vector<uint8_t> packet{SIM_ESC, letter, uint8_t(data.size())};
    packet.insert(packet.end(), data.begin(), data.end());
    return sim_reply_bytes(m, packet);
}
