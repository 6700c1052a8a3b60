// Frame building and checking.
#include "seriallink/proto_frame.h"

#include <algorithm>

#include "platform/crc16.h"

#include "seriallink/com_config.h"

// Builds the module's two kinds of packet frame in buffers the caller provides and checks received
// ones, and also handles the switch between raw bytes and frames. Builders return 0 before writing
// anything when the data does not fit; checkers compare the announced length with the real size
// before they compute the check.
size_t small_frame_build(uint8_t type, std::span<const uint8_t> data, std::span<uint8_t> out)
{
    size_t n = data.size();
    if (n > size_t(SP_SMALL_MAX) || out.size() < n + 3)
        return 0;
    out[0] = type;
    out[1] = uint8_t(n);
    unsigned sum = type + unsigned(n);
    for (size_t i = 0; i < n; ++i) {
        out[2 + i] = data[i];
        sum += data[i];
    }
    out[2 + n] = uint8_t(sum);
    return n + 3;
}

size_t short_frame_build(uint8_t type, std::span<const uint8_t> data, std::span<uint8_t> out)
{
    size_t n = data.size();
    if (n > size_t(SP_SHORT_MAX) || out.size() < n + 5)
        return 0;
    out[0] = type;
    out[1] = uint8_t(n & 0xFF);
    out[2] = uint8_t(n >> 8);
    for (size_t i = 0; i < n; ++i)
        out[3 + i] = data[i];
    // The CRC is taken from out itself, so header and data must already be in place.
    uint16_t reg = 0xFFFF;
    crc16_feed(reg, std::span<const uint8_t>(out.data(), n + 3));
    out[3 + n] = uint8_t(reg & 0xFF);
    out[4 + n] = uint8_t(reg >> 8);
    return n + 5;
}

std::vector<uint8_t> small_frame_bytes(const SmallFrame& frame)
{
    std::vector<uint8_t> out(frame.data.size() + 3);
    // A refused build returns 0, which shrinks the vector to empty.
    out.resize(small_frame_build(frame.type, frame.data, out));
    return out;
}

bool small_frame_check(std::span<const uint8_t> frame)
{
    if (frame.size() < 3 || frame.size() != size_t(frame[1]) + 3)
        return false;
    unsigned sum = 0;
    // Stops before the last byte, which is the sum itself.
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        sum += frame[i];
    return uint8_t(sum) == frame.back();
}

bool short_frame_check(std::span<const uint8_t> frame)
{
    if (frame.size() < 5)
        return false;
    size_t n = size_t(frame[1]) | size_t(frame[2]) << 8;
    if (frame.size() != n + 5)
        return false;
    // Over header and data, then the check high byte first: a good frame leaves 0.
    uint16_t reg = 0xFFFF;
    // For 14 01 00 49 4B BB the register holds BB4B here; feeding BB, then 4B, brings it to 0.
    crc16_feed(reg, std::span<const uint8_t>(frame.data(), n + 3));
    crc16_update(reg, frame[n + 4]);
    crc16_update(reg, frame[n + 3]);
    return reg == 0;
}

bool proto_version_blocks_switch(std::span<const uint8_t> v)
{
    if (v.size() <= 22)
        return false;
    const auto end = v.end();
    const auto mark =
        (v[0] == 0x1B && v[1] == 'V') ? std::find(v.begin() + 2, end, uint8_t('V')) : end;
    // Text such as "V1.0" matches by its digits at offsets 1 and 3, whatever stands between;
    // "V1.2" does not. The distance test keeps mark[3] inside the reply.
    return mark == end || (end - mark > 3 && mark[1] == '1' && mark[3] == '0');
}

std::vector<uint8_t> proto_switch_command(int protocol)
{
    std::vector<uint8_t> cmd = {0x1B, '&'};
    // The - 1 leaves out the terminating NUL: 2 + 9 + 1 makes 12 bytes.
    cmd.insert(cmd.end(), SP_SWITCH_GUARD, SP_SWITCH_GUARD + sizeof SP_SWITCH_GUARD - 1);
    cmd.push_back(uint8_t(protocol ? 1 : 0));
    return cmd;
}
