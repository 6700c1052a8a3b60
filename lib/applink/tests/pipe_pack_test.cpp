/*
 * Pins down how up to six, or in the second form eight, bytes are laid out in the two 32-bit
 * message parameters, and that unpacking restores them. Packing is checked against literal
 * parameter values, unpacking by round trips over every allowed length, and the integer
 * conversions both ways. A count outside its range must give an empty result, not a shortened one.
 */
#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PipePack, SixByteForm)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t wparam, lparam;
    };
    // Bytes 0 and 2 go to wparam, bytes 1, 3, 4 and 5 to lparam, lowest first. So 11 22 33 44 55
    // 66 gives wparam 0x3311 and lparam 0x66554422.
    const Case cases[] = {
        {{0x1B, 0x3F, 0x41}, 0x411B, 0x3F},
        {{0x01}, 0x01, 0},
        {{0x01, 0x02}, 0x01, 0x02},
        {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 0x3311, 0x66554422},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFF},
        {{}, 0, 0},
        {{1, 2, 3, 4, 5, 6, 7}, 0, 0},  // above six: nothing
    };
    for (const Case& c : cases) {
        // The start value 99 shows that empty and oversized input really sets both outputs to zero
        // and does not just leave them alone.
        uint32_t w = 99, l = 99;
        pipe_pack_bytes(c.bytes, w, l);
        EXPECT_EQ(w, c.wparam) << c.bytes.size();
        EXPECT_EQ(l, c.lparam) << c.bytes.size();
    }
}

TEST(PipePack, EightByteFormPutsBytesSixAndSevenHighInWparam)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t wparam, lparam;
    };
    // The low half of wparam and all of lparam match the six-byte form; byte 6 lands in bits 16 to
    // 23 and byte 7 in bits 24 to 31. With seven bytes the top byte stays zero.
    const Case cases[] = {
        {{0xA0}, 0xA0, 0},
        {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 0x88773311, 0x66554422},
        {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, 0x00773311, 0x66554422},
        {{}, 0, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t w = 99, l = 99;
        pipe_pack_bytes8(c.bytes, w, l);
        EXPECT_EQ(w, c.wparam) << c.bytes.size();
        EXPECT_EQ(l, c.lparam) << c.bytes.size();
    }
}

TEST(PipePack, UnpackIsTheInverseAndTakesTheCountFromTheLowByte)
{
    const std::vector<uint8_t> all = {0x1B, 0x00, 0x41, 0x80, 0xFE, 0x7F};
    for (size_t n = 1; n <= 6; ++n) {
        std::vector<uint8_t> part(all.begin(), all.begin() + long(n));
        uint32_t w, l;
        pipe_pack_bytes(part, w, l);
        // receivers pass the message number itself (bytes) or the number less 10 (text)
        for (uint32_t count :
             {uint32_t(n), PIPE_WM_USER + uint32_t(n), PIPE_MSG_TEXT + uint32_t(n) - 10}) {
            PipeUnpacked out;
            // The filler makes the NUL check meaningful: a zero at out[n] must have been written
            // by the call.
            out.fill(0xAA);
            ASSERT_EQ(pipe_unpack_bytes(out, count, w, l), n);
            EXPECT_TRUE(std::equal(part.begin(), part.end(), out.begin())) << n;
            EXPECT_EQ(out[n], 0) << "NUL after the bytes";
        }
    }
    // PIPE_MSG_TEXT + 3 has the low byte 13, which is above six and therefore refused.
    for (uint32_t bad : {0u, 7u, 255u, PIPE_MSG_TEXT + 3}) {  // the last: forgot to take 10
        PipeUnpacked out;
        out.fill(0xAA);
        EXPECT_EQ(pipe_unpack_bytes(out, bad, 0xFFFF, 0xFFFFFFFF), 0u) << bad;
        EXPECT_EQ(out[0], 0);
    }
}

TEST(PipePack, EightByteUnpackIsTheInverse)
{
    // The zeros in the middle show that the count alone sets the length; a zero byte does not end
    // the data.
    const std::vector<uint8_t> all = {0x1B, 'U', 'L', 0, 0, 0x80, 0xFE, 0x7F};
    for (size_t n = 1; n <= 8; ++n) {
        std::vector<uint8_t> part(all.begin(), all.begin() + long(n));
        uint32_t w, l;
        pipe_pack_bytes8(part, w, l);
        PipeUnpacked8 out;
        out.fill(0xAA);
        ASSERT_EQ(pipe_unpack_bytes8(out, PIPE_WM_USER + uint32_t(n), w, l), n);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), out.begin())) << n;
        EXPECT_EQ(out[n], 0) << "NUL after the bytes";
    }
    PipeUnpacked8 out;
    EXPECT_EQ(pipe_unpack_bytes8(out, PIPE_WM_USER + 9, 0xFFFFFFFF, 0xFFFFFFFF), 0u);
    EXPECT_EQ(out[0], 0);
}

TEST(PipePack, IntegersAndBytes)
{
    std::array<uint8_t, 5> out;
    out.fill(0xAA);
    // The lowest byte comes first and the unused rest is cleared: three bytes of 0x44332211 are 11
    // 22 33, then zeros.
    EXPECT_EQ(pipe_int_to_bytes(out, 3, 0x44332211), 3u);
    EXPECT_EQ(out, (std::array<uint8_t, 5>{0x11, 0x22, 0x33, 0, 0}));
    EXPECT_EQ(pipe_int_to_bytes(out, 4, -1), 4u);
    EXPECT_EQ(out, (std::array<uint8_t, 5>{0xFF, 0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(pipe_int_to_bytes(out, 5, 0x12345678), 0u);
    EXPECT_EQ(out[0], 0);

    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    struct Case {
        uint32_t n;
        int32_t value;
    };
    const Case cases[] = {{1, 0x11},
                          {2, 0x2211},
                          {3, 0x332211},
                          {4, 0x44332211},
                          {5, 0},
                          {0, 0},
                          {PIPE_WM_USER + 2, 0x2211},  // the simulators pass WM_USER + n
                          {PIPE_MSG_READ + 3, 0}};     // low byte 25: not a count
    for (const Case& c : cases)
        EXPECT_EQ(pipe_bytes_to_int(bytes, c.n), c.value) << c.n;
    EXPECT_EQ(pipe_bytes_to_int(std::span(bytes, 2), 4), 0);  // fewer bytes than asked for
    // Values with the top bit set must survive too, so the fourth byte has to restore the sign.
    for (int32_t v : {0, 1, -1, 0x7FFFFFFF, int32_t(0x80000000), 0x00ABCDEF}) {
        pipe_int_to_bytes(out, 4, v);
        EXPECT_EQ(pipe_bytes_to_int(out, 4), v);
    }
}
