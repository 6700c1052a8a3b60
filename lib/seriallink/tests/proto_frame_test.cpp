/*
 * Pins down both frame forms byte by byte: the builders are compared with written-out hex and with
 * the fixture's own plain_ builders, and the checkers are given whole and damaged frames. A small
 * frame is type, one length byte, data and a one-byte sum; a short frame has a two-byte length and
 * ends in a CRC-16, both low byte first. A builder that cannot make its frame gives length 0,
 * which the tests see as an empty result.
 */
#include "platform/crc16.h"
#include "seriallink/proto_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "seriallink/com_config.h"
#include "support/pty_module.h"

namespace {

TEST(ProtoFrame, SmallFramesAreByteExact)
{
    struct Case {
        uint8_t type;
        Bytes data;
        const char* frame;
    };
    // The last byte is the sum of those before it, modulo 256: 12+01+49 = 5C, and 11+02+FF+FF =
    // 211 leaves 11.
    const Case cases[] = {
        {SP_DC2, {'I'}, "12 01 49 5C"},
        {SP_DC2, {'R'}, "12 01 52 65"},
        {SP_DC2, {'G', 1}, "12 02 47 01 5C"},
        {SP_DC1, {' '}, "11 01 20 32"},
        {SP_DC1, {0x1B, 'Z', 'T'}, "11 03 1B 5A 54 DD"},
        {SP_DC2, {'A', 'S', 7}, "12 03 41 53 07 B0"},
        {SP_DC1, {}, "11 00 11"},
        {SP_DC2, {}, "12 00 12"},
        {SP_DC1, {0xFF, 0xFF}, "11 02 FF FF 11"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex_of(small_frame_bytes({c.type, c.data})), c.frame);
        EXPECT_EQ(hex_of(plain_small_frame(c.type, c.data)), c.frame);  // the fixture agrees
        EXPECT_TRUE(small_frame_check(hex(c.frame))) << c.frame;
    }
}

// A short frame built into a buffer as large as the largest frame, as the sender builds it.
Bytes short_frame_of(uint8_t type, const Bytes& data)
{
    std::array<uint8_t, SP_FRAME_MAX> out{};
    // A refused build returns 0, so the result is empty then, not a buffer full of zeros.
    return Bytes(out.begin(), out.begin() + long(short_frame_build(type, data, out)));
}

TEST(ProtoFrame, ShortFramesAreByteExact)
{
    EXPECT_EQ(hex_of(short_frame_of(SP_DC4, {'I'})), "14 01 00 49 4B BB");
    EXPECT_TRUE(short_frame_check(hex("14 01 00 49 4B BB")));
    // 300 is 0x012C, so both length bytes are in use: 2C, then 01. The size is 3 + 300 + 2 = 305.
    Bytes big(300, 0x5A);
    Bytes frame = short_frame_of(SP_DC3, big);
    ASSERT_EQ(frame.size(), 305u);
    EXPECT_EQ(frame[1], 0x2C);
    EXPECT_EQ(frame[2], 0x01);
    EXPECT_EQ(frame, plain_short_frame(SP_DC3, big));
    EXPECT_TRUE(short_frame_check(frame));
    EXPECT_EQ(hex_of(short_frame_of(SP_DC3, {})), hex_of(plain_short_frame(SP_DC3, {})));
}

TEST(ProtoFrame, Crc16CcittFalse)
{
    uint16_t reg = CRC16_CCITT_START;
    const std::string check = "123456789";
    crc16_feed(reg, std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size()));
    EXPECT_EQ(reg, 0x29B1);
    reg = CRC16_CCITT_START;
    crc16_update(reg, 0x14);
    crc16_update(reg, 0x01);
    crc16_update(reg, 0x00);
    crc16_update(reg, 'I');
    // The CRC covers type, length and data; 0xBB4B goes onto the line as 4B BB, as in the short
    // 'I' frame above.
    EXPECT_EQ(reg, 0xBB4B);
    reg = CRC16_CCITT_START;
    crc16_feed(reg, {});
    EXPECT_EQ(reg, 0xFFFF);
}

TEST(ProtoFrame, DamagedFramesFailTheirCheck)
{
    const char* bad[] = {
        "12 01 49 5D",     // sum off by one
        "12 01 49",        // cut short
        "12 02 49 5C",     // length says more than there is
        "12 01 49 5C 00",  // one byte too many
        "",
        "14 01 00 49 BB 4B",  // check bytes swapped
        "14 01 00 48 4B BB",  // data changed
        "14 02 00 49 4B BB",  // length changed
        "14 01",
    };
    for (const char* f : bad) {
        Bytes b = hex(f);
        // Types 0x11 and 0x12 mark small frames. The empty input has no type byte and goes to
        // short_frame_check, which must refuse it.
        bool small = !b.empty() && b[0] < 0x13;
        EXPECT_FALSE(small ? small_frame_check(b) : short_frame_check(b)) << f;
    }
}

TEST(ProtoFrame, DataTooLongIsNeverFramed)
{
    Bytes d256(256, 1), d255(255, 1);
    EXPECT_TRUE(small_frame_bytes({SP_DC1, d256}).empty());
    EXPECT_EQ(small_frame_bytes({SP_DC1, d255}).size(), 258u);
    Bytes over(SP_SHORT_MAX + 1, 1), most(SP_SHORT_MAX, 1);
    EXPECT_TRUE(short_frame_of(SP_DC3, over).empty());
    EXPECT_EQ(short_frame_of(SP_DC3, most).size(), size_t(SP_FRAME_MAX));
    uint8_t tiny[6];
    // Two data bytes need 5 bytes as a small frame and 7 as a short one, one more than the room
    // given; one data byte fits exactly.
    EXPECT_EQ(small_frame_build(SP_DC1, Bytes{1, 2}, std::span(tiny, 4)), 0u);  // out too small
    EXPECT_EQ(small_frame_build(SP_DC1, Bytes{1}, std::span(tiny, 4)), 4u);
    EXPECT_EQ(short_frame_build(SP_DC3, Bytes{1, 2}, std::span(tiny, 6)), 0u);
    EXPECT_EQ(short_frame_build(SP_DC3, Bytes{1}, std::span(tiny, 6)), 6u);
}

TEST(ProtoFrame, SwitchCommandIsTwelveBytes)
{
    for (int protocol : {0, 1}) {
        Bytes cmd = proto_switch_command(protocol);
        ASSERT_EQ(cmd.size(), 12u);
        EXPECT_EQ(cmd[0], 0x1B);
        EXPECT_EQ(cmd[1], '&');
        EXPECT_EQ(std::string(cmd.begin() + 2, cmd.begin() + 11), SP_SWITCH_GUARD);
        // The protocol goes out as the binary value 0 or 1, not as a digit character.
        EXPECT_EQ(cmd[11], protocol);
    }
}

}  // namespace
